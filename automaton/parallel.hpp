// The step's threads: a generation is a few phases, each split into bands of rows that run at
// once and joined before the next phase begins. Nothing waits by spinning: a phase's threads
// are started for it and joined at its end, so on a busy machine a waiting thread costs nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace cellsim {

// std::thread::hardware_concurrency(), at least 1.
std::int32_t all_cores();

// Calls work(0) .. work(bands - 1) at once, band 0 on the calling thread, and returns when all
// have finished. An exception thrown by any of them is thrown here once they have all ended
// (the first, by band order, when several throw).
void in_bands(std::int32_t bands, const std::function<void(std::int32_t band)>& work);

// Rows of band `band` of `bands` over `rows` rows: [first, last), in order, none empty when
// bands <= rows.
struct RowRange {
    std::int32_t first = 0, last = 0;
};
inline RowRange band_rows(std::int32_t rows, std::int32_t bands, std::int32_t band) {
    auto at = [&](std::int32_t b) {
        return static_cast<std::int32_t>(std::int64_t{rows} * b / bands);
    };
    return {at(band), at(band + 1)};
}

}  // namespace cellsim
