// A look at a BMP file's header before the image library is asked to load it: the library
// allocates whatever the header claims, so a 1 KB file claiming 40000 x 40000 pixels would
// cost 1.6 GB and seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cellsim {

struct BitmapHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, whichever way the file stores them
    std::int32_t bits_per_pixel = 0;
    std::uint32_t compression = 0;
};

constexpr std::int32_t max_bitmap_side = 32768;

// Enough of a file's beginning for every header layout that the check knows.
constexpr std::size_t bitmap_header_bytes = 54;

// The image a BMP file claims, when the file can hold it: "BM", a Windows (40 bytes) or OS/2
// (12 bytes) information header (the two the library reads), sides from 1 to 32768, a pixel
// format the library reads, and no more pixels than `file_size` bytes can carry.
// `head` is the file's beginning.
std::optional<BitmapHeader> check_bitmap_header(std::span<const std::uint8_t> head,
                                                std::uint64_t file_size);

// The same check on the file at `path`; nothing when it cannot be read or fails the check.
std::optional<BitmapHeader> read_bitmap_header(const std::string& path);

}  // namespace cellsim
