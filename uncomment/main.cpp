/*
 * Passes the comment-removing routine to platform::run and exits with what that returns.
 */
#include "platform/platform.h"
#include "uncomment/uncomment.h"

int main(int argc, char** argv) { return platform::run("uncomment", uncomment::main_routine, argc, argv); }
