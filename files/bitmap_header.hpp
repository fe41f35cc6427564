// A look at a BMP file before the image library is asked to load it. The library allocates
// whatever the header claims, so a 1 KB file claiming 40000 x 40000 pixels would cost 1.6 GB
// and seconds; and its run-length decoders write wherever the stream sends them, past the end
// of a row or of the image, and read on past the end of the file. Both are checked here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cellsim {

struct BitmapHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits_per_pixel = 0;
    std::uint32_t compression = 0;  // 0 none, 1 run-length 8, 2 run-length 4, 3 bit fields
    std::uint32_t declared_offset = 0;  // where the file says its pixels start
    std::uint32_t pixels_at = 0;        // where the library starts reading them
};

constexpr std::int32_t max_bitmap_side = 32768;

// Enough of a file's beginning for every header layout that the check knows: the two headers
// and the three colour masks of a bit-field file.
constexpr std::size_t bitmap_header_bytes = 66;

// The image a BMP file claims, when the file can hold it: "BM", a Windows (40 bytes) or OS/2
// (12 bytes) information header (the two the library reads), sides from 1 to 32768 (a height
// that is negative, rows stored from the top, the library cannot read on 64-bit systems), a pixel
// format the library reads (uncompressed 1, 4, 8, 16, 24 or 32 bits; run-length 8 in 8 bits
// and run-length 4 in 4 bits; bit fields of 16 or 32 bits with the masks the library knows),
// and no more pixels than `file_size` bytes can carry (for run-length data: at least one pair
// of bytes). `head` is the file's beginning.
std::optional<BitmapHeader> check_bitmap_header(std::span<const std::uint8_t> head,
                                                std::uint64_t file_size);

// How much of the file the library can read for this header: up to the end of the pixels; for
// run-length data the most any encoding of the image takes (4 bytes a pixel, when every pixel
// is skipped by a move of its own, 2 more a row, 2 for the end). Nothing beyond is ever read.
std::uint64_t bitmap_bytes_read(const BitmapHeader& header);

// What is wrong with a run-length stream, as a message; nothing for a stream the library's
// decoder reads safely, or for a file that has no run-length data. `file` is the whole file
// (at least up to bitmap_bytes_read). The stream must keep every run and every move inside its
// row and the image, hold every byte it announces, and end with the end-of-bitmap mark or the
// end of the image's last row.
std::optional<std::string> check_run_lengths(std::span<const std::uint8_t> file,
                                             const BitmapHeader& header);

// The header check on the file at `path`; nothing when it is no regular file, cannot be read
// or fails the check.
std::optional<BitmapHeader> read_bitmap_header(const std::string& path);

}  // namespace cellsim
