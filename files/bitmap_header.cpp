#include "files/bitmap_header.hpp"

#include <array>
#include <filesystem>
#include <fstream>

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

// Run-length compressed images (1 and 2) are refused: the library's decoder writes runs past the
// end of a row, so a crafted file corrupts memory.
enum Compression : std::uint32_t { Uncompressed = 0, BitFields = 3 };

std::optional<BitmapHeader> read_fields(std::span<const std::uint8_t> head,
                                        std::uint32_t info_size) {
    BitmapHeader header;
    if (info_size == os2_info_size) {
        if (head.size() < file_header_size + os2_info_size) return std::nullopt;
        header.width = static_cast<std::int32_t>(le16(head, 18));
        header.height = static_cast<std::int32_t>(le16(head, 20));
        header.bits_per_pixel = static_cast<std::int32_t>(le16(head, 24));
        return header;
    }
    // The library reads no other layout (not the later Windows ones of 108 or 124 bytes either).
    if (info_size != windows_info_size || head.size() < file_header_size + windows_info_size) {
        return std::nullopt;
    }
    header.width = static_cast<std::int32_t>(le32(head, 18));
    const auto height = static_cast<std::int32_t>(le32(head, 22));
    if (height == INT32_MIN) return std::nullopt;
    header.height = height < 0 ? -height : height;  // a negative height stores rows top-down
    header.bits_per_pixel = static_cast<std::int32_t>(le16(head, 28));
    header.compression = le32(head, 30);
    return header;
}

bool known_format(const BitmapHeader& h) {
    switch (h.compression) {
        case Uncompressed:
            return h.bits_per_pixel == 1 || h.bits_per_pixel == 4 || h.bits_per_pixel == 8 ||
                   h.bits_per_pixel == 16 || h.bits_per_pixel == 24 || h.bits_per_pixel == 32;
        case BitFields: return h.bits_per_pixel == 16 || h.bits_per_pixel == 32;
        default: return false;
    }
}

// Whether `data_bytes` can carry the pixels' bits (the padding of the last row may be missing in
// files that work).
bool fits(const BitmapHeader& h, std::uint64_t data_bytes) {
    const auto width = static_cast<std::uint64_t>(h.width);
    const auto height = static_cast<std::uint64_t>(h.height);
    const std::uint64_t row_bytes = (width * static_cast<std::uint64_t>(h.bits_per_pixel) + 7) / 8;
    return row_bytes * height <= data_bytes;
}

}  // namespace

std::optional<BitmapHeader> check_bitmap_header(std::span<const std::uint8_t> head,
                                                std::uint64_t file_size) {
    if (head.size() < file_header_size + 4 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
    const std::uint32_t info_size = le32(head, file_header_size);
    const std::optional<BitmapHeader> header = read_fields(head, info_size);
    if (!header) return std::nullopt;
    if (header->width < 1 || header->width > max_bitmap_side || header->height < 1 ||
        header->height > max_bitmap_side || !known_format(*header)) {
        return std::nullopt;
    }
    const std::uint64_t headers_end = file_header_size + info_size;
    if (file_size < headers_end || !fits(*header, file_size - headers_end)) return std::nullopt;
    // The library skips to the pixels a byte at a time: an offset far beyond the file's end
    // would keep it reading nothing for seconds.
    if (le32(head, 10) > file_size) return std::nullopt;
    return header;
}

std::optional<BitmapHeader> read_bitmap_header(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::array<char, bitmap_header_bytes> bytes{};
    file.read(bytes.data(), bytes.size());
    const auto count = static_cast<std::size_t>(file.gcount());
    const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             count);
    return check_bitmap_header(head, size);
}

}  // namespace cellsim
