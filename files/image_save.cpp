#include "files/image_save.hpp"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/atomic_file.hpp"
#include "files/bitmap_header.hpp"
#include "files/bitmap_ptr.hpp"
#include "files/palette.hpp"

namespace cellsim {

namespace {

bool has_extension_any_case(const std::string& path, std::string_view extension) {
    if (path.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// The size save_bitmap gives an 8-bit BMP: headers, 256 palette entries, rows padded to 4 bytes.
std::uintmax_t bmp_file_size(std::int32_t width, std::int32_t height) {
    const auto row = static_cast<std::uintmax_t>((width + 3) & ~3);
    return 54 + 256 * 4 + row * static_cast<std::uintmax_t>(height);
}

bool written_whole(const std::string& path, std::int32_t width, std::int32_t height) {
    if (!has_extension_any_case(path, ".bmp")) return true;  // another format's size is its own
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size == bmp_file_size(width, height);
}

}  // namespace

Outcome save_image(const Automaton& automaton, const std::string& path) {
    const std::int32_t width = automaton.width, height = automaton.height;
    const std::vector<CellType>& cell_types = automaton.cell_types;
    const std::int32_t default_cell = automaton.default_cell;
    const std::string not_saved = "FILE NOT SAVED: " + path;
    if (width < 1 || height < 1 || width > max_bitmap_side || height > max_bitmap_side) {
        return Outcome::failure(not_saved + " (an image of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels cannot be made)");
    }
    BitmapPtr image(create_bitmap(width, height));
    if (!image) return Outcome::no_memory(not_saved + " (not enough memory for the image)");

    std::vector<unsigned char> colour_of(cell_types.size());
    std::transform(cell_types.begin(), cell_types.end(), colour_of.begin(),
                   [](const CellType& type) { return palette_index(type); });
    // Cells naming no type take default_cell's colour; when that names none either, the grey
    // they are drawn in.
    const bool default_is_type = default_cell >= 0 && default_cell < std::ssize(cell_types);
    const unsigned char fallback = default_is_type ? colour_of[default_cell]
                                                   : makecol(150, 150, 150) & 0xFF;
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            const Cell v = automaton.cells.get_cell(x, y);
            image->line[y][x] = v >= 0 && v < std::ssize(colour_of) ? colour_of[v] : fallback;
        }
    }
    PALETTE palette{};
    get_palette(palette);
    FileReplacement out(path);
    if (!out) return Outcome::failure(not_saved + " (" + reason(out.error()) + ")");
    errno = 0;  // the library reports what failed through errno, and not always with its result
    const bool written = save_bitmap(out.temp_path().c_str(), image.get(), palette) == 0;
    const int library_error = errno;
    // The library does not check the last write of a file; its size shows whether it arrived.
    if (!written || !written_whole(out.temp_path(), width, height)) {
        return Outcome::failure(
            not_saved + " (" +
            (library_error != 0 ? reason({library_error, std::generic_category()})
                                : std::string("the image library could not write it")) +
            ")");
    }
    if (const std::error_code error = out.commit()) {
        return Outcome::failure(not_saved + " (" + reason(error) + ")");
    }
    return Outcome::success();
}

Outcome save_grid_image(const Automaton& automaton, const std::string& path) {
    Outcome saved = save_image(automaton, path);
    if (!saved) return saved;
    return {true, "File saved as '" + path + "'.  Rename or move the file, to avoid overwriting."};
}

}  // namespace cellsim
