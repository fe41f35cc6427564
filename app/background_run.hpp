// Running as fast as it goes: generations made on a thread of their own, so that neither drawing
// (a 1920x1080 grid takes about as long to draw as to step) nor reading input slows the run. The
// model (cells, rules, generator, history) belongs to that thread from release() to reclaim(),
// to the loop the rest of the time: the two never touch it at once. Meanwhile frames show the
// cells the thread publishes after a generation when asked.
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
    bool released() const { return released_by_caller_; }
    // Generations made since release(), as far as they are finished.
    std::int64_t made() const { return made_.load(); }
    // A generation ran out of memory: the thread makes no more until the next release(), and
    // the model is as it was after the last one made.
    bool out_of_memory() const { return out_of_memory_.load(); }

    // The cells after the latest generation the thread published, swapped into `cells` (a grid
    // of the model's size); asks for the next. False when none was published since the last call.
    bool take_cells(CellGrid& cells);

private:
    void run();

    Automaton& automaton_;
    History& history_;
    bool released_by_caller_ = false;  // the caller's own view, read without a lock
    std::mutex mutex_;  // held by the thread while it makes a generation
    std::condition_variable released_changed_;
    bool released_ = false;
    bool stop_ = false;
    std::atomic<bool> wanted_back_{false};  // read between generations without the mutex
    std::atomic<std::int64_t> made_{0};
    std::atomic<bool> out_of_memory_{false};
    std::mutex frame_mutex_;  // taken inside mutex_ by the thread, alone by the caller
    CellGrid published_;
    bool fresh_ = false;
    std::atomic<bool> frame_wanted_{true};
    std::optional<std::thread> thread_;  // started at the first release
};

// What a frame shows while the model is away: a copy of its rule set and of the cells the
// background run publishes.
class FrameCopy {
public:
    // A copy of the model as it is (the caller holds it); `rules_loads` says whether the rule
    // set must be copied too.
    void refresh(const Automaton& model, std::uint64_t rules_loads);
    // The copy, its cells brought up to the background run's latest.
    const Automaton& shown(BackgroundRun& run);

private:
    std::optional<Automaton> copy_;
    std::optional<std::uint64_t> rules_loads_;
};

}  // namespace cellsim
