/*
 * Picks a grid loader by comparing the end of the path with four extensions in turn and returns
 * that loader's outcome unchanged; a path matching none fails before a loader is called.
 */
#include "files/grid_file.hpp"

#include <string_view>

#include "files/bitmap_grid.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/text_grid.hpp"

namespace cellsim {

namespace {

// Byte for byte: "grid.TXT" is not a text grid file.
bool has_extension(const std::string& path, std::string_view extension) {
    // The length test comes first to keep the subtraction from wrapping on a short path.
    return path.size() >= extension.size() &&
           path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

Outcome load_grid(Automaton& automaton, const std::string& path) {
    if (has_extension(path, ".txt")) return load_text_grid(automaton, path);
    if (has_extension(path, ".bmp")) return load_bitmap_grid(automaton, path);
    if (has_extension(path, ".png")) return load_png_grid(automaton, path);
    if (has_extension(path, ".rle")) return load_rle_grid(automaton, path);
    return Outcome::failure("File type unsupported!");
}

}  // namespace cellsim
