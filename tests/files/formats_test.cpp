// The table of formats: what each place offers, how a name finds its row, and that the row's
// loader and saver are the format's.
#include "files/formats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

using Extensions = std::vector<std::string_view>;

// Checks the table of formats on two levels. The first tests compare its lookups with a
// hand-written list of what each place should offer: exact extensions, letter case, and names that
// must find nothing. The later ones push a small grid through save_grid_file and load_grid_file,
// which take the same place argument as format_for, and look at the cells, the first bytes written
// and the refusal messages. A place added to the list is covered by both lookup tests without
// further code.
struct Place {
    Offer where;
    const char* name;
    Extensions extensions;  // as the README and --help promise them
};

const std::vector<Place>& places() {
    // Built on the first call and shared by the tests. The order within each row counts, since the
    // extensions are compared as whole vectors.
    static const std::vector<Place> all = {
        {Offer::DesktopLoad, "L", {".txt", ".bmp", ".png", ".rle"}},
        {Offer::DesktopSaveAs, "Ctrl+S", {".txt", ".bmp", ".png", ".rle"}},
        {Offer::RunnerGrid, "--grid", {".txt", ".bmp", ".png", ".rle"}},
        {Offer::RunnerSaveImage, "--save-image", {".bmp", ".png", ".pcx", ".tga"}},
        {Offer::RunnerFrames, "--frames", {".png"}},
        {Offer::RunnerSaveRle, "--save-rle", {".rle"}},
        {Offer::RunnerStats, "--stats", {".csv"}},
        {Offer::RunnerPlot, "--plot", {".svg"}},
        {Offer::RunnerGif, "--gif", {".gif"}},
        {Offer::MpiGrid, "cellsim-run-mpi --grid", {".txt", ".png", ".rle"}},
        {Offer::MpiSaveImage, "cellsim-run-mpi --save-image", {".png"}},
    };
    return all;
}

std::string upper(std::string_view text) {
    std::string out(text);
    // Only a to z change, so the dot of an extension stays as it is and no locale plays a part.
    for (char& c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// ".pNg": every other letter raised.
std::string mixed(std::string_view text) {
    std::string out(text);
    // Index 0 is the dot, so in ".txt" only the x at index 2 changes, giving ".tXt". A lookup that
    // accepted only all-small or all-capital endings would fail on it.
    for (std::size_t i = 0; i < out.size(); i += 2) out[i] = upper(out.substr(i, 1))[0];
    return out;
}

TEST(FormatTable, EachPlaceOffersItsOwnExtensions) {
    for (const Place& place : places()) {
        EXPECT_EQ(extensions_offered(place.where), place.extensions) << place.name;
    }
    // The message lists the extensions in the same order as the row above, so reordering the table
    // changes text that users see.
    EXPECT_EQ(name_must_end_in(Offer::RunnerSaveImage), "the name must end in .bmp .png .pcx .tga");
}

TEST(FormatTable, ANameFindsItsRowInAnyLetterCaseExceptAtL) {
    for (const Place& place : places()) {
        for (std::string_view extension : place.extensions) {
            SCOPED_TRACE(std::string(place.name) + " " + std::string(extension));
            // The folder has a dot of its own: a lookup that cut at the first dot would see
            // ".x/end.txt" and find nothing.
            const std::string lower_name = "dir.x/end" + std::string(extension);
            // Fatal, because the next line reads through the pointer.
            ASSERT_NE(format_for(lower_name, place.where), nullptr);
            EXPECT_EQ(format_for(lower_name, place.where)->extension, extension);
            // L has always told its files apart byte for byte.
            const bool any_case = place.where != Offer::DesktopLoad;
            for (const std::string& name : {"END" + upper(extension), "End" + mixed(extension)}) {
                const FileFormat* found = format_for(name, place.where);
                if (any_case) {
                    ASSERT_NE(found, nullptr) << name;
                    EXPECT_EQ(found->extension, extension) << name;
                } else {
                    EXPECT_EQ(found, nullptr) << name;
                }
            }
            // The extension alone is a name; an extension followed by more is none.
            EXPECT_NE(format_for(extension, place.where), nullptr);
            // For ".png" these are ".png.gz", ".png " with a trailing space, "png" without its
            // dot, and the empty name. The match must be at the very end and include the dot.
            for (const std::string& name : {std::string(extension) + ".gz", std::string(extension) + " ",
                                            std::string(extension.substr(1)), std::string()}) {
                EXPECT_EQ(format_for(name, place.where), nullptr) << "'" << name << "'";
            }
        }
        // What one place offers another's name does not reach.
        for (const FileFormat& format : file_formats()) {
            // Extensions the place does offer are skipped here; the loop above has already looked
            // them up.
            const bool offered = std::find(place.extensions.begin(), place.extensions.end(),
                                           format.extension) != place.extensions.end();
            if (!offered) {
                EXPECT_EQ(format_for("g" + std::string(format.extension), place.where), nullptr)
                    << place.name << " " << format.extension;
            }
        }
    }
}

class FormatFiles : public testing::TempDir {
protected:
    // Hides the base class's SetUp, so it has to call it, or path() would have no folder made
    // ready. If Allegro fails to start, the fatal assertion leaves SetUp and googletest does not
    // run the test body.
    void SetUp() override {
        ASSERT_TRUE(init_headless_allegro().ok);
        TempDir::SetUp();
    }

    // Types 1 and 2 share a colour: a format that holds a grid keeps them apart, a picture
    // cannot.
    static Automaton grid() {
        // The window is 12 x 9 but only 11 x 7 of it is in use, so mixing up the two sizes shows.
        Automaton a(12, 9);
        a.width = 11;
        a.height = 7;
        a.cell_types = {CellType{0, 0, 0, {}}, CellType{255, 255, 255, {}}, CellType{255, 255, 255, {}}};
        // All three types occur: in column 1, rows 0, 1 and 2 hold 1, 2 and 0. Column 0 is all 0,
        // which makes the 7 that tests put at (0, 0) stand out.
        for (std::int32_t x = 0; x < a.width; ++x)
            for (std::int32_t y = 0; y < a.height; ++y) a.cells.set_cell(x, y, to_cell((x * y + x) % 3));
        return a;
    }

    // The cells as a picture shows them: 2 drawn as 1.
    static Automaton as_drawn(Automaton a) {
        for (std::int32_t x = 0; x < a.width; ++x)
            for (std::int32_t y = 0; y < a.height; ++y)
                if (a.cells.get_cell(x, y) == 2) a.cells.set_cell(x, y, 1);
        return a;
    }

    // Looks only at the used part of a and assumes b is at least as large; a difference in size is
    // not reported.
    static bool same_cells(const Automaton& a, const Automaton& b) {
        for (std::int32_t x = 0; x < a.width; ++x)
            for (std::int32_t y = 0; y < a.height; ++y)
                if (a.cells.get_cell(x, y) != b.cells.get_cell(x, y)) return false;
        return true;
    }
};

TEST_F(FormatFiles, ASavedGridLoadsBackThroughTheTableInAnyCaseButAtL) {
    const Automaton saved = grid();
    for (std::string_view extension : extensions_offered(Offer::DesktopSaveAs)) {
        for (const std::string& name : {"g" + std::string(extension), "G" + upper(extension)}) {
            SCOPED_TRACE(name);
            const std::string file = path(name);
            ASSERT_TRUE(save_grid_file(saved, file, Offer::DesktopSaveAs).ok);
            Automaton loaded = grid();
            // The target starts out equal to the saved grid, so a load that did nothing would pass
            // unnoticed. The 7, which names no type, has to be overwritten.
            loaded.cells.set_cell(0, 0, 7);
            const Outcome runner = load_grid_file(loaded, file, Offer::RunnerGrid);
            ASSERT_TRUE(runner.ok) << runner.message;
            // Formats marked as holding a grid must return 2 as 2; for the others the expected
            // grid has each 2 turned into 1, the first type of that colour.
            const bool whole = format_for(name, Offer::RunnerGrid)->holds == Holds::Grid;
            EXPECT_TRUE(same_cells(whole ? saved : as_drawn(saved), loaded));

            // The mark goes back in, since the load before has replaced it. A refusal must leave
            // it there, and the last check below relies on that.
            loaded.cells.set_cell(0, 0, 7);
            const Outcome at_l = load_grid_file(loaded, file, Offer::DesktopLoad);
            if (name[0] == 'g') {
                EXPECT_TRUE(at_l.ok) << at_l.message;
            } else {
                EXPECT_EQ(at_l.message, "File type unsupported!");
                EXPECT_EQ(loaded.cells.get_cell(0, 0), 7) << "a refused load changed the grid";
            }
        }
    }
}

TEST_F(FormatFiles, APictureIsWrittenInTheFormatItsNameGivesInAnyCase) {
    const Automaton a = grid();
    struct Case {
        const char* name;
        // A std::string rather than a pointer, because the last case begins with a zero byte.
        // Given its length of 3 it keeps all three bytes, where a plain literal would end up empty
        // and match any file.
        std::string head;  // the format's first bytes
    };
    const Case cases[] = {
        {"p.BMP", "BM"},
        {"p.Png", "\x89PNG"},
        {"p.PCX", "\x0a\x05"},  // the PCX mark, version 5
        {"p.tGa", std::string("\0\1\1", 3)},  // no id, a colour map, colour-mapped image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome saved = save_grid_file(a, path(c.name), Offer::RunnerSaveImage, {.scale = 2});
        ASSERT_TRUE(saved.ok) << saved.message;
        EXPECT_EQ(read(path(c.name)).substr(0, c.head.size()), c.head);
    }
}

TEST_F(FormatFiles, ANameThePlaceDoesNotTakeIsRefusedAndNothingChanges) {
    Automaton a = grid();
    // One extension offered elsewhere but not for this place, one that no place in the list
    // offers, one with the right ending in the middle, and one with no ending.
    for (const char* name : {"g.gif", "g.jpg", "g.txt.gz", "g"}) {
        SCOPED_TRACE(name);
        a.cells.set_cell(0, 0, 7);
        // The file is really written first, so the refusal comes from its name and not from a
        // missing file.
        EXPECT_EQ(load_grid_file(a, write(name, "3 1\n1 1 1\n"), Offer::RunnerGrid).message,
                  "File type unsupported!");
        EXPECT_EQ(a.cells.get_cell(0, 0), 7);
    }
    const std::string file = path("g.csv");
    EXPECT_EQ(save_grid_file(a, file, Offer::RunnerSaveImage).message,
              "FILE NOT SAVED: " + file + " (the name must end in .bmp .png .pcx .tga)");
    EXPECT_FALSE(std::filesystem::exists(file));
    // A table, not a grid: the table's own writer writes it.
    EXPECT_EQ(save_grid_file(a, file, Offer::RunnerStats).message,
              "FILE NOT SAVED: " + file + " (no grid is saved as .csv)");
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace cellsim
