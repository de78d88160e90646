#include "platform/run.h"

#include <string>

#include "platform/stream.h"

namespace platform {

namespace {

void report(std::string_view program, std::string_view what, int error) {
    std::string message;
    message.append(program).append(": ").append(what).append(" error: ");
    message.append(error_text(error)).append("\n");
    write_diagnostic(message);
}

}  // namespace

int run(const char* program, MainRoutine main_routine) {
    open_system_streams();
    return finish(program, main_routine());
}

int finish(std::string_view program, int result) {
    standard_output_stream.flush();
    const int read_error = standard_input_stream.error();
    const int write_error = standard_output_stream.error();
    if (read_error != 0) report(program, "read", read_error);
    if (write_error != 0) report(program, "write", write_error);
    if (read_error != 0 || write_error != 0) return 1;
    return result & 0xff;
}

}  // namespace platform
