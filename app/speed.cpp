/*
 * Moves a speed through kSpeeds, turns it into whole generations per tick by carrying the
 * remainder in credit_, and measures the rate reached from timed samples.
 */
#include "app/speed.hpp"

namespace cellsim {

void Speed::faster() {
    if (index_ + 1 < kSpeeds.size()) ++index_;
    credit_ = 0;
}

void Speed::slower() {
    if (index_ > 0) --index_;
    credit_ = 0;
}

std::string Speed::label() const {
    return fastest() ? std::string("max") : std::to_string(per_second()) + "/s";
}

std::int32_t Speed::due_on_tick() {
    if (fastest()) return 0;
    // At 100 a second the credit reaches 100, 110, then 120: 3, 3 and 4 generations, 10 in three
    // ticks with nothing left over.
    credit_ += per_second();
    const std::int32_t due = credit_ / kTicksPerSecond;
    credit_ %= kTicksPerSecond;
    return due;
}

double RateMeter::update(Clock::time_point now, std::int64_t generation) {
    samples_.emplace_back(now, generation);
    // Keep one sample at least a second old, to measure over a whole second.
    while (samples_.size() > 2 && now - samples_[1].first >= std::chrono::seconds(1))
        samples_.pop_front();
    const auto& [then, first] = samples_.front();
    const double seconds = std::chrono::duration<double>(now - then).count();
    return seconds > 0 ? static_cast<double>(generation - first) / seconds : 0.0;
}

}  // namespace cellsim
