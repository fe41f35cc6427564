/*
 * Turns std::bad_alloc into an outcome where it can be caught, and into a chosen exit code where
 * it reaches std::terminate instead.
 */
#include "automaton/generation.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

namespace cellsim {

Outcome next_generation(Automaton& automaton) {
    try {
        automaton.step();
        return Outcome::success();
    } catch (const std::bad_alloc&) {
        // The step has put the cells back as they were.
        return Outcome::no_memory("Not enough memory to compute the next generation.");
    }
}

namespace {

std::atomic<int> out_of_memory_exit_code{1};
std::atomic<void (*)()> out_of_memory_clean_up{nullptr};
// Not atomic, unlike the two above: install the handler before other threads can end in it.
std::terminate_handler previous_terminate = nullptr;

[[noreturn]] void end_when_out_of_memory() {
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc&) {
            // No allocation from here on: there is no memory.
            static constexpr char text[] = "Not enough memory to go on.\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
            if (void (*const clean_up)() = out_of_memory_clean_up.load()) clean_up();
            // _Exit skips atexit handlers and static destructors, so clean_up has to run before
            // it.
            std::_Exit(out_of_memory_exit_code.load());
        } catch (...) {
        }
    }
    // Reached for other exceptions, and when terminate was called with none in flight.
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

}  // namespace

void end_with_code_when_memory_runs_out(int exit_code, void (*clean_up)()) {
    out_of_memory_exit_code.store(exit_code);
    out_of_memory_clean_up.store(clean_up);
    const std::terminate_handler replaced = std::set_terminate(end_when_out_of_memory);
    // A second call gets this same handler back; saving it would make the handler call itself
    // without end.
    if (replaced != end_when_out_of_memory) previous_terminate = replaced;
}

}  // namespace cellsim
