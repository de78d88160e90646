/*
 * Runs cutlead's main routine through platform::run, whose result is the exit status.
 */
#include "cutlead/cutlead.h"
#include "platform/platform.h"

int main(int argc, char** argv) { return platform::run("cutlead", cutlead::main_routine, argc, argv); }
