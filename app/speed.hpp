// How fast a running automaton goes: the steps + and - move through, and the pacing of each on
// the 30 Hz clock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace cellsim {

inline constexpr std::int32_t kTicksPerSecond = 30;

// Generations a second; 0 is as fast as it goes (several generations per frame). The steps
// above 60 fill the gap to the maximum, where Life is still slow enough to watch it change.
inline constexpr std::array<std::int32_t, 15> kSpeeds = {
    1, 2, 5, 10, 20, 30, 60, 100, 200, 500, 1000, 2000, 5000, 10000, 0};

class Speed {
public:
    void faster();
    void slower();
    bool fastest() const { return kSpeeds[index_] == 0; }
    std::int32_t per_second() const { return kSpeeds[index_]; }
    // "30/s", or "max" for as fast as it goes.
    std::string label() const;

    // The generations due on one tick at this speed (none when fastest: those are made apart
    // from the ticks). Spread evenly: at 20 a second, 1, 1, 0, 1, 1, 0, ...
    std::int32_t due_on_tick();
    // Forgets the part of a generation already earned: a run starts afresh, and ticks that
    // fall behind earn nothing.
    void drop_credit() { credit_ = 0; }

private:
    std::size_t index_ = 5;  // 30 a second: one generation a tick
    std::int32_t credit_ = 0;  // in 1/30 of a generation
};

// Generations a second as they are made: over about the last second.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;

    // Starts again from nothing (a run starts).
    void reset() { samples_.clear(); }
    // The generation number at a moment; the rate over the samples of about the last second.
    double update(Clock::time_point now, std::int64_t generation);

private:
    std::deque<std::pair<Clock::time_point, std::int64_t>> samples_;
};

// Time spent running, the generations it made and the frames drawn meanwhile, for the summary
// at the end.
struct RunTotals {
    std::chrono::nanoseconds running{0};
    std::int64_t generations = 0;
    std::int64_t frames = 0;
};

}  // namespace cellsim
