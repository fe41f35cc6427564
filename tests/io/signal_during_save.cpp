// Helper of atomic_file_test: a save cut short by a signal, in a process of its own, so that the
// signal's disposition before the first save is the one the test chooses.
//   signal_during_save TARGET SIGNAL default|ignore|handler
// Starts replacing TARGET with "new\n", raises SIGNAL, then commits; says what happened.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "io/atomic_file.hpp"

namespace {

extern "C" void say_so(int) {
    static constexpr char text[] = "the earlier handler ran\n";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text, sizeof text - 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int signal_number = std::atoi(argv[2]);
    const std::string_view mode = argv[3];
    if (mode == "ignore") ::signal(signal_number, SIG_IGN);
    if (mode == "handler") {
        struct sigaction action {};
        action.sa_handler = say_so;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
    cellsim::FileReplacement out(argv[1]);
    if (!out || !out.write("new\n")) return 1;
    std::printf("writing %s\n", out.temp_path().c_str());
    std::fflush(stdout);
    ::raise(signal_number);
    if (const std::error_code error = out.commit()) {
        std::printf("not committed: %s\n", error.message().c_str());
    } else {
        std::printf("committed\n");
    }
    return 0;
}
