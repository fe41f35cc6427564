/*
 * Keeps one table row per file extension and answers questions about formats from it. format_for
 * picks the first row that the given place offers and whose extension ends the path; loading and
 * saving then call through that row's function pointers, and the lists of extensions walk the same
 * rows. The small save functions above the table fit writers with different parameters to the one
 * GridSaver signature. The table is constant, so lookups share no changing state.
 */
#include "files/formats.hpp"

#include <algorithm>
#include <array>

#include "files/bitmap_grid.hpp"
#include "files/image_save.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/text_grid.hpp"
#include "files/whole_file.hpp"

namespace cellsim {

namespace {

// Joining two places gives a plain integer, which the second overload takes on its left, so a row
// can chain many. A row with a single place has no operator to convert it and casts instead.
constexpr std::uint32_t operator|(Offer a, Offer b) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t operator|(std::uint32_t a, Offer b) { return a | static_cast<std::uint32_t>(b); }

// The options go unused: scale, rule and notes have no effect on a text grid.
Outcome save_text(const Automaton& automaton, const std::string& path, const SaveOptions&) {
    return save_text_grid(automaton, path);
}

// Passes on the scale alone, so a rule or notes given for these formats are dropped.
Outcome save_by_image_library(const Automaton& automaton, const std::string& path,
                              const SaveOptions& options) {
    return save_image(automaton, path, options.scale);
}

Outcome save_png_picture(const Automaton& automaton, const std::string& path,
                         const SaveOptions& options) {
    return save_png(automaton, path, {.scale = options.scale, .notes = options.notes});
}

// Scale does not reach the pattern writer. The rule is a view, so the caller's string must live
// until the save returns.
Outcome save_rle_pattern(const Automaton& automaton, const std::string& path, const SaveOptions& options) {
    return save_rle(automaton, path, options.rule, options.notes);
}

// The order is the order in which lists of extensions are shown to users.
const std::array kFormats{
    FileFormat{".txt", Holds::Grid, load_text_grid, save_text, false,
               Offer::DesktopLoad | Offer::DesktopSaveAs | Offer::RunnerGrid | Offer::MpiGrid},
    FileFormat{".bmp", Holds::Picture, load_bitmap_grid, save_by_image_library, true,
               Offer::DesktopLoad | Offer::DesktopSaveAs | Offer::RunnerGrid |
                   Offer::RunnerSaveImage},
    // Written with the cells as palette entries, so a grid comes back whole: a grid, not only a
    // picture.
    FileFormat{".png", Holds::Grid, load_png_grid, save_png_picture, false,
               Offer::DesktopLoad | Offer::DesktopSaveAs | Offer::RunnerGrid |
                   Offer::RunnerSaveImage | Offer::RunnerFrames | Offer::MpiGrid |
                   Offer::MpiSaveImage},
    FileFormat{".rle", Holds::Grid, static_cast<GridLoader>(load_rle_grid), save_rle_pattern, false,
               Offer::DesktopLoad | Offer::DesktopSaveAs | Offer::RunnerGrid |
                   Offer::RunnerSaveRle | Offer::MpiGrid},
    FileFormat{".pcx", Holds::Picture, nullptr, save_by_image_library, true,
               static_cast<std::uint32_t>(Offer::RunnerSaveImage)},
    FileFormat{".tga", Holds::Picture, nullptr, save_by_image_library, true,
               static_cast<std::uint32_t>(Offer::RunnerSaveImage)},
    FileFormat{".gif", Holds::Animation, nullptr, nullptr, false,
               static_cast<std::uint32_t>(Offer::RunnerGif)},
    FileFormat{".csv", Holds::Table, nullptr, nullptr, false,
               static_cast<std::uint32_t>(Offer::RunnerStats)},
    FileFormat{".svg", Holds::Chart, nullptr, nullptr, false,
               static_cast<std::uint32_t>(Offer::RunnerPlot)},
};

// Offers are a bit set: ".pcx" holds 1 << 3 = 8, so asking for DesktopLoad (1) gives 8 & 1 = 0,
// not offered.
bool offered(const FileFormat& format, Offer where) {
    return (format.offers & static_cast<std::uint32_t>(where)) != 0;
}

// Changes ASCII letters alone, whatever the locale; other bytes pass through as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const FileFormat> file_formats() { return kFormats; }

bool has_extension(std::string_view path, std::string_view extension) {
    // Without this test the unsigned subtraction below would wrap for a short path and substr
    // would throw. For "END.PNG" the ending starts at 7 - 4 = 3.
    if (path.size() < extension.size()) return false;
    const std::string_view ending = path.substr(path.size() - extension.size());
    return std::equal(ending.begin(), ending.end(), extension.begin(), extension.end(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

bool extension_matches(std::string_view path, std::string_view extension, Offer where) {
    // L's grid files are told apart byte for byte: "grid.TXT" is none of them.
    if (where == Offer::DesktopLoad) return path.ends_with(extension);
    return has_extension(path, extension);
}

const FileFormat* format_for(std::string_view path, Offer where) {
    for (const FileFormat& format : kFormats) {
        // Both tests must hold, so a known format can still be refused here: "a.pcx" matches a
        // row, but DesktopLoad does not offer it and gets null.
        if (offered(format, where) && extension_matches(path, format.extension, where)) return &format;
    }
    return nullptr;
}

std::vector<std::string_view> extensions_offered(Offer where) {
    std::vector<std::string_view> out;
    for (const FileFormat& format : kFormats)
        if (offered(format, where)) out.push_back(format.extension);
    return out;
}

// Built from the table, so the message follows any change to a row's offers; RunnerSaveRle gives
// "the name must end in .rle".
std::string name_must_end_in(Offer where) {
    std::string text = "the name must end in";
    for (std::string_view extension : extensions_offered(where)) {
        text += ' ';
        text += extension;
    }
    return text;
}

Outcome load_grid_file(Automaton& automaton, const std::string& path, Offer where) {
    const FileFormat* format = format_for(path, where);
    // A row may be offered where its format is written but not read, as ".gif" is, so the loader
    // is tested too before the call.
    if (format == nullptr || format->load == nullptr) return Outcome::failure("File type unsupported!");
    return format->load(automaton, path);
}

Outcome save_grid_file(const Automaton& automaton, const std::string& path, Offer where,
                       const SaveOptions& options) {
    const FileFormat* format = format_for(path, where);
    if (format == nullptr) return not_saved(path, name_must_end_in(where));
    // Reached by a name the place accepts but whose row has no grid saver, such as ".csv" at
    // RunnerStats.
    if (format->save == nullptr) return not_saved(path, "no grid is saved as " + std::string(format->extension));
    return format->save(automaton, path, options);
}

}  // namespace cellsim
