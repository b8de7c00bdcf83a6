// The notifier's entry point, callable in-process by tests.
#pragma once

// Runs the notifier with its command line, or answers --help or --version
// as its one argument without the window system; gives the exit code.
int notifierMain(int argc, char** argv);
