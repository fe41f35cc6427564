// cellsim-run: the program's operations without a window, driven from the command line.
#include <string_view>
#include <vector>

#include "tools/runner/command.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return cellsim::runner::run_command(args);
}
