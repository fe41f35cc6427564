#include "automaton/per_cell_random.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CELLSIM_X86_VECTORS 1
#endif

namespace cellsim {
namespace {

// Philox's multipliers and key increments (philox.hpp); the rounds below are its rounds, lane by
// lane: counter words c0..c3 each hold one word of 8 or 16 consecutive blocks of four cells.
constexpr std::uint32_t kDivide100 = 0x51EB851Fu;  // n / 100 == (n * kDivide100) >> 37 for 32-bit n

std::int32_t padded(std::int32_t width) { return (width + kResidueRun - 1) / kResidueRun * kResidueRun; }

void plain(const PerCellKey& key, std::int32_t y, std::uint32_t rule, std::int32_t width, std::uint8_t* residues) {
    const PhiloxKey k = key.philox_key();
    const auto blocks = static_cast<std::uint32_t>(padded(width) / 4);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const PhiloxCounter words = philox4x32_10({b, static_cast<std::uint32_t>(y), key.generation, rule}, k);
        for (std::uint32_t w = 0; w < 4; ++w) residues[4 * b + w] = static_cast<std::uint8_t>(words[w] % 100);
    }
}

#if defined(CELLSIM_X86_VECTORS)
// The vector types below never cross a call: every function that takes one is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12's AVX-512 intrinsics start some vectors from an undefined value, and it warns of its own
// header once they are inlined here.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// n % 100 in every lane, the quotient from the products of even and of odd lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i residue(__m256i n) {
    const __m256i divide = _mm256_set1_epi64x(kDivide100);
    const __m256i even_q = _mm256_srli_epi64(_mm256_mul_epu32(n, divide), 37);
    const __m256i odd_q =
        _mm256_slli_epi64(_mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), divide), 37), 32);
    return _mm256_sub_epi32(n, _mm256_mullo_epi32(_mm256_or_si256(even_q, odd_q), _mm256_set1_epi32(100)));
}

__attribute__((target("avx512f"), always_inline)) inline __m512i residue(__m512i n) {
    const __m512i divide = _mm512_set1_epi64(kDivide100);
    const __m512i even_q = _mm512_srli_epi64(_mm512_mul_epu32(n, divide), 37);
    const __m512i odd_q =
        _mm512_slli_epi64(_mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(n, 32), divide), 37), 32);
    return _mm512_sub_epi32(n, _mm512_mullo_epi32(_mm512_or_si512(even_q, odd_q), _mm512_set1_epi32(100)));
}

// 8 blocks (32 cells) a step. A 32x32->64-bit product takes the even lanes only, so each word is
// multiplied twice, its odd lanes shifted down; the halves are put back with a blend.
__attribute__((target("avx2"))) void avx2(const PerCellKey& key, std::int32_t y, std::uint32_t rule,
                                          std::int32_t width, std::uint8_t* residues) {
    const __m256i m0 = _mm256_set1_epi64x(detail::kPhiloxM0), m1 = _mm256_set1_epi64x(detail::kPhiloxM1);
    const __m256i odd = _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
    const PhiloxKey k = key.philox_key();
    for (std::int32_t x = 0, end = padded(width); x < end; x += 32) {
        __m256i c0 = _mm256_add_epi32(_mm256_set1_epi32(x / 4), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        __m256i c1 = _mm256_set1_epi32(y), c2 = _mm256_set1_epi32(static_cast<std::int32_t>(key.generation));
        __m256i c3 = _mm256_set1_epi32(static_cast<std::int32_t>(rule));
        std::uint32_t k0 = k[0], k1 = k[1];
        for (int round = 0; round < 10; ++round) {
            const __m256i even0 = _mm256_mul_epu32(c0, m0), odd0 = _mm256_mul_epu32(_mm256_srli_epi64(c0, 32), m0);
            const __m256i even1 = _mm256_mul_epu32(c2, m1), odd1 = _mm256_mul_epu32(_mm256_srli_epi64(c2, 32), m1);
            const __m256i hi0 = _mm256_blendv_epi8(_mm256_srli_epi64(even0, 32), odd0, odd);
            const __m256i lo0 = _mm256_blendv_epi8(even0, _mm256_slli_epi64(odd0, 32), odd);
            const __m256i hi1 = _mm256_blendv_epi8(_mm256_srli_epi64(even1, 32), odd1, odd);
            const __m256i lo1 = _mm256_blendv_epi8(even1, _mm256_slli_epi64(odd1, 32), odd);
            c0 = _mm256_xor_si256(_mm256_xor_si256(hi1, c1), _mm256_set1_epi32(static_cast<std::int32_t>(k0)));
            c1 = lo1;
            c2 = _mm256_xor_si256(_mm256_xor_si256(hi0, c3), _mm256_set1_epi32(static_cast<std::int32_t>(k1)));
            c3 = lo0;
            k0 += detail::kPhiloxW0;
            k1 += detail::kPhiloxW1;
        }
        // Words to cells: after the 4x4 transposes within each 128-bit half, u_i holds blocks i
        // and i + 4; the packs then put the 32 residues in the order of the cells.
        const __m256i t0 = _mm256_unpacklo_epi32(c0, c1), t1 = _mm256_unpackhi_epi32(c0, c1);
        const __m256i t2 = _mm256_unpacklo_epi32(c2, c3), t3 = _mm256_unpackhi_epi32(c2, c3);
        const __m256i u0 = residue(_mm256_unpacklo_epi64(t0, t2)), u1 = residue(_mm256_unpackhi_epi64(t0, t2));
        const __m256i u2 = residue(_mm256_unpacklo_epi64(t1, t3)), u3 = residue(_mm256_unpackhi_epi64(t1, t3));
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(u0, u1), _mm256_packus_epi32(u2, u3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(residues + x), bytes);
    }
}

// 16 blocks (64 cells) a step, as above; the odd lanes' halves are put back under a mask.
__attribute__((target("avx512f"))) void avx512(const PerCellKey& key, std::int32_t y, std::uint32_t rule,
                                               std::int32_t width, std::uint8_t* residues) {
    const __m512i m0 = _mm512_set1_epi64(detail::kPhiloxM0), m1 = _mm512_set1_epi64(detail::kPhiloxM1);
    const __mmask16 odd = 0xAAAA;
    const PhiloxKey k = key.philox_key();
    for (std::int32_t x = 0, end = padded(width); x < end; x += 64) {
        __m512i c0 = _mm512_add_epi32(_mm512_set1_epi32(x / 4),
                                      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        __m512i c1 = _mm512_set1_epi32(y), c2 = _mm512_set1_epi32(static_cast<std::int32_t>(key.generation));
        __m512i c3 = _mm512_set1_epi32(static_cast<std::int32_t>(rule));
        std::uint32_t k0 = k[0], k1 = k[1];
        for (int round = 0; round < 10; ++round) {
            const __m512i even0 = _mm512_mul_epu32(c0, m0), odd0 = _mm512_mul_epu32(_mm512_srli_epi64(c0, 32), m0);
            const __m512i even1 = _mm512_mul_epu32(c2, m1), odd1 = _mm512_mul_epu32(_mm512_srli_epi64(c2, 32), m1);
            const __m512i hi0 = _mm512_mask_mov_epi32(_mm512_srli_epi64(even0, 32), odd, odd0);
            const __m512i lo0 = _mm512_mask_mov_epi32(even0, odd, _mm512_slli_epi64(odd0, 32));
            const __m512i hi1 = _mm512_mask_mov_epi32(_mm512_srli_epi64(even1, 32), odd, odd1);
            const __m512i lo1 = _mm512_mask_mov_epi32(even1, odd, _mm512_slli_epi64(odd1, 32));
            c0 = _mm512_ternarylogic_epi32(hi1, c1, _mm512_set1_epi32(static_cast<std::int32_t>(k0)), 0x96);  // a^b^c
            c1 = lo1;
            c2 = _mm512_ternarylogic_epi32(hi0, c3, _mm512_set1_epi32(static_cast<std::int32_t>(k1)), 0x96);
            c3 = lo0;
            k0 += detail::kPhiloxW0;
            k1 += detail::kPhiloxW1;
        }
        // Residues in bytes: v_i holds word i of blocks 0..15; a 4x4 transpose of 4-byte groups
        // puts block after block.
        const __m128i v0 = _mm512_cvtepi32_epi8(residue(c0)), v1 = _mm512_cvtepi32_epi8(residue(c1));
        const __m128i v2 = _mm512_cvtepi32_epi8(residue(c2)), v3 = _mm512_cvtepi32_epi8(residue(c3));
        // Bytes b of v_i: block b's word i. Interleave to block-major 4-byte groups.
        const __m128i a0 = _mm_unpacklo_epi8(v0, v1), a1 = _mm_unpackhi_epi8(v0, v1);  // w0 w1 pairs
        const __m128i b0 = _mm_unpacklo_epi8(v2, v3), b1 = _mm_unpackhi_epi8(v2, v3);  // w2 w3 pairs
        std::uint8_t* out = residues + x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(a0, b0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(a0, b0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(a1, b1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(a1, b1));
    }
}

#endif

}  // namespace

bool residue_code_runs(ResidueCode code) {
    switch (code) {
        case ResidueCode::Plain: return true;
#if defined(CELLSIM_X86_VECTORS)
        case ResidueCode::Avx2: return __builtin_cpu_supports("avx2");
        case ResidueCode::Avx512: return __builtin_cpu_supports("avx512f");
#else
        case ResidueCode::Avx2:
        case ResidueCode::Avx512: return false;
#endif
    }
    return false;
}

void per_cell_residues(ResidueCode code, const PerCellKey& key, std::int32_t y, std::uint32_t rule,
                       std::int32_t width, std::uint8_t* residues) {
    switch (code) {
#if defined(CELLSIM_X86_VECTORS)
        case ResidueCode::Avx2: return avx2(key, y, rule, width, residues);
        case ResidueCode::Avx512: return avx512(key, y, rule, width, residues);
#endif
        default: return plain(key, y, rule, width, residues);
    }
}

void per_cell_residues(const PerCellKey& key, std::int32_t y, std::uint32_t rule, std::int32_t width,
                       std::uint8_t* residues) {
    static const ResidueCode fastest = residue_code_runs(ResidueCode::Avx512) ? ResidueCode::Avx512
                                       : residue_code_runs(ResidueCode::Avx2) ? ResidueCode::Avx2
                                                                              : ResidueCode::Plain;
    per_cell_residues(fastest, key, y, rule, width, residues);
}

void per_cell_misses(const PerCellKey& key, std::int32_t y, std::uint32_t rule, std::int32_t width,
                     std::uint64_t bound, std::uint8_t* misses) {
    const PhiloxKey k = key.philox_key();
    const auto blocks = static_cast<std::uint32_t>(padded(width) / 4);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const PhiloxCounter words = philox4x32_10({b, static_cast<std::uint32_t>(y), key.generation, rule}, k);
        for (std::uint32_t w = 0; w < 4; ++w) misses[4 * b + w] = static_cast<std::uint8_t>(words[w] >= bound);
    }
}

}  // namespace cellsim
