// Running as fast as it goes: generations made on a thread of their own while the frame is drawn
// and the loop waits for the clock, so that drawing costs the run nothing (drawing a 1920x1080
// grid takes about as long as a generation of it). The model (cells, rules, generator, history)
// belongs to that thread from release() to reclaim(), to the loop the rest of the time: the two
// never touch it at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "app/history.hpp"
#include "automaton/automaton.hpp"

namespace cellsim {

class BackgroundRun {
public:
    BackgroundRun(Automaton& automaton, History& history)
        : automaton_(automaton), history_(history) {}
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Generations may be made until reclaim().
    void release();
    // Waits for the generation in progress: the model is the caller's again. How many
    // generations were made since release().
    std::int64_t reclaim();

private:
    void run();

    Automaton& automaton_;
    History& history_;
    std::mutex mutex_;  // held by the thread while it makes a generation
    std::condition_variable released_changed_;
    bool released_ = false;
    bool stop_ = false;
    std::atomic<bool> wanted_back_{false};  // read between generations without the mutex
    std::int64_t made_ = 0;
    std::optional<std::thread> thread_;  // started at the first release
};

// What a frame shows while the model is away: a copy of its cells and rule set.
class FrameCopy {
public:
    // The copy, brought up to date; `rules_loads` says whether the rule set must be copied too.
    const Automaton& of(const Automaton& model, std::uint64_t rules_loads);

private:
    std::optional<Automaton> copy_;
    std::optional<std::uint64_t> rules_loads_;
};

}  // namespace cellsim
