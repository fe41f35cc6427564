// Every file format the programs read or write, one row each: its extension, what it holds, how
// it is loaded and saved, and where the programs let a user name such a file. Each place that
// chooses a format by a file's name asks this table, so that a format is offered, matched and
// listed in one way everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/file_notes.hpp"

namespace cellsim {

enum class Holds {
    Grid,       // the cells, read back as they were written
    Picture,    // the cells drawn in colours, read back by colour where at all
    Table,      // a population series as rows of numbers
    Chart,      // a population series drawn
    Animation,  // pictures of the cells over the generations
};

// A place where a program takes a file name and chooses its format by the extension. Outputs
// whose format is fixed whatever their name (S's savefile.bmp, --save-text) choose nothing.
enum class Offer : std::uint32_t {
    DesktopLoad = 1u << 0,          // cellsim's L
    DesktopSaveAs = 1u << 1,        // cellsim's Ctrl+S
    RunnerGrid = 1u << 2,           // cellsim-run --grid
    RunnerSaveImage = 1u << 3,      // cellsim-run --save-image
    RunnerFrames = 1u << 4,         // cellsim-run --frames, the pictures in the folder
    RunnerSaveRle = 1u << 5,        // cellsim-run --save-rle
    RunnerStats = 1u << 6,          // cellsim-run --stats and --combined-stats
    RunnerPlot = 1u << 7,           // cellsim-run --plot
    RunnerGif = 1u << 8,            // cellsim-run --gif
    MpiGrid = 1u << 9,              // cellsim-run-mpi --grid
    MpiSaveImage = 1u << 10,        // cellsim-run-mpi --save-image
};

struct SaveOptions {
    std::int32_t scale = 1;  // pictures: every cell becomes scale x scale pixels
    std::string_view rule = {};  // patterns: the rule string for the header, when known
    FileNotes notes = {};        // where the file came from, in the formats with room for it
};

using GridLoader = Outcome (*)(Automaton&, const std::string& path);
using GridSaver = Outcome (*)(const Automaton&, const std::string& path, const SaveOptions&);

struct FileFormat {
    std::string_view extension;  // ".png", as the table lists it
    Holds holds;
    GridLoader load;  // null where the programs do not read the format
    // Null where what is written is not one grid (a series, an animation): those have writers
    // of their own, which the options that offer them call.
    GridSaver save;
    bool image_library;  // needs the window's image library started, headless in the runners
    std::uint32_t offers;  // Offer bits
};

std::span<const FileFormat> file_formats();

// The one letter-case rule: an extension matches in any letter case ("END.PNG" is a PNG)...
bool has_extension(std::string_view path, std::string_view extension);
// ...except at the desktop's L, which has always taken its extensions byte for byte in lower
// case.
bool extension_matches(std::string_view path, std::string_view extension, Offer where);

// The row whose extension `path` ends in and which `where` offers; null when there is none.
const FileFormat* format_for(std::string_view path, Offer where);

// The extensions `where` offers, in the table's order.
std::vector<std::string_view> extensions_offered(Offer where);
// "the name must end in .bmp .png .pcx .tga"
std::string name_must_end_in(Offer where);

// Loads `path` as `where` reads it; "File type unsupported!" for a name it does not take. A file
// that cannot be loaded leaves the automaton as it was.
Outcome load_grid_file(Automaton& automaton, const std::string& path, Offer where);

// Saves in the format `where` gives `path`. Every failure says why: "FILE NOT SAVED: PATH
// (REASON)", the reason for a name `where` does not take being name_must_end_in(where).
Outcome save_grid_file(const Automaton& automaton, const std::string& path, Offer where,
                       const SaveOptions& options = {});

}  // namespace cellsim
