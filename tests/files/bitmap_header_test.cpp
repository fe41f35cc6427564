/*
 * Builds bitmap headers in memory and checks that they are accepted only when the format is one
 * the library reads and the file is large enough for the pixels claimed. header() turns a Fields
 * value into bytes, and a table pairs such values with a file size given as a plain number, so
 * huge files need not exist. A second test damages or shortens the bytes by hand, and the last one
 * goes through real files with read_bitmap_header.
 */
#include "files/bitmap_header.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace cellsim {
namespace {

// The defaults describe an uncompressed 10 x 10 image of 8 bits, so a case names just the fields
// in which it differs. {} is the ordinary accepted header.
struct Fields {
    std::uint32_t info_size = 40;
    // Signed and wider than the stored field, so that -10 and 40000 can both be written plainly in
    // a case and compared with the result afterwards.
    std::int64_t width = 10;
    std::int64_t height = 10;
    std::uint16_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t pixels_at = 0;  // 0: right after the headers
};

// Writes the lowest byte first and drops what does not fit in size bytes. A height of -10, cast to
// unsigned, becomes F6 FF FF FF. The vector must already reach to at + size.
void put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The masks of 8 bits a colour, after the headers of a bit-field file.
constexpr std::uint32_t red_mask = 0xFF0000, green_mask = 0xFF00, blue_mask = 0xFF;

std::vector<std::uint8_t> header(const Fields& f) {
    // 54 bytes are the 14 of the file header and the 40 of the info header; a bit-field file adds
    // three masks of 4 bytes, giving 66.
    std::vector<std::uint8_t> bytes(f.compression == 3 ? 66 : 54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Without an explicit offset the pixels follow the headers: at 54 for an info header of 40
    // bytes, at 26 for one of 12.
    put(bytes, 10, f.pixels_at != 0 ? f.pixels_at : 14 + f.info_size, 4);
    put(bytes, 14, f.info_size, 4);
    // The 12-byte header keeps width and height in two bytes each, which moves the later fields
    // forward, and has no compression field.
    if (f.info_size == 12) {
        put(bytes, 18, static_cast<std::uint64_t>(f.width), 2);
        put(bytes, 20, static_cast<std::uint64_t>(f.height), 2);
        put(bytes, 22, 1, 2);
        put(bytes, 24, f.bits, 2);
    } else {
        put(bytes, 18, static_cast<std::uint64_t>(f.width), 4);
        put(bytes, 22, static_cast<std::uint64_t>(f.height), 4);
        put(bytes, 26, 1, 2);
        put(bytes, 28, f.bits, 2);
        put(bytes, 30, f.compression, 4);
        if (f.compression == 3) {
            put(bytes, 54, red_mask, 4);
            put(bytes, 58, green_mask, 4);
            put(bytes, 62, blue_mask, 4);
        }
    }
    return bytes;
}

// file_size is passed to the check on its own and is not the length of the bytes that header()
// makes, so a case can claim any size.
struct Case {
    const char* what;
    Fields fields;
    std::uint64_t file_size;
    bool accepted;
};

// 8-bit rows of 10 pixels are padded to 12 bytes; the palette takes 1024.
constexpr std::uint64_t small_8bit = 54 + 1024 + 12 * 10;

TEST(BitmapHeader, AcceptsOnlyWhatTheFileCanHold) {
    // Many cases sit on both sides of a limit. Ten rows of 10 bytes need 100 bytes, so 54 + 99
    // fails and 54 + 100 passes, although padded rows would take 120. At 1 bit, 80 pixels pack
    // into 10 bytes, again 100 for ten rows.
    const std::vector<Case> cases = {
        {"a saved 10 x 10 grid", {}, small_8bit, true},
        // The library reads the height without its sign, on 64-bit systems as 4 billion rows.
        {"rows stored top-down", {.height = -10}, small_8bit, false},
        {"1 KB claiming 40000 x 40000", {.width = 40000, .height = 40000}, 1024, false},
        {"1 KB claiming 30000 x 30000", {.width = 30000, .height = 30000}, 1024, false},
        {"the widest image", {.width = 32768, .height = 1}, 54 + 32768, true},
        {"one column too wide", {.width = 32769, .height = 1}, 54 + 32769, false},
        {"one row too tall", {.width = 1, .height = 32769}, 54 + 4 * 32769, false},
        {"the lowest height", {.height = INT32_MIN}, 1u << 31, false},
        {"no columns", {.width = 0}, small_8bit, false},
        {"negative width", {.width = -10}, small_8bit, false},
        {"no rows", {.height = 0}, small_8bit, false},
        {"one pixel short", {.width = 10, .height = 10}, 54 + 99, false},
        {"last row unpadded", {.width = 10, .height = 10}, 54 + 100, true},
        {"24 bits need three bytes a pixel", {.bits = 24}, 54 + 299, false},
        {"1 bit packs eight pixels a byte", {.width = 80, .bits = 1}, 54 + 100, true},
        // Run-length data has its own check; the header needs a pair of bytes of it.
        {"run-length 8", {.compression = 1}, 54 + 1024 + 2, true},
        {"run-length 4", {.bits = 4, .compression = 2}, 54 + 64 + 2, true},
        {"run-length 8 without data", {.compression = 1, .pixels_at = 54 + 1024}, 54 + 1024 + 1, false},
        {"run-length 8 in 4 bits", {.bits = 4, .compression = 1}, small_8bit, false},
        {"run-length 4 in 8 bits", {.compression = 2}, small_8bit, false},
        // The library reads the masks, then the pixels at once, whatever the offset says.
        {"bit fields in 32 bits", {.bits = 32, .compression = 3}, 66 + 400, true},
        {"bit fields, one pixel short", {.bits = 32, .compression = 3}, 66 + 399, false},
        {"bit fields in 8 bits", {.compression = 3}, small_8bit, false},
        {"JPEG inside", {.compression = 4}, small_8bit, false},
        {"7 bits a pixel", {.bits = 7}, small_8bit, false},
        {"OS/2 header", {.info_size = 12, .width = 100, .height = 100}, 26 + 10000, true},
        {"pixels said to start beyond the end", {.pixels_at = 2000}, 1999, false},
        {"pixels after a palette", {.pixels_at = 54 + 1024}, small_8bit, true},
        {"OS/2 header, file too short", {.info_size = 12, .width = 100, .height = 100},
         26 + 9999, false},
        {"OS/2 header, too wide", {.info_size = 12, .width = 40000, .height = 1}, 1u << 20, false},
        {"a header size the library does not read", {.info_size = 124}, 1u << 20, false},
        {"file shorter than its headers", {.width = 1, .height = 1}, 53, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = check_bitmap_header(header(c.fields), c.file_size);
        // Fatal, because the lines below read the result; a refused header has no sizes to
        // compare.
        ASSERT_EQ(result.has_value(), c.accepted);
        if (result) {
            EXPECT_EQ(result->width, c.fields.width);
            EXPECT_EQ(result->height, c.fields.height);
        }
    }
}

TEST(BitmapHeader, RefusesWhatIsNoBitmap) {
    std::vector<std::uint8_t> bytes = header({});
    bytes[0] = 'P';
    EXPECT_FALSE(check_bitmap_header(bytes, small_8bit));
    const std::vector<std::uint8_t> whole = header({});
    // The sizes include both sides of byte 18, where the info header's size field ends, and one
    // byte less than the full 54. The file size stays sufficient, so the refusal is due to the
    // bytes at hand.
    for (std::size_t size : {0, 1, 17, 18, 53}) {
        EXPECT_FALSE(check_bitmap_header(std::span(whole).first(size), small_8bit)) << size;
    }
    // Bit fields the library does not know (it refuses them): 10 bits of green, or no masks.
    std::vector<std::uint8_t> fields = header({.bits = 16, .compression = 3});
    // Ten 2-byte pixels make a row of 20 bytes, so 240 bytes are enough for ten rows and the masks
    // alone decide. Changing the last mask from 0x1F to 0x3FF turns acceptance into refusal.
    put(fields, 54, 0x7C00, 4);
    put(fields, 62, 0x1F, 4);
    EXPECT_TRUE(check_bitmap_header(fields, 66 + 240));
    put(fields, 62, 0x3FF, 4);
    EXPECT_FALSE(check_bitmap_header(fields, 66 + 240));
    // The header still announces masks, but the span ends just before them.
    EXPECT_FALSE(check_bitmap_header(std::span(fields).first(54), 66 + 240));
}

TEST(BitmapHeader, ReadsTheHeaderOfAFile) {
    const auto dir = std::filesystem::temp_directory_path() / "cellsim_bitmap_header_test";
    std::filesystem::create_directories(dir);
    // Writes the header and fills up with zeros to the wanted size, so good.bmp gets 54 + 1144 =
    // 1198 bytes. The stream closes when the lambda returns, before the path is read.
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes,
                           std::size_t size) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (std::size_t i = bytes.size(); i < size; ++i) out.put('\0');
        return (dir / name).string();
    };
    EXPECT_TRUE(read_bitmap_header(write("good.bmp", header({}), small_8bit)));
    EXPECT_FALSE(read_bitmap_header(write("huge.bmp", header({.width = 40000, .height = 40000}), 1024)));
    EXPECT_FALSE(read_bitmap_header((dir / "missing.bmp").string()));
    EXPECT_FALSE(read_bitmap_header(dir.string()));  // a directory
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cellsim
