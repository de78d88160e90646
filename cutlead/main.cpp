#include "cutlead/cutlead.h"
#include "platform/platform.h"

int main() { return platform::run("cutlead", cutlead::main_routine); }
