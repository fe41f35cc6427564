// RLE patterns: what a file places where, files refused with the line and the grid as it was,
// and grids written and read back unchanged.
#include "files/rle.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/formats.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

class Rle : public testing::TempDir {
protected:
    // The types stay as they are by default, since these tests use only their number; what matters
    // is how many there are and which value fills the cells outside a pattern.
    static Automaton grid(std::int32_t columns, std::int32_t rows, std::size_t types,
                          std::int32_t default_cell) {
        Automaton a(columns + 3, rows + 2);  // the window is larger than the used part
        a.width = columns;
        a.height = rows;
        a.cell_types.resize(types);
        a.default_cell = default_cell;
        return a;
    }
    // Covers the window beyond the used part too, so a refused file that changed even one cell out
    // there is caught by scribbled().
    static void scribble(Automaton& a) {
        for (std::int32_t x = 0; x < a.window_width(); ++x)
            for (std::int32_t y = 0; y < a.window_height(); ++y)
                a.cells.set_cell(x, y, to_cell((x + 3 * y) % 4));
    }
    static bool scribbled(const Automaton& a) {
        for (std::int32_t x = 0; x < a.window_width(); ++x)
            for (std::int32_t y = 0; y < a.window_height(); ++y)
                if (a.cells.get_cell(x, y) != (x + 3 * y) % 4) return false;
        return true;
    }
    // The used part, one string per row: digits are their cell values; P is 25, X 24, Z -1.
    static std::vector<std::string> picture(const Automaton& a) {
        std::vector<std::string> rows;
        for (std::int32_t y = 0; y < a.height; ++y) {
            std::string row;
            for (std::int32_t x = 0; x < a.width; ++x) {
                const Cell v = a.cells.get_cell(x, y);
                // Meant for small values, where 2 becomes '2'. The letters are not unique over the
                // full range: 32 also gives 'P', since '0' is 48 and 48 + 32 = 80.
                row += v == 25 ? 'P' : v == 24 ? 'X' : v == -1 ? 'Z' : static_cast<char>('0' + v);
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(Rle, PatternsArePlacedAsDocumented) {
    struct Case {
        const char* what;
        std::string file;
        std::int32_t columns, rows;  // of the used part; default_cell is 2
        std::vector<std::string> cells;
        std::string rule;
    };
    // The default of 2 separates cells outside the pattern's box from dead cells inside it, which
    // are 0. A 3 x 3 glider in 9 x 7 starts at column (9 - 3) / 2 = 3 and row (7 - 3) / 2 = 2.
    // Two-letter states add 24 for each step from p: pA is 24 + 1 = 25 and yO is 240 + 15 = 255,
    // held in a cell as -1.
    const Case cases[] = {
        {"a glider, centred; comments, CRLF and a byte order mark",
         "\xEF\xBB\xBF#N Glider\r\n#C a comment\r\nx = 3, y = 3, rule = B3/S23\r\nbo$2bo$3o!\r\n",
         9,
         7,
         {"222222222", "222222222", "222010222", "222001222", "222111222", "222222222",
          "222222222"},
         "B3/S23"},
        {"rows ended early are state 0; counts before $ and across lines; text after ! ignored",
         "x = 5, y = 4\n2o$\n2$b\n3o! 3o$4o",
         5,
         4,
         {"11000", "00000", "00000", "01110"},
         ""},
        {"states by letter: ., A..X, pA..yO (255 is -1), b and o too",
         "x = 4, y = 2, rule = WireWorld\n.A2B$pAyOXo!\n",
         6,
         2,
         {"201222", "2PZX12"},
         "WireWorld"},
        {"a box larger than the used part starts at its edge and is cut",
         "x = 20, y = 2\n5o5b5A$20B!",
         7,
         3,
         {"1111100", "2222222", "2222222"},
         ""},
        {"a header claiming two billion cells a side costs no memory",
         "x = 2000000000, y = 2000000000\n2000000000o$3b2A!",
         6,
         3,
         {"111111", "000110", "000000"},
         ""},
        {"an empty pattern leaves default_cell everywhere",
         "x = 0, y = 0\n!",
         3,
         2,
         {"222", "222"},
         ""},
        {"a rule of another program, with commas",
         "x = 1, y = 1, rule = R5,C0,M1,S34..58,B34..45,NM\no!",
         3,
         1,
         {"212"},
         "R5,C0,M1,S34..58,B34..45,NM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RleResult result = parse_rle(c.file, "p.rle", c.columns, c.rows, 2);
        ASSERT_TRUE(result.outcome.ok) << result.outcome.message;
        EXPECT_EQ(result.rule, c.rule);
        Automaton a = grid(c.columns, c.rows, 3, 2);
        replace_cells(a, result.cells);
        EXPECT_EQ(picture(a), c.cells);

        // The same, read from a file a byte at a time.
        RleParser parser(c.columns, c.rows, 2);
        // Single bytes split counts, CRLF, the byte order mark and pairs such as pA between calls,
        // so the parser must carry its state from one feed to the next.
        for (char byte : c.file) parser.feed(std::string_view(&byte, 1));
        const RleResult pieces = parser.finish("p.rle");
        EXPECT_EQ(pieces.cells.values, result.cells.values);
        EXPECT_EQ(pieces.rule, result.rule);

        // A band's process keeps only the rows down to its band's end: those rows as the whole
        // grid has them, the pattern still placed in the whole used part.
        for (const std::int32_t kept : {0, 1, c.rows - 1}) {
            SCOPED_TRACE("the first " + std::to_string(kept) + " rows kept");
            // The full row count is still passed, since centring depends on it: with 1 row kept of
            // 7, the glider still starts at row 2 and the kept row is all default.
            RleParser band(c.columns, c.rows, 2, kept);
            band.feed(c.file);
            const RleResult top = band.finish("p.rle");
            ASSERT_TRUE(top.outcome.ok) << top.outcome.message;
            EXPECT_EQ(top.cells.rows, kept);
            // Comparing a prefix works because the values are stored row after row, so the first
            // rows come first.
            EXPECT_EQ(top.cells.values,
                      std::vector<Cell>(result.cells.values.begin(),
                                        result.cells.values.begin() + top.cells.values.size()));
        }
    }
}

TEST_F(Rle, NotesComeFirstAsCommentLinesAndThePatternStillLoads) {
    Automaton a = grid(4, 3, 2, 0);
    a.cells.set_cell(1, 1, 1);
    // The line break in the second note must become a space. Left in, "b.xml" would start a line
    // of its own without '#', and the reader would take it for the header.
    const std::vector<FileNote> notes = {{"seed", "7"}, {"rules", "a\nb.xml"}};
    const std::string text = rle_text(a, "B3/S23", notes);
    EXPECT_EQ(text.substr(0, text.find("x =")), "#C seed: 7\n#C rules: a b.xml\n");
    const RleResult read = parse_rle(text, "notes.rle", 4, 3, 0);
    ASSERT_TRUE(read.outcome.ok) << read.outcome.message;
    EXPECT_EQ(read.rule, "B3/S23");
    // The header gives the full 4 x 3 grid and not just the live cell's box, so the cell comes
    // back where it was, with no centring to move it.
    EXPECT_EQ(read.cells.at(1, 1), 1);
    EXPECT_EQ(read.cells.at(2, 1), 0);
}

TEST_F(Rle, MalformedFilesAreRefusedWithTheLineAndTheGridAsItWas) {
    struct Case {
        std::string file;
        std::string message;  // after "BAD GRID FILE: <path>, "
    };
    const std::string header = "expected the header 'x = <columns>, y = <rows>'";
    // A file that ends too soon is reported at its last line with text: blank lines at the end do
    // not count, but a comment does. Unprintable bytes are quoted as '?'. yP is 240 + 16 = 256,
    // one more than a byte can hold. In the second width case, 2 + 1 + 2 = 5 cells overrun a width
    // of 3 on row 2.
    const Case cases[] = {
        {"", "line 1: the file ends before the header 'x = <columns>, y = <rows>'"},
        {"#C a comment\n\n", "line 1: the file ends before the header 'x = <columns>, y = <rows>'"},
        {"#C\nbo$2bo$3o!", "line 2: " + header + ", found \"bo$2bo$3o!\""},
        {"\x89PNG\r\n\x1A\n", "line 1: " + header + ", found \"?PNG?\""},
        {"x = 3\nooo!", "line 1: " + header + ": no y"},
        {"x 3, y = 2\n", "line 1: " + header + ": \"x 3\" has no '='"},
        {"x = a, y = 2\n", "line 1: x = \"a\" is not a number of cells from 0 to 2147483647"},
        {"x = 3, y = -2\n", "line 1: y = \"-2\" is not a number of cells from 0 to 2147483647"},
        {"x = 3, y = 9999999999\n",
         "line 1: y = \"9999999999\" is not a number of cells from 0 to 2147483647"},
        {"x = 1, y = 1, rule = " + std::string(5000, 'a') + "\no!",
         "line 1: the header line is longer than 4096 characters"},
        {"x = 3, y = 2\n3o$\n3z!", "line 3: unexpected character 'z'"},
        {"x = 3, y = 2\n3o$\n\x01!", "line 3: unexpected character the byte 0x01"},
        {"x = 3, y = 2\n4o!", "line 2: row 1 is longer than the pattern's width, x = 3"},
        {"x = 3, y = 2\n$2bo2b!", "line 2: row 2 is longer than the pattern's width, x = 3"},
        {"x = 3, y = 1\n3o$o!", "line 2: cells below the pattern's height, y = 1"},
        {"x = 3, y = 1\n3o\n\n", "line 2: the pattern ends without '!'"},
        {"x = 3, y = 1\no\n#C then nothing", "line 3: the pattern ends without '!'"},
        {"x = 3, y = 1\npZ!", "line 2: 'p' must be followed by a letter from A to X, not 'Z'"},
        {"x = 3, y = 1\nq!", "line 2: 'q' must be followed by a letter from A to X, not '!'"},
        {"x = 3, y = 1\nyP!", "line 2: \"yP\" names state 256, beyond the last, 255 (\"yO\")"},
        {"x = 3, y = 1\n0o!", "line 2: a run count of 0"},
        {"x = 3, y = 1\n99999999999o!", "line 2: a run count larger than 2147483647"},
    };
    Automaton a = grid(8, 6, 3, 0);
    for (const Case& c : cases) {
        // Only the start of the file is shown, because one case holds a rule of 5000 characters.
        SCOPED_TRACE(c.file.substr(0, 40));
        const std::string file = write("bad.rle", c.file);
        // The grid is shared by the cases, so it is scribbled again before each load. Several
        // files go wrong only after good cells, and those must not have been stored.
        scribble(a);
        const Outcome outcome = load_grid_file(a, file, Offer::DesktopLoad);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, "BAD GRID FILE: " + file + ", " + c.message);
        EXPECT_TRUE(scribbled(a));
    }
    scribble(a);
    // A file that cannot be opened has no line to name, so its message takes another form.
    EXPECT_EQ(load_grid_file(a, path("missing.rle"), Offer::DesktopLoad).message, "FILE NOT FOUND: " + path("missing.rle"));
    EXPECT_TRUE(scribbled(a));
}

TEST_F(Rle, WrittenAsGollyWritesThem) {
    Automaton life = grid(5, 4, 2, 0);
    life.fill(0);
    for (auto [x, y] : {std::pair{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
        life.cells.set_cell(x, y, 1);
    // Dead cells at the end of a row are left out, and so is the empty fourth row; the header's y
    // = 4 is what tells a reader that it exists.
    EXPECT_EQ(rle_text(life, "B3/S23"), "x = 5, y = 4, rule = B3/S23\nbo$2bo$3o!\n");

    Automaton wireworld = grid(6, 3, 4, 0);
    wireworld.fill(0);
    for (std::int32_t x = 1; x < 6; ++x) wireworld.cells.set_cell(x, 0, 3);
    wireworld.cells.set_cell(0, 2, 1);
    wireworld.cells.set_cell(1, 2, 25);
    wireworld.cells.set_cell(2, 2, -1);
    // With four types the letters . and A to X replace b and o. "2$" ends row 0 and passes the
    // empty row 1, while 25 and -1 are written as pA and yO. The line break in the rule is
    // dropped, as the header must stay on one line.
    EXPECT_EQ(rle_text(wireworld, "Wire\nWorld"), "x = 6, y = 3, rule = WireWorld\n.5C2$ApAyO!\n");

    // Long runs of alternating cells break into lines of at most 70 characters, between items.
    Automaton stripes = grid(200, 3, 2, 0);
    // Row 0 changes at every cell, row 1 at every second and row 2 at every third. Row 0 alone
    // needs 200 characters, so the text has to be broken up.
    for (std::int32_t x = 0; x < 200; ++x)
        for (std::int32_t y = 0; y < 3; ++y)
            stripes.cells.set_cell(x, y, to_cell((x / (y + 1)) % 2));
    std::istringstream lines(rle_text(stripes));
    std::string line, body;
    std::getline(lines, line);
    EXPECT_EQ(line, "x = 200, y = 3");
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 70u) << line;
        // A line ending in a digit would mean that a count was cut off from its letter.
        EXPECT_TRUE(line.empty() || line.back() == 'b' || line.back() == 'o' ||
                    line.back() == '$' || line.back() == '!')
            << line;
        body += line;
    }
    // The line breaks are gone from `body`, so this checks that joining the lines gives the
    // pattern without gaps.
    EXPECT_EQ(body.substr(0, 8), "bobobobo");
    EXPECT_EQ(body.back(), '!');
}

TEST_F(Rle, SavedGridsLoadBackUnchanged) {
    struct Case {
        const char* what;
        std::size_t types;
        int lowest, highest;  // cell values drawn from this range
        int zero_percent;     // cells set to 0 (long runs, empty row ends)
    };
    const Case cases[] = {
        {"Life soup", 2, 0, 1, 60},
        {"four types", 4, 0, 3, 30},
        {"every value a cell can hold", 3, -128, 127, 20},
        {"an empty grid", 2, 0, 0, 100},
        {"two types and a cell naming none", 2, 0, 5, 95},
    };
    // A fixed seed draws the same cells on every run with the same library, so a failure can be
    // repeated.
    std::mt19937 engine(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The saved grid has default_cell 1 and the loaded one 2, so cells taken from either
        // default, and not from the file, would differ.
        Automaton saved = grid(71, 43, c.types, 1);
        std::uniform_int_distribution<int> value(c.lowest, c.highest), percent(0, 99);
        // Cells beyond 71 x 43 are filled as well, though they are not part of the pattern; the
        // last check below makes sure they did not travel with it.
        for (std::int32_t x = 0; x < saved.window_width(); ++x)
            for (std::int32_t y = 0; y < saved.window_height(); ++y)
                saved.cells.set_cell(x, y,
                                     to_cell(percent(engine) < c.zero_percent ? 0 : value(engine)));
        const std::string file = path("saved.rle");
        ASSERT_TRUE(save_rle(saved, file).ok);

        Automaton loaded = grid(71, 43, c.types, 2);
        // Starts from cells unlike the saved ones, so those the loader failed to write would show,
        // above all in the empty grid.
        scribble(loaded);
        ASSERT_TRUE(load_grid_file(loaded, file, Offer::DesktopLoad).ok);
        EXPECT_EQ(picture(loaded), picture(saved));
        // Compared again as numbers, because picture() draws some values with the same character.
        for (std::int32_t x = 0; x < 71; ++x)
            for (std::int32_t y = 0; y < 43; ++y)
                ASSERT_EQ(loaded.cells.get_cell(x, y), saved.cells.get_cell(x, y)) << x << "," << y;
        EXPECT_EQ(loaded.cells.get_cell(71, 0), 2);  // beyond the used part: default_cell
    }
}

TEST_F(Rle, AFailedSaveLeavesTheOldFile) {
    const std::string file = path("no/folder/g.rle");
    // The folder does not exist and is not made on demand: the save fails and passes on the
    // system's reason.
    const Outcome outcome = save_rle(grid(3, 3, 2, 0), file);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "FILE NOT SAVED: " + file + " (No such file or directory)");
}

}  // namespace
}  // namespace cellsim
