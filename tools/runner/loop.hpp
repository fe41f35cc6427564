// The generation loop every runner shares: one process stepping a whole grid, or many stepping
// bands of one. What differs between them is given as hooks; what a run does between
// generations (samples, progress, a reason to stop early) is added here, once for both.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim::runner {

// Makes generation `generation` from the one before. A failure ends the run there, its
// message as the hook words it.
using StepHook = std::function<Outcome(std::uint64_t generation)>;

// Called at every sampled generation; a failure ends the run there.
using SampleHook = std::function<Outcome(std::uint64_t generation)>;

// Called at generation 0 and after every generation, before its sample: empty to go on, else why
// the run ends at this generation, which is then sampled as the last one is.
using StopHook = std::function<std::string(std::uint64_t generation)>;

struct Loop {
    std::uint64_t steps = 0;  // generations at most
    std::uint64_t every = 1;  // sampled: generation 0, every `every`-th and the last
    StepHook step;
    SampleHook sample;                               // none: nothing is sampled
    StopHook stop;                                   // none: all `steps` generations run
    std::function<void(std::uint64_t done)> progress;  // after every generation
};

struct LoopEnd {
    Outcome outcome;
    std::uint64_t generations = 0;  // the last generation made
    std::string stopped;            // the stop hook's reason, when it ended the run early
};

LoopEnd run_loop(const Loop& loop);

struct TimedEnd {
    LoopEnd end;
    double seconds = 0;  // the loop's, for the closing line
};

// The loop timed, with the progress line on stderr when `progress` is set and stderr is a
// terminal, or else, with `log_every`, a line of its own every that many seconds; the loop's own
// progress hook is called as well.
TimedEnd run_timed(Loop loop, bool progress, std::optional<double> log_every = std::nullopt);

// The step of one process that holds the whole grid; its failure names the generation.
StepHook whole_grid_step(Automaton& automaton);

}  // namespace cellsim::runner
