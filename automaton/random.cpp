#include "automaton/random.hpp"

#include <bit>

namespace cellsim {

namespace {

constexpr std::size_t kLag = 31;
using Poly = std::array<std::uint32_t, kLag>;  // coefficients of x^0 .. x^30, modulo 2^32

// The recurrence r[i] = r[i-3] + r[i-31] says x^31 = x^28 + 1: a product of degree up to 60 is
// folded down from its top coefficient.
Poly reduce(std::array<std::uint32_t, 2 * kLag - 1>& p) {
    for (std::size_t d = p.size() - 1; d >= kLag; --d) {
        p[d - 3] += p[d];
        p[d - kLag] += p[d];
    }
    Poly out{};
    std::copy_n(p.begin(), kLag, out.begin());
    return out;
}

Poly square(const Poly& a) {
    std::array<std::uint32_t, 2 * kLag - 1> p{};
    for (std::size_t i = 0; i < kLag; ++i)
        for (std::size_t j = 0; j < kLag; ++j) p[i + j] += a[i] * a[j];
    return reduce(p);
}

Poly times_x(const Poly& a) {
    std::array<std::uint32_t, 2 * kLag - 1> p{};
    std::copy(a.begin(), a.end(), p.begin() + 1);
    return reduce(p);
}

// x^n modulo x^31 - x^28 - 1: its coefficients c give r[j + n] = sum of c[k] * r[j + k].
Poly power_of_x(std::uint64_t n) {
    Poly c{};
    c[0] = 1;
    for (int bit = std::bit_width(n) - 1; bit >= 0; --bit) {
        c = square(c);
        if ((n >> bit) & 1) c = times_x(c);
    }
    return c;
}

}  // namespace

void RandomState::jump(std::uint64_t n) {
    // The 31 values before the next one, r[m .. m+30], extended to r[m .. m+60].
    std::array<std::uint32_t, 2 * kLag - 1> r{};
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_ - kLag), kLag, r.begin());
    for (std::size_t i = kLag; i < r.size(); ++i) r[i] = r[i - 3] + r[i - kLag];
    const Poly c = power_of_x(n);
    // r[m+n .. m+n+30] become the last values of the block; the next draw refills from them.
    for (std::size_t t = 0; t < kLag; ++t) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < kLag; ++k) v += c[k] * r[k + t];
        buffer_[kBlock + t] = v;
    }
    next_ = buffer_.size();
}

}  // namespace cellsim
