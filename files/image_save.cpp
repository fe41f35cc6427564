#include "files/image_save.hpp"

#include <allegro.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/bitmap_header.hpp"
#include "files/bitmap_ptr.hpp"
#include "files/formats.hpp"
#include "files/palette.hpp"
#include "files/whole_file.hpp"
#include "io/atomic_file.hpp"

namespace cellsim {

namespace {

// The size save_bitmap gives an 8-bit BMP: headers, 256 palette entries, rows padded to 4 bytes.
std::uintmax_t bmp_file_size(std::int32_t width, std::int32_t height) {
    const auto row = static_cast<std::uintmax_t>((width + 3) & ~3);
    return 54 + 256 * 4 + row * static_cast<std::uintmax_t>(height);
}

bool written_whole(const std::string& path, std::int32_t width, std::int32_t height) {
    if (!has_extension(path, ".bmp")) return true;  // another format's size is its own
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size == bmp_file_size(width, height);
}

// The library's file type over a replacement file, buffered: the library writes a byte at a time.
struct Sink {
    FileReplacement& out;
    std::string buffer;

    bool flush() {
        const bool written = out.write(buffer);
        buffer.clear();
        return written;
    }
};

Sink& sink_of(void* userdata) { return *static_cast<Sink*>(userdata); }

int sink_putc(int c, void* userdata) {
    Sink& sink = sink_of(userdata);
    sink.buffer.push_back(static_cast<char>(c));
    if (sink.buffer.size() >= 64 * 1024 && !sink.flush()) return EOF;
    return c;
}

long sink_fwrite(const void* p, long n, void* userdata) {
    Sink& sink = sink_of(userdata);
    sink.buffer.append(static_cast<const char*>(p), static_cast<std::size_t>(std::max(n, 0L)));
    if (sink.buffer.size() >= 64 * 1024 && !sink.flush()) return 0;
    return n;
}

int write_only_getc(void*) { return EOF; }
int write_only_ungetc(int, void*) { return EOF; }
long write_only_fread(void*, long, void*) { return 0; }
int write_only_fseek(void*, int) { return -1; }
int no_end(void*) { return 0; }
int no_error(void*) { return 0; }

const PACKFILE_VTABLE sink_vtable = {no_error,       write_only_getc, write_only_ungetc,
                                     write_only_fread, sink_putc,     sink_fwrite,
                                     write_only_fseek, no_end,        no_error};

// A BMP written through the library's BMP writer into the replacement: a failed write then has
// its true reason (the library reports every failure of its own files as EFAULT).
std::error_code write_bmp(FileReplacement& out, BITMAP* image, const PALETTE palette) {
    Sink sink{out, {}};
    PACKFILE* packfile = pack_fopen_vtable(&sink_vtable, &sink);
    if (packfile == nullptr) return std::make_error_code(std::errc::not_enough_memory);
    const bool written = save_bmp_pf(packfile, image, palette) == 0;
    pack_fclose(packfile);
    if (!sink.flush() || out.error()) return out.error();
    if (!written) return std::make_error_code(std::errc::io_error);
    return {};
}

// Other formats the library chooses by the extension, which the temporary file keeps.
std::error_code write_by_path(FileReplacement& out, BITMAP* image, const PALETTE palette) {
    if (save_bitmap(out.temp_path().c_str(), image, palette) == 0) return {};
    return std::make_error_code(std::errc::io_error);
}

}  // namespace

Outcome save_image(const Automaton& automaton, const std::string& path) {
    return save_image(automaton, path, 1);
}

Outcome save_image(const Automaton& automaton, const std::string& path, std::int32_t scale) {
    const std::vector<CellType>& cell_types = automaton.cell_types;
    const std::int32_t default_cell = automaton.default_cell;
    if (scale < 1) {
        return not_saved(path, "a scale of " + std::to_string(scale) + " pixels per cell");
    }
    const std::int64_t scaled_width = std::int64_t{automaton.width} * scale;
    const std::int64_t scaled_height = std::int64_t{automaton.height} * scale;
    if (scaled_width < 1 || scaled_height < 1 || scaled_width > max_bitmap_side ||
        scaled_height > max_bitmap_side) {
        return not_saved(path, "an image of " + std::to_string(scaled_width) + " x " +
                                    std::to_string(scaled_height) + " pixels cannot be made");
    }
    const auto width = static_cast<std::int32_t>(scaled_width);
    const auto height = static_cast<std::int32_t>(scaled_height);
    BitmapPtr image(create_bitmap(width, height));
    if (!image) return Outcome::no_memory(not_saved_message(path, "not enough memory for the image"));

    std::vector<unsigned char> colour_of(cell_types.size());
    std::transform(cell_types.begin(), cell_types.end(), colour_of.begin(),
                   [](const CellType& type) { return palette_index(type); });
    // Cells naming no type take default_cell's colour; when that names none either, the grey
    // they are drawn in.
    const bool default_is_type = default_cell >= 0 && default_cell < std::ssize(cell_types);
    const unsigned char fallback = default_is_type ? colour_of[default_cell]
                                                   : makecol(150, 150, 150) & 0xFF;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const Cell v = automaton.cells.get_cell(x / scale, y / scale);
            image->line[y][x] = v >= 0 && v < std::ssize(colour_of) ? colour_of[v] : fallback;
        }
    }
    PALETTE palette{};
    get_palette(palette);
    FileReplacement out(path);
    if (!out) return not_saved(path, out.error());
    const std::error_code error = has_extension(path, ".bmp")
                                      ? write_bmp(out, image.get(), palette)
                                      : write_by_path(out, image.get(), palette);
    if (error) return not_saved(path, error);
    // The library does not check the last write of a file; its size shows whether it arrived.
    if (!written_whole(out.temp_path(), width, height)) {
        return not_saved(path, "the file came out short");
    }
    if (const std::error_code committed = out.commit()) {
        return not_saved(path, committed);
    }
    return Outcome::success();
}

Outcome save_grid_image(const Automaton& automaton, const std::string& path) {
    Outcome saved = save_image(automaton, path);
    if (!saved) return saved;
    saved.message = "File saved as '" + path + "'.  Rename or move the file, to avoid overwriting.";
    return saved;
}

}  // namespace cellsim
