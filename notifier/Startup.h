// The notifier's entry point, callable in-process by tests.
#pragma once

// Runs the notifier with its command line; gives the exit code.
int notifierMain(int argc, char** argv);
