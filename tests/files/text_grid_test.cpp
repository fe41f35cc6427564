/*
 * Exercises the reading and writing of text grids: a header with columns and rows, then the cell
 * values row by row. The first tests parse strings directly, whole and in pieces, against tables
 * of good and malformed texts. The fixture tests then load and save real files through an
 * automaton, and check that a successful load also resets the cells outside the declared area,
 * while a failed one changes nothing.
 */
#include "files/text_grid.hpp"
#include "tests/support/text_pieces.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cellsim {
namespace {

using Rows = std::vector<std::vector<int>>;

// Turns the parsed cells into nested rows, so that a mismatch shows in size as well as in values.
// The cast needs a row count that is not negative, which is why even a header with negative sizes
// has to yield an empty grid.
Rows rows_of(const LoadedGrid& grid) {
    Rows rows(static_cast<std::size_t>(grid.rows));
    for (std::int32_t y = 0; y < grid.rows; ++y) {
        for (std::int32_t x = 0; x < grid.columns; ++x) rows[y].push_back(grid.at(x, y));
    }
    return rows;
}

using testing::read_in_pieces;

// The two limits stand for the size of the grid being loaded into; expected holds only what
// remains after cropping to them.
struct GoodCase {
    const char* what;
    std::string text;
    std::int32_t max_columns;
    std::int32_t max_rows;
    Rows expected;
};

// Values keep their low 8 bits as a signed number: 255 becomes -1, 256 becomes 0 and 300 becomes
// 300 - 256 = 44. When columns are cropped, the surplus values of earlier rows still have to be
// there to be skipped, but the last row may stop at the last column kept: "3 2" cut to 2 columns
// is content with 5 values.
const std::vector<GoodCase> good_cases = {
    {"one row to a line", "3 2\n0 1 0\n2 2 1\n", 32, 20, {{0, 1, 0}, {2, 2, 1}}},
    {"values spread over lines", "3\n2 0\n1\n0 2 2\n\n1", 32, 20, {{0, 1, 0}, {2, 2, 1}}},
    {"every kind of white space", "2 1\r\n\t7\v8\f", 32, 20, {{7, 8}}},
    {"wider than the grid: cropped", "4 2\n1 2 3 4\n5 6 7 8\n", 2, 20, {{1, 2}, {5, 6}}},
    {"taller than the grid: the rest unread", "2 3\n1 2\n3 4\nx y", 5, 2, {{1, 2}, {3, 4}}},
    {"the last row needs no surplus values", "3 2\n1 2 3\n4 5", 2, 2, {{1, 2}, {4, 5}}},
    {"whatever follows is ignored", "1 1 5 junk", 8, 8, {{5}}},
    {"the 8-bit cut", "4 1 255 -1 256 300", 8, 8, {{-1, -1, 0, 44}}},
    {"32-bit extremes", "2 1 2147483647 -2147483648", 8, 8, {{-1, 0}}},
    {"plus signs and leading zeros", "+2 1 +3 -0004", 8, 8, {{3, -4}}},
    {"header 0 0", "0 0", 8, 8, {}},
    {"negative columns", "-3 2 1 2 3", 8, 8, {}},
    {"negative rows", "3 -2 1 2 3", 8, 8, {}},
    {"zero rows, nothing after", "5 0", 8, 8, {}},
    {"a grid without cells (no rules yet)", "2 2 1 2 3 4", 0, 0, {}},
};

TEST(TextGridParse, ReadsWhatFitsTheGrid) {
    for (const GoodCase& c : good_cases) {
        SCOPED_TRACE(c.what);
        const TextGridResult result = parse_text_grid(c.text, "g.txt", c.max_columns, c.max_rows);
        ASSERT_TRUE(result.outcome.ok) << result.outcome.message;
        EXPECT_EQ(rows_of(result.cells), c.expected);
    }
}

struct BadCase {
    std::string text;
    std::string message;
};

// The total in "5 of 6 values" counts what must be read, not what the header claims. With limits
// of 4 columns and 3 rows, the huge header needs two full rows plus 4 values: 2 * 2147483647 + 4 =
// 4294967298. Where the text ends early, the line named is that of the last token, so blank lines
// at the end do not move it. The token limit goes by length, which is why 5000 zeros are refused
// although their value is 0.
const std::vector<BadCase> bad_cases = {
    {"", "line 1: the file ends before the grid size (columns and rows)"},
    {"\n\n3", "line 3: the file ends before the grid size (columns and rows)"},
    {"3 2\n0 1 0\n2 2", "line 3: the file ends after 5 of 6 values"},
    {"3 2\n0 1 0\n\n\n", "line 2: the file ends after 3 of 6 values"},
    {"3 2\n0 x 0\n2 2 1", "line 2: \"x\" is not a whole number"},
    {"2 1\n1 2abc", "line 2: \"2abc\" is not a whole number"},
    {"2 1 1 2.5", "line 1: \"2.5\" is not a whole number"},
    {"a 1", "line 1: \"a\" is not a whole number"},
    {"2 +-5", "line 1: \"+-5\" is not a whole number"},
    {"1 1\n\x01\x02", "line 2: \"??\" is not a whole number"},
    {"2 1 1 4294967296", "line 1: 4294967296 lies beyond the range of a 32-bit number"},
    {"1 1 " + std::string(30, '7'), "line 1: 777777777777777777777777... lies beyond the range "
                                    "of a 32-bit number"},
    {"1 1 " + std::string(5000, '0'), "line 1: a token of more than 4096 characters"},
    // A header claiming billions of values: only what fits the grid is kept, nothing is
    // allocated by the claim.
    {"2147483647 2147483647 1 2 3", "line 1: the file ends after 3 of 4294967298 values"},
};

TEST(TextGridParse, MalformedTextNamesFileLineAndProblem) {
    for (const BadCase& c : bad_cases) {
        // Shortened because one of the texts is over 5000 characters long.
        SCOPED_TRACE(c.text.substr(0, 40));
        const TextGridResult result = parse_text_grid(c.text, "g.txt", 4, 3);
        EXPECT_FALSE(result.outcome.ok);
        EXPECT_EQ(result.outcome.message, "BAD GRID FILE: g.txt, " + c.message);
        // Values read before the error must not reach the caller.
        EXPECT_TRUE(result.cells.values.empty());
    }
}

// Numbers and line counts must not depend on where the file's pieces happen to end.
TEST(TextGridParse, PiecewiseReadingAgreesWithWholeText) {
    std::vector<std::string> texts;
    for (const GoodCase& c : good_cases) texts.push_back(c.text);
    for (const BadCase& c : bad_cases) texts.push_back(c.text);
    for (const std::string& text : texts) {
        // The limits stored with the good cases are not used here, so some good texts fail: with 3
        // rows allowed, the one ending in "x y" now reaches the "x". That is fine, since the
        // whole-text result is the reference, whether it succeeds or not.
        const TextGridResult whole = parse_text_grid(text, "g.txt", 4, 3);
        // Pieces of 1 split every longer token and each "\r\n"; 4097 is one more than the longest
        // token allowed.
        for (std::size_t piece : {1, 2, 3, 7, 4097}) {
            SCOPED_TRACE(text.substr(0, 40) + " in pieces of " + std::to_string(piece));
            const TextGridResult pieces = read_in_pieces(text, piece, 4, 3);
            EXPECT_EQ(pieces.outcome.ok, whole.outcome.ok);
            EXPECT_EQ(pieces.outcome.message, whole.outcome.message);
            EXPECT_EQ(rows_of(pieces.cells), rows_of(whole.cells));
        }
    }
}

TEST(TextGridParse, ReadErrorIsFileNotFound) {
    // A negative count from the source signals a read error, as opposed to the end of the data.
    auto failing = [](std::span<char>) -> std::ptrdiff_t { return -1; };
    const TextGridResult result = read_text_grid(failing, "g.txt", 4, 3);
    EXPECT_FALSE(result.outcome.ok);
    EXPECT_EQ(result.outcome.message, "FILE NOT FOUND: g.txt");
}

class TextGridFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("cellsim_text_grid_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // The part in use, 32 x 20, is smaller than the 40 x 24 cells stored, so tests can tell
        // the two apart. The default cell is 3 rather than 0, so a cleared cell differs from one
        // that was merely zeroed.
        automaton_.width = 32;
        automaton_.height = 20;
        automaton_.default_cell = 3;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A pattern no load would produce, to show that a failed load changed nothing.
    void scribble() {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                automaton_.cells.set_cell(x, y, static_cast<Cell>((x * 7 + y) % 5));
    }
    // Repeats the formula of scribble(), so the two have to change together.
    bool scribbled() const {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                if (automaton_.cells.get_cell(x, y) != (x * 7 + y) % 5) return false;
        return true;
    }

    std::filesystem::path dir_;
    Automaton automaton_{40, 24};
};

TEST_F(TextGridFile, SetsTheDeclaredCellsAndClearsTheRest) {
    scribble();
    std::string text = "5 3\n";
    // Values run along the rows, so cell (x, y) takes number y * 5 + x: cell (4, 2) is number 14
    // and holds 14 % 4 = 2. Swapped axes would show up as wrong values.
    for (int i = 0; i < 15; ++i) text += std::to_string(i % 4) + " ";
    ASSERT_TRUE(load_text_grid(automaton_, write("g.txt", text)).ok);
    // Covers all stored cells, not just the 32 x 20 in use, since the load has to clear those as
    // well.
    for (std::int32_t x = 0; x < 40; ++x) {
        for (std::int32_t y = 0; y < 24; ++y) {
            const int expected = x < 5 && y < 3 ? (y * 5 + x) % 4 : 3;
            ASSERT_EQ(automaton_.cells.get_cell(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(TextGridFile, TallFileReadsOnlyTheGridRows) {
    // The header claims 30 rows but only 20 follow. Reading a 21st row would run into "not read"
    // and fail the load.
    std::string text = "10 30\n";
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 10; ++x) text += std::to_string(y) + " ";
        text += "\n";
    }
    text += "not read";
    ASSERT_TRUE(load_text_grid(automaton_, write("g.txt", text)).ok);
    // Each row holds its own number, so the last cell of the last row read is 19, and its
    // neighbour beyond the 10 declared columns is the default.
    EXPECT_EQ(automaton_.cells.get_cell(9, 19), 19);
    EXPECT_EQ(automaton_.cells.get_cell(10, 19), 3);
    EXPECT_EQ(automaton_.cells.get_cell(9, 20), 3);  // beyond the used part, though stored
}

// An empty grid is a successful load, not an error, and so still replaces the old pattern with
// default cells.
TEST_F(TextGridFile, HeaderZeroOnlyClears) {
    scribble();
    ASSERT_TRUE(load_text_grid(automaton_, write("g.txt", "0 0")).ok);
    for (std::int32_t x = 0; x < 40; ++x)
        for (std::int32_t y = 0; y < 24; ++y) ASSERT_EQ(automaton_.cells.get_cell(x, y), 3);
}

TEST_F(TextGridFile, FailedLoadsLeaveTheGridAsItWas) {
    const std::string missing = (dir_ / "missing.txt").string();
    // Stops one value short, so the load fails only after most of the values were read: cells
    // stored while parsing would show.
    const std::string bad = write("bad.txt", "3 2\n0 1 0\n2 2");
    std::filesystem::create_directory(dir_ / "folder.txt");
    const std::string folder = (dir_ / "folder.txt").string();
    // Opening a FIFO would wait for a writer for ever: it must be refused unopened.
    const std::string fifo = (dir_ / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, "FILE NOT FOUND: " + missing},
        {folder, "NOT A REGULAR FILE: " + folder + " (a directory)"},
        {fifo, "NOT A REGULAR FILE: " + fifo + " (a FIFO)"},
        {"/dev/zero", "NOT A REGULAR FILE: /dev/zero (a character device)"},
        {bad, "BAD GRID FILE: " + bad + ", line 3: the file ends after 5 of 6 values"},
    };
    ::alarm(30);  // a load that blocks ends the test instead of hanging it
    for (const auto& [path, message] : cases) {
        // The pattern is laid afresh for each path, so that damage done by one failed load is not
        // blamed on the next.
        scribble();
        const Outcome outcome = load_text_grid(automaton_, path);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, message);
        EXPECT_TRUE(scribbled()) << path;
    }
    ::alarm(0);
}

// Only the 3 x 2 part in use is written, columns first in the header, with single spaces between
// values and none at the end of a row. The values -1 and 127 show that cells are written as signed
// numbers, not as characters.
TEST_F(TextGridFile, SavedTextLooksAsDocumented) {
    automaton_.width = 3;
    automaton_.height = 2;
    automaton_.fill(0);
    automaton_.cells.set_cell(1, 0, -1);
    automaton_.cells.set_cell(2, 1, 127);
    const std::string path = (dir_ / "out.txt").string();
    ASSERT_TRUE(save_text_grid(automaton_, path).ok);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "3 2\n0 -1 0\n0 0 127\n");
}

TEST_F(TextGridFile, SaveThenLoadGivesTheSameCells) {
    for (std::int32_t x = 0; x < 40; ++x)
        for (std::int32_t y = 0; y < 24; ++y)
            automaton_.cells.set_cell(x, y, to_cell(x * 31 + y * 17 - 200));
    const std::string path = (dir_ / "round.txt").string();
    ASSERT_TRUE(save_text_grid(automaton_, path).ok);
    Automaton loaded(40, 24);
    // The target needs the same size in use as the source, or the load would crop by other limits.
    loaded.width = 32;
    loaded.height = 20;
    ASSERT_TRUE(load_text_grid(loaded, path).ok);
    // Cells outside the 32 x 20 part are left out of the comparison because the file does not hold
    // them.
    for (std::int32_t x = 0; x < 32; ++x)
        for (std::int32_t y = 0; y < 20; ++y)
            ASSERT_EQ(loaded.cells.get_cell(x, y), automaton_.cells.get_cell(x, y));
}

TEST_F(TextGridFile, SaveFailureIsReported) {
    // The fixture makes only dir_, so the folders "no/such" are missing and the save has nowhere
    // to write.
    const std::string path = (dir_ / "no" / "such" / "dir.txt").string();
    const Outcome outcome = save_text_grid(automaton_, path);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "FILE NOT SAVED: " + path + " (No such file or directory)");
}

}  // namespace
}  // namespace cellsim
