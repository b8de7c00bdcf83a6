// Install: the Orvendel suite's installer and uninstaller. An optional
// argument names the default program directory.

#include "InstallWindows.h"

int main(int argc, char** argv) {
    return installerMain(argc, argv);
}
