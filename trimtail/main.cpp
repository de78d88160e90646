#include "platform/platform.h"
#include "trimtail/trimtail.h"

int main() { return platform::run("trimtail", trimtail::main_routine); }
