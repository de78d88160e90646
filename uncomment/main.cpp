#include "platform/platform.h"
#include "uncomment/uncomment.h"

int main() { return platform::run("uncomment", uncomment::main_routine); }
