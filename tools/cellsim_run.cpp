// cellsim-run: the program's operations without a window, driven from the command line.
#include <string_view>
#include <vector>

#include "automaton/generation.hpp"
#include "io/atomic_file.hpp"
#include "tools/check_rules.hpp"
#include "tools/runner/command.hpp"
#include "tools/runner/options.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // What the engine cannot turn into a message ends the run with its own exit code.
    cellsim::end_with_code_when_memory_runs_out(cellsim::runner::exit_no_memory,
                                              cellsim::remove_temporary_files_now);
    if (cellsim::asks_for_check(args)) return cellsim::run_checks(args);
    return cellsim::runner::run_command(args);
}
