// The source of random numbers for the step: the C library's rand() sequence.
//
// glibc's rand() takes a lock on every call, which costs more than a whole cell of a fast
// generation, and its state is the process's: two automata drawing from it would take each
// other's numbers. The step therefore draws from a copy of the same generator (glibc's TYPE_3
// additive feedback generator: r[i] = r[i-3] + r[i-31] modulo 2^32, rand() = r[i] >> 1), one per
// automaton, kept in this header so that the hot path inlines, and made a block at a time.
// Seeded with s it yields exactly what rand() yields after srand(s).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellsim {

// A value: copied, it hands out the same numbers again, so a generation taken back and computed
// anew comes out the same. Unseeded it runs the sequence of seed 1, as rand() does before any
// srand().
class RandomState {
public:
    static constexpr std::size_t kBlock = 1024;  // values made per refill, in one tight loop

    constexpr explicit RandomState(unsigned seed = 1) { seed_with(seed); }

    // Equal states hand out the same numbers; unequal ones may still (a refill moves the buffer).
    bool operator==(const RandomState&) const = default;

    constexpr void seed_with(unsigned seed) {
        // The C library's initialisation: a Lehmer sequence computed with Schrage's method on
        // the seed read as a signed 32-bit number. In terms of the recurrence, r[0..30] are
        // these words, r[31..33] repeat r[0..2], and rand() returns r[344], r[345], ... >> 1.
        if (seed == 0) seed = 1;
        std::array<std::uint32_t, kLag + 3> r{};
        auto word = static_cast<std::int32_t>(seed);
        r[0] = static_cast<std::uint32_t>(word);
        for (std::size_t i = 1; i < kLag; ++i) {
            const std::int64_t hi = word / 127773;
            const std::int64_t lo = word % 127773;
            std::int64_t next = 16807 * lo - 2836 * hi;
            if (next < 0) next += 2147483647;
            word = static_cast<std::int32_t>(next);
            r[i] = static_cast<std::uint32_t>(word);
        }
        for (std::size_t i = kLag; i < kLag + 3; ++i) r[i] = r[i - kLag];
        // The last 31 values, r[3..33], sit at the end of the buffer: the next refill goes on
        // from r[34].
        for (std::size_t i = 0; i < kLag; ++i) buffer_[kBlock + i] = r[i + 3];
        next_ = buffer_.size();
        skip(310);
    }

    constexpr int next() {
        if (next_ == buffer_.size()) refill();
        return static_cast<int>(buffer_[next_++] >> 1);
    }

    // The next n values (n <= kBlock) as the generator keeps them, without handing them out:
    // next() would return each shifted right by one. advance() then hands out what was used.
    constexpr const std::uint32_t* window(std::size_t n) {
        if (buffer_.size() - next_ < n) {
            // Keep the values not handed out yet and the 31 before them, make the rest anew.
            const std::size_t keep = buffer_.size() - (next_ - kLag);
            std::copy(buffer_.end() - static_cast<std::ptrdiff_t>(keep), buffer_.end(), buffer_.begin());
            next_ = kLag;
            make(keep);
        }
        return buffer_.data() + next_;
    }

    constexpr void advance(std::size_t n) { next_ += n; }

    // Moves on by n draws without looking at them.
    constexpr void skip(std::uint64_t n) {
        if (n >= kJumpFrom) {
            jump(n);
            return;
        }
        while (n > 0) {
            if (next_ == buffer_.size()) refill();
            const std::uint64_t here = std::min<std::uint64_t>(n, buffer_.size() - next_);
            next_ += static_cast<std::size_t>(here);
            n -= here;
        }
    }

private:
    static constexpr std::size_t kLag = 31;
    // From about this many draws on, jumping (a few dozen polynomial products) is cheaper than
    // making every value.
    static constexpr std::uint64_t kJumpFrom = 16384;

    // Moves on by n draws in O(log n) steps; random.cpp.
    void jump(std::uint64_t n);

    constexpr void refill() {
        for (std::size_t i = 0; i < kLag; ++i) buffer_[i] = buffer_[kBlock + i];
        next_ = kLag;
        make(kLag);
    }

    // Makes buffer_[from ..] from the values before it.
    constexpr void make(std::size_t from) {
        std::size_t i = from;
#if defined(__SSE2__)
        if (!std::is_constant_evaluated()) {
            // Each value needs the one three places back: three at a time in one register (its
            // fourth lane is scratch, overwritten by the next store), the three newest kept in
            // it rather than read back from the stores that just wrote them.
            std::uint32_t* b = buffer_.data();
            __m128i newest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 3));
            for (; i + 4 <= buffer_.size(); i += 3) {
                newest = _mm_add_epi32(newest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - kLag)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), newest);
            }
        }
#endif
        // The three newest values ride in registers: read back from memory, they would wait
        // on the stores that just wrote them.
        std::uint32_t a = buffer_[i - 3], b = buffer_[i - 2], c = buffer_[i - 1];
        for (; i < buffer_.size(); ++i) {
            const std::uint32_t v = buffer_[i - kLag] + a;
            buffer_[i] = v;
            a = b;
            b = c;
            c = v;
        }
    }

    std::array<std::uint32_t, kLag + kBlock> buffer_{};  // the 31 values before the block, then the block
    std::size_t next_ = 0;  // the next value to hand out
};

// The most numbers RandomState::window() can show at once.
inline constexpr std::size_t kRandomWindow = RandomState::kBlock;

}  // namespace cellsim
