#include "cutlead/cutlead.h"
#include "platform/run.h"

int main() { return platform::run("cutlead", cutlead::main_routine); }
