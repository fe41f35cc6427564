// PNG grid files: written as 8-bit palette images whose entries are the cells' values, in the
// cell types' own colours, and read back by entry; any other PNG is read the way bitmap grids
// are read, by colour. No image library of the window is needed either way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/file_notes.hpp"
#include "files/text_grid.hpp"

namespace cellsim {

// zlib's level 1 and no row filters: a 640 x 480 frame of a Life soup takes about 2.8 ms of CPU
// (45 KB), of a four-type soup 3.7 ms (103 KB); zlib's default level 6 takes 14 and 41 ms for
// files 30% and 13% smaller. Row filters only cost time on palette entries. See
// bench/image_files_bench.cpp and bench/RESULTS.md.
constexpr int png_fast_compression = 1;

struct PngOptions {
    std::int32_t scale = 1;                        // every cell becomes scale x scale pixels
    int compression_level = png_fast_compression;  // zlib's 0 (none) .. 9 (smallest)
    FileNotes notes = {};  // one text chunk each, the key its keyword (cut to 79 bytes)
    // The mark that makes the file load by palette entry. A picture whose entries are no cells
    // (a screenshot of the window) goes without it, and loads by colour as any other PNG.
    bool cell_values = true;
};

// Writes the used part, a cell's value (its low eight bits) as its pixel's palette entry, the
// palette the types' colours (values naming no type take default_cell's colour, else grey) and
// (unless options.cell_values is false) a text chunk that marks the file as such, replacing
// `path` whole. On failure the message is
// "FILE NOT SAVED: path (why)" and `path` is as it was.
Outcome save_png(const Automaton& automaton, const std::string& path,
                 const PngOptions& options = {});

struct ImageGridResult {
    Outcome outcome;
    LoadedGrid cells;  // cell (x, y) from pixel (x, y), cut to the grid; empty on failure
};

// A PNG written here: each pixel's palette entry is its cell. Any other: a pixel becomes the
// lowest of `types` drawn in the default palette's entry its colour is drawn in, else type 0.
// Any PNG colour type and depth; transparency is ignored. Every chunk is checked whole, with its
// check sum, up to the end chunk, before anything is decoded; images over 32768 pixels a side
// are refused before any pixel is decoded, and rows below `max_rows` are never decoded (an
// interlaced image is decoded whole, and refused beyond a bound). `name` is the file named in
// messages: "BAD GRID FILE: name: not a PNG image", "...: the file ends in the middle of the
// image", "...: pixel (3, 1) is palette entry 3 of a palette of 3", ...
ImageGridResult read_png_grid(std::span<const std::uint8_t> bytes, const std::string& name,
                              std::int32_t max_columns, std::int32_t max_rows,
                              const std::vector<CellType>& types);

// The same from the file at `path`, read as it is decoded; "FILE NOT FOUND: path" when it
// cannot be opened.
ImageGridResult read_png_grid_file(const std::string& path, std::int32_t max_columns,
                                   std::int32_t max_rows, const std::vector<CellType>& types);

// Loads a PNG grid into the used part (the rest default_cell); a bad file leaves the automaton
// as it was.
Outcome load_png_grid(Automaton& automaton, const std::string& path);

}  // namespace cellsim
