/*
 * Steps the generations through hooks, with the stop test, the samples and the progress call
 * placed between them. run_timed wraps run_loop with a clock and a progress line, and
 * whole_grid_step supplies the step for one process. A failed step or sample ends the loop at
 * once, and its message travels back in the outcome.
 */
#include "tools/runner/loop.hpp"

#include <unistd.h>

#include <chrono>

#include "automaton/generation.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/series.hpp"

namespace cellsim::runner {

LoopEnd run_loop(const Loop& loop) {
    LoopEnd end;
    if (loop.stop) end.stopped = loop.stop(0);
    if (loop.sample) {
        if (Outcome sampled = loop.sample(0); !sampled) {
            end.outcome = std::move(sampled);
            return end;
        }
    }
    // Tested after the sample, so a run that stops at generation 0 still has its start sampled.
    if (!end.stopped.empty()) {
        end.outcome = Outcome::success();
        return end;
    }
    for (std::uint64_t k = 1; k <= loop.steps; ++k) {
        if (Outcome done = loop.step(k); !done) {
            end.outcome = std::move(done);
            return end;
        }
        // Set only once the step has succeeded: when step 5 fails, generations stays 4.
        end.generations = k;
        if (loop.stop) end.stopped = loop.stop(k);
        const bool last = !end.stopped.empty();
        if (loop.sample && (last || is_sampled(k, loop.every, loop.steps))) {
            if (Outcome sampled = loop.sample(k); !sampled) {
                end.outcome = std::move(sampled);
                return end;
            }
        }
        if (loop.progress) loop.progress(k);
        if (last) break;
    }
    end.outcome = Outcome::success();
    return end;
}

TimedEnd run_timed(Loop loop, bool progress, std::optional<double> log_every) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
    TimedEnd timed;
    {
        const std::uint64_t steps = loop.steps;
        const bool terminal = isatty(STDERR_FILENO) != 0;
        Progress line(
            progress && terminal, [steps](std::uint64_t done, double s) { return generations_done(done, steps, s); },
            terminal ? std::nullopt : log_every);
        // Holds the line and the clock by reference, so run_loop has to finish inside this block.
        loop.progress = [&line, &seconds, also = std::move(loop.progress)](std::uint64_t done) {
            line.update(done, seconds());
            if (also) also(done);
        };
        timed.end = run_loop(loop);
    }
    timed.seconds = seconds();
    return timed;
}

StepHook whole_grid_step(Automaton& automaton) {
    return [&automaton](std::uint64_t generation) {
        Outcome done = next_generation(automaton);
        if (!done) done.message = "Generation " + std::to_string(generation) + ": " + done.message;
        return done;
    };
}

}  // namespace cellsim::runner
