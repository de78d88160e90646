#include "platform/run.h"
#include "trimtail/trimtail.h"

int main() { return platform::run("trimtail", trimtail::main_routine); }
