// How far a run has come: on a terminal a line rewritten in place and wiped at the end; in a log
// (--progress), a line of its own every so often.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace cellsim::runner {

class Progress {
public:
    // The line for `done` units after `seconds`.
    using Line = std::function<std::string(std::uint64_t done, double seconds)>;

    // On a terminal when `shown`; else, with `log_every`, a line every that many seconds.
    Progress(bool shown, Line line, std::optional<double> log_every = std::nullopt)
        : shown_(shown), log_every_(log_every), line_(std::move(line)) {}
    ~Progress() {
        if (width_ > 0) std::fprintf(stderr, "\r%*s\r", width_, "");
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // At most ten lines a second: the terminal would cost more than the generations.
    void update(std::uint64_t done, double seconds) {
        if (!shown_) {
            if (log_every_ && seconds >= next_at_ + *log_every_) {
                next_at_ = seconds;
                std::fprintf(stderr, "%s\n", line_(done, seconds).c_str());
                std::fflush(stderr);
            }
            return;
        }
        if (seconds < next_at_) return;
        next_at_ = seconds + 0.1;
        const std::string text = line_(done, seconds);
        const int printed = std::fprintf(stderr, "\r%s", text.c_str()) - 1;
        if (printed < width_) std::fprintf(stderr, "%*s", width_ - printed, "");
        if (printed > width_) width_ = printed;
        std::fflush(stderr);
    }

private:
    bool shown_;
    std::optional<double> log_every_;
    Line line_;
    double next_at_ = 0.0;
    int width_ = 0;  // the longest line written, to be wiped
};

// ", about 1 h 02 min left": what is left of `total` units at the rate so far; empty before a
// rate is known.
inline std::string time_left(std::uint64_t done, std::uint64_t total, double seconds) {
    if (done == 0 || seconds <= 0 || total < done) return {};
    const double left = seconds * static_cast<double>(total - done) / static_cast<double>(done);
    const auto whole = static_cast<std::uint64_t>(std::llround(left));
    char text[64];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, ", about %llu h %02llu min left", static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole % 3600 / 60));
    } else if (whole >= 60) {
        std::snprintf(text, sizeof text, ", about %llu min %02llu s left", static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, ", about %llu s left", static_cast<unsigned long long>(whole));
    }
    return text;
}

}  // namespace cellsim::runner
