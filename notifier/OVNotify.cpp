// OVNotify: the birthday notifier. One argument, the database path (or
// --help or --version).

#include "Startup.h"

int main(int argc, char** argv) {
    return notifierMain(argc, argv);
}
