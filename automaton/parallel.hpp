// The step's threads: a generation is a few phases, each split into pieces of work (bands of
// rows) that run at once, joined before the next phase begins. The threads are kept from one
// phase to the next and sleep on a condition variable between them: nothing waits by spinning.
// The calling thread takes pieces too, and a phase ends when every piece is done, not when every
// thread has woken: on a busy machine a thread that is not given a processor in time takes no
// piece, and the caller does its share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace cellsim {

// The processors this process may run on, at least 1.
std::int32_t all_cores();

// Threads of one's own: each automaton's step has its own, so that two automata stepping at once
// never wait for each other's phases (a pool shared between them runs one phase at a time). The
// threads are started when first needed and end with the object; a copy starts with none.
class Workers {
public:
    Workers();
    ~Workers();
    Workers(const Workers&) : Workers() {}
    Workers& operator=(const Workers&) { return *this; }

    // Calls work(worker, piece) once for each piece 0 .. pieces - 1, on up to `workers` threads
    // at once (the calling thread among them), and returns when all have finished. `worker`,
    // below `workers`, names the thread: two pieces with the same worker never run at once, so
    // it can pick buffers of that thread's own. An exception thrown by a piece is thrown here
    // once the others have ended (the first by piece when several throw).
    void in_pieces(std::int32_t workers, std::int32_t pieces,
                   const std::function<void(std::int32_t worker, std::int32_t piece)>& work);

private:
    class Pool;
    std::unique_ptr<Pool> pool_;
};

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
