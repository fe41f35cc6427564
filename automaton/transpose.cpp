#include "automaton/transpose.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellsim {
namespace {

// dst[j * dst_stride + i] = src[i * src_stride + j] for i < rows, j < cols. 16 x 16 tiles in
// registers where the processor has SSE2 (every x86-64), scalar at the edges and elsewhere.
void transpose(const Cell* src, std::size_t src_stride, Cell* dst, std::size_t dst_stride,
               std::int32_t rows, std::int32_t cols) {
    constexpr std::int32_t kTile = 16;
    auto scalar = [&](std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1) {
        for (std::int32_t i = i0; i < i1; ++i)
            for (std::int32_t j = j0; j < j1; ++j)
                dst[static_cast<std::size_t>(j) * dst_stride + static_cast<std::size_t>(i)] =
                    src[static_cast<std::size_t>(i) * src_stride + static_cast<std::size_t>(j)];
    };
    const std::int32_t full_rows = rows - rows % kTile, full_cols = cols - cols % kTile;
#if defined(__SSE2__)
    for (std::int32_t i0 = 0; i0 < full_rows; i0 += kTile) {
        for (std::int32_t j0 = 0; j0 < full_cols; j0 += kTile) {
            // Four perfect shuffles of the 16 rows transpose the tile.
            __m128i x[kTile], y[kTile];
            for (std::int32_t i = 0; i < kTile; ++i)
                x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                    src + static_cast<std::size_t>(i0 + i) * src_stride + static_cast<std::size_t>(j0)));
            for (int round = 0; round < 4; ++round) {
                for (int i = 0; i < kTile / 2; ++i) {
                    y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + kTile / 2]);
                    y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + kTile / 2]);
                }
                std::copy(y, y + kTile, x);
            }
            for (std::int32_t j = 0; j < kTile; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(
                    dst + static_cast<std::size_t>(j0 + j) * dst_stride + static_cast<std::size_t>(i0)), x[j]);
        }
    }
#else
    scalar(0, full_rows, 0, full_cols);
#endif
    scalar(0, full_rows, full_cols, cols);
    scalar(full_rows, rows, 0, cols);
}

}  // namespace

void to_row_order(const CellGrid& grid, std::int32_t width, std::int32_t height,
                  std::vector<Cell>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Source rows are the grid's columns (x), source columns its rows (y).
    transpose(grid.column(0), static_cast<std::size_t>(grid.rows()), out.data(),
              static_cast<std::size_t>(width), width, height);
}

void to_column_order(const std::vector<Cell>& rows, std::int32_t width, std::int32_t height,
                     CellGrid& grid) {
    transpose(rows.data(), static_cast<std::size_t>(width), grid.column(0),
              static_cast<std::size_t>(grid.rows()), height, width);
}

void to_row_order(const CellGrid& grid, std::int32_t width, std::int32_t first, std::int32_t last, Cell* out) {
    const auto row_length = static_cast<std::size_t>(width);
    transpose(grid.column(0) + first, static_cast<std::size_t>(grid.rows()),
              out + static_cast<std::size_t>(first) * row_length, row_length, width, last - first);
}

void to_column_order(const Cell* rows, std::int32_t width, std::int32_t first, std::int32_t last,
                     CellGrid& grid) {
    const auto row_length = static_cast<std::size_t>(width);
    transpose(rows + static_cast<std::size_t>(first) * row_length, row_length, grid.column(0) + first,
              static_cast<std::size_t>(grid.rows()), last - first, width);
}

}  // namespace cellsim
