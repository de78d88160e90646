// Start-up time: runs each program given, round after round, interleaved,
// with a one-line file as standard input and /dev/null as standard output,
// started by posix_spawn as find -exec, xargs and parallel start them; and
// prints each one's median time a run and its ratio to the first program's.
//
//   startup RUNS INPUT_FILE PROGRAM...
//
// Interleaving puts a slow spell of the machine on every program alike.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double run_once(const char* program, const char* input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, argv, environ) != 0) {
        std::perror(program);
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", program);
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup RUNS INPUT_FILE PROGRAM...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char* input = argv[2];
    const std::vector<const char*> programs(argv + 3, argv + argc);
    std::vector<std::vector<double>> times(programs.size());
    for (int round = 0; round < runs; ++round)
        for (std::size_t i = 0; i < programs.size(); ++i) times[i].push_back(run_once(programs[i], input));
    std::vector<double> medians;
    for (std::vector<double>& series : times) {
        std::sort(series.begin(), series.end());
        medians.push_back(series[series.size() / 2]);
    }
    std::printf("| program | median µs a run | ÷ %s |\n|---|---:|---:|\n", programs[0]);
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::printf("| %s | %.1f | %.3f |\n", programs[i], medians[i], medians[i] / medians[0]);
    return 0;
}
