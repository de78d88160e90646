/*
 * Passes the line-trimming routine to platform::run, whose result becomes the exit status.
 */
#include "platform/platform.h"
#include "trimtail/trimtail.h"

int main(int argc, char** argv) { return platform::run("trimtail", trimtail::main_routine, argc, argv); }
