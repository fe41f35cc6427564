// The bitmap header check on any file: what it accepts, the file can hold, within 32768 a side.
#include <algorithm>
#include <cstdint>
#include <span>

#include "files/bitmap_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto header = cellsim::check_bitmap_header(file.first(std::min(size, cellsim::bitmap_header_bytes)), size);
    if (!header) return 0;
    if (header->width < 1 || header->width > cellsim::max_bitmap_side || header->height < 1 ||
        header->height > cellsim::max_bitmap_side)
        __builtin_trap();
    // The pixels' bits must fit in what follows the two headers (at least 26 bytes of them);
    // run-length data has a check of its own.
    const std::uint64_t bits = std::uint64_t(header->width) * std::uint64_t(header->height) *
                               std::uint64_t(header->bits_per_pixel);
    const bool run_length = header->compression == 1 || header->compression == 2;
    if (size < 26 || (!run_length && (bits + 7) / 8 > size)) __builtin_trap();
    if (header->pixels_at > size || cellsim::bitmap_bytes_read(*header) < header->pixels_at) __builtin_trap();
    return 0;
}
