// Philox4x32-10, the counter-based generator of Salmon, Moraes, Dror and Shaw ("Parallel random
// numbers: as easy as 1, 2, 3", SC'11; the Random123 library). Each output is a pure function of
// a 128-bit counter and a 64-bit key, so any number can be made on its own, in any order, on any
// thread: what the per-cell random mode needs. Written out here (ten rounds of two 32x32->64-bit
// products) rather than taken from Random123, which Debian does not package.
#pragma once

#include <array>
#include <cstdint>

namespace cellsim {

using PhiloxCounter = std::array<std::uint32_t, 4>;
using PhiloxKey = std::array<std::uint32_t, 2>;

namespace detail {

inline constexpr std::uint32_t kPhiloxM0 = 0xD2511F53u;
inline constexpr std::uint32_t kPhiloxM1 = 0xCD9E8D57u;
inline constexpr std::uint32_t kPhiloxW0 = 0x9E3779B9u;  // the golden ratio
inline constexpr std::uint32_t kPhiloxW1 = 0xBB67AE85u;  // sqrt(3) - 1

constexpr PhiloxCounter philox_round(const PhiloxCounter& c, const PhiloxKey& k) {
    const std::uint64_t p0 = std::uint64_t{kPhiloxM0} * c[0];
    const std::uint64_t p1 = std::uint64_t{kPhiloxM1} * c[2];
    return {static_cast<std::uint32_t>(p1 >> 32) ^ c[1] ^ k[0], static_cast<std::uint32_t>(p1),
            static_cast<std::uint32_t>(p0 >> 32) ^ c[3] ^ k[1], static_cast<std::uint32_t>(p0)};
}

}  // namespace detail

constexpr PhiloxCounter philox4x32_10(PhiloxCounter counter, PhiloxKey key) {
    counter = detail::philox_round(counter, key);
    for (int round = 1; round < 10; ++round) {
        key[0] += detail::kPhiloxW0;
        key[1] += detail::kPhiloxW1;
        counter = detail::philox_round(counter, key);
    }
    return counter;
}

}  // namespace cellsim
