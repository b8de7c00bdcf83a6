// OVNotify: the birthday notifier. One argument, the database path.

#include "Startup.h"

int main(int argc, char** argv) {
    return notifierMain(argc, argv);
}
