#include "files/bitmap_header.hpp"

#include <algorithm>
#include <array>

#include "io/input_file.hpp"

namespace cellsim {

namespace {

std::uint32_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

constexpr std::uint64_t file_header_size = 14;
constexpr std::uint32_t os2_info_size = 12;
constexpr std::uint32_t windows_info_size = 40;
constexpr std::uint32_t masks_size = 12;

enum Compression : std::uint32_t { Uncompressed = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3 };

std::optional<BitmapHeader> read_fields(std::span<const std::uint8_t> head,
                                        std::uint32_t info_size) {
    BitmapHeader header;
    header.declared_offset = le32(head, 10);
    const std::uint32_t headers_end = static_cast<std::uint32_t>(file_header_size) + info_size;
    if (info_size == os2_info_size) {
        if (head.size() < headers_end) return std::nullopt;
        header.width = static_cast<std::int32_t>(le16(head, 18));
        header.height = static_cast<std::int32_t>(le16(head, 20));
        header.bits_per_pixel = static_cast<std::int32_t>(le16(head, 24));
        // The library skips what lies between the headers and the offset, never goes back.
        header.pixels_at = std::max(header.declared_offset, headers_end);
        return header;
    }
    // The library reads no other layout (not the later Windows ones of 108 or 124 bytes either).
    if (info_size != windows_info_size || head.size() < headers_end) return std::nullopt;
    header.width = static_cast<std::int32_t>(le32(head, 18));
    // A negative height stores the rows from the top. The library reads the field into a long
    // without its sign: on a 64-bit system it sees a height of some four billion rows and fails.
    header.height = static_cast<std::int32_t>(le32(head, 22));
    header.bits_per_pixel = static_cast<std::int32_t>(le16(head, 28));
    header.compression = le32(head, 30);
    // Bit-field files: the library reads the masks and then the pixels, whatever the offset says.
    header.pixels_at = header.compression == BitFields ? headers_end + masks_size
                                                       : std::max(header.declared_offset, headers_end);
    return header;
}

// The masks the library turns into 15, 16 or 32 bits a pixel; it refuses every other.
bool known_masks(std::span<const std::uint8_t> head, std::int32_t bits_per_pixel) {
    if (head.size() < file_header_size + windows_info_size + masks_size) return false;
    const std::uint32_t red = le32(head, 54);
    const std::uint32_t blue = le32(head, 62);
    if (bits_per_pixel == 16) return blue == 0x1F && (red == 0x7C00 || red == 0xF800);
    return blue == 0xFF && red == 0xFF0000;
}

bool known_format(const BitmapHeader& h, std::span<const std::uint8_t> head) {
    switch (h.compression) {
        case Uncompressed:
            return h.bits_per_pixel == 1 || h.bits_per_pixel == 4 || h.bits_per_pixel == 8 ||
                   h.bits_per_pixel == 16 || h.bits_per_pixel == 24 || h.bits_per_pixel == 32;
        case RunLength8: return h.bits_per_pixel == 8;
        case RunLength4: return h.bits_per_pixel == 4;
        case BitFields:
            return (h.bits_per_pixel == 16 || h.bits_per_pixel == 32) &&
                   known_masks(head, h.bits_per_pixel);
        default: return false;
    }
}

bool run_length(const BitmapHeader& h) {
    return h.compression == RunLength8 || h.compression == RunLength4;
}

// Whether `data_bytes` can carry the pixels' bits (the padding of the last row may be missing in
// files that work). Run-length data is checked on its own; it needs one pair of bytes at least.
bool fits(const BitmapHeader& h, std::uint64_t data_bytes) {
    if (run_length(h)) return data_bytes >= 2;
    const auto width = static_cast<std::uint64_t>(h.width);
    const auto height = static_cast<std::uint64_t>(h.height);
    const std::uint64_t row_bytes = (width * static_cast<std::uint64_t>(h.bits_per_pixel) + 7) / 8;
    return row_bytes * height <= data_bytes;
}

// Reads a run-length stream as the library's decoders do (rows from the bottom, pairs of bytes:
// a count and a value, or 0 and an escape: 0 end of row, 1 end of image, 2 a move right and
// up, more a run of literal pixels), without writing anything.
class RunLengthCheck {
public:
    RunLengthCheck(std::span<const std::uint8_t> stream, const BitmapHeader& h)
        : stream_(stream), width_(h.width), row_(h.height - 1), four_bits_(h.compression == RunLength4) {}

    std::optional<std::string> problem() {
        for (;;) {
            std::uint8_t count = 0, value = 0;
            if (!take(count) || !take(value)) return ended_early();
            if (count > 0) {
                if (auto p = run(count, "a run")) return p;
                continue;
            }
            switch (value) {
                case 0:  // the end of the row; past the last one the library stops
                    x_ = 0;
                    if (--row_ < 0) return std::nullopt;
                    break;
                case 1: return std::nullopt;
                case 2: {
                    std::uint8_t right = 0, up = 0;
                    if (!take(right) || !take(up)) return ended_early();
                    if (x_ + right > width_ || row_ - up < 0) {
                        return "a move of " + std::to_string(right) + " right and " + std::to_string(up) +
                               " up from x = " + std::to_string(x_) + " in row " + std::to_string(row_) +
                               " leaves the image";
                    }
                    x_ += right;
                    row_ -= up;
                    break;
                }
                default: {
                    // Literal pixels come padded to a whole number of 16-bit words.
                    const std::size_t bytes = four_bits_ ? 2 * ((value + 3u) / 4) : value + (value & 1u);
                    if (stream_.size() - at_ < bytes) return ended_early();
                    at_ += bytes;
                    if (auto p = run(value, "a literal run")) return p;
                    break;
                }
            }
        }
    }

private:
    bool take(std::uint8_t& byte) {
        if (at_ == stream_.size()) return false;
        byte = stream_[at_++];
        return true;
    }

    std::optional<std::string> run(std::int64_t length, const char* what) {
        if (x_ + length > width_) {
            return std::string(what) + " of " + std::to_string(length) + " pixels at x = " +
                   std::to_string(x_) + " in row " + std::to_string(row_) +
                   " ends beyond the image's width of " + std::to_string(width_);
        }
        x_ += length;
        return std::nullopt;
    }

    static std::optional<std::string> ended_early() {
        return "the run-length data ends before its end-of-image mark";
    }

    std::span<const std::uint8_t> stream_;
    std::size_t at_ = 0;
    std::int64_t width_;
    std::int64_t x_ = 0;
    std::int64_t row_;  // counted from the top, as the image shows it
    bool four_bits_;
};

}  // namespace

std::optional<BitmapHeader> check_bitmap_header(std::span<const std::uint8_t> head,
                                                std::uint64_t file_size) {
    if (head.size() < file_header_size + 4 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
    const std::uint32_t info_size = le32(head, file_header_size);
    const std::optional<BitmapHeader> header = read_fields(head, info_size);
    if (!header) return std::nullopt;
    if (header->width < 1 || header->width > max_bitmap_side || header->height < 1 ||
        header->height > max_bitmap_side || !known_format(*header, head)) {
        return std::nullopt;
    }
    if (file_size < header->pixels_at || !fits(*header, file_size - header->pixels_at)) return std::nullopt;
    // The library skips to the pixels a byte at a time: an offset far beyond the file's end
    // would keep it reading nothing for seconds.
    if (header->declared_offset > file_size) return std::nullopt;
    return header;
}

std::uint64_t bitmap_bytes_read(const BitmapHeader& h) {
    const auto width = static_cast<std::uint64_t>(h.width);
    const auto height = static_cast<std::uint64_t>(h.height);
    std::uint64_t pixel_bytes = 0;
    if (run_length(h)) {
        pixel_bytes = height * (4 * width + 2) + 2;
    } else {
        // Rows are padded to whole 32-bit words.
        pixel_bytes = height * ((width * static_cast<std::uint64_t>(h.bits_per_pixel) + 31) / 32 * 4);
    }
    return std::max<std::uint64_t>(h.declared_offset, h.pixels_at + pixel_bytes);
}

std::optional<std::string> check_run_lengths(std::span<const std::uint8_t> file,
                                             const BitmapHeader& header) {
    if (!run_length(header)) return std::nullopt;
    if (file.size() < header.pixels_at) return "the run-length data ends before its end-of-image mark";
    return RunLengthCheck(file.subspan(header.pixels_at), header).problem();
}

std::optional<BitmapHeader> read_bitmap_header(const std::string& path) {
    InputFile file = InputFile::open(path);
    if (!file) return std::nullopt;
    std::array<char, bitmap_header_bytes> bytes{};
    const std::ptrdiff_t count = file.read_fully(bytes);
    if (count < 0) return std::nullopt;
    const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::size_t>(count));
    return check_bitmap_header(head, file.size());
}

}  // namespace cellsim
