// Install: the Orvendel suite's installer and uninstaller. An optional
// argument names the default program directory (--help and --version are
// answered).

#include "InstallWindows.h"

int main(int argc, char** argv) {
    return installerMain(argc, argv);
}
