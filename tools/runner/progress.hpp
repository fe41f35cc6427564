// A line on the terminal that says how far a run has come, rewritten in place, wiped at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace cellsim::runner {

class Progress {
public:
    // The line for `done` units after `seconds`.
    using Line = std::function<std::string(std::uint64_t done, double seconds)>;

    Progress(bool shown, Line line) : shown_(shown), line_(std::move(line)) {}
    ~Progress() {
        if (width_ > 0) std::fprintf(stderr, "\r%*s\r", width_, "");
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // At most ten lines a second: the terminal would cost more than the generations.
    void update(std::uint64_t done, double seconds) {
        if (!shown_ || seconds < next_at_) return;
        next_at_ = seconds + 0.1;
        const std::string text = line_(done, seconds);
        const int printed = std::fprintf(stderr, "\r%s", text.c_str()) - 1;
        if (printed < width_) std::fprintf(stderr, "%*s", width_ - printed, "");
        if (printed > width_) width_ = printed;
        std::fflush(stderr);
    }

private:
    bool shown_;
    Line line_;
    double next_at_ = 0.0;
    int width_ = 0;  // the longest line written, to be wiped
};

}  // namespace cellsim::runner
