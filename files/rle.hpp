// RLE pattern files, the run-length format of Golly and most Life programs:
//
//     #C comment lines first
//     x = 5, y = 3, rule = B3/S23
//     bo$2bo$3o!
//
// `b` (or `.`) is state 0, `o` state 1, `A`..`X` states 1..24 and `pA`..`yO` states 25..255; a
// number before a letter repeats it; `$` ends a row (a number before it ends that many); `!` ends
// the pattern, and whatever follows it is ignored. State n is cell type n (a state beyond the
// types is a cell naming none, as in a text grid; 255 is read as -1).
//
// Placement: the pattern's box (x by y) is centred in the used part, as Golly shows a pattern it
// opens; along a side where the box is larger than the used part it starts at the used part's
// edge (column 0 or row 0) and is cut at the other, so a grid saved here from a larger used part
// loads like a text grid. Cells of the box that the pattern leaves out are state 0 (type 0), as
// in every RLE reader; the used part around the box is default_cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/file_notes.hpp"
#include "files/text_grid.hpp"

namespace cellsim {

struct RleResult {
    Outcome outcome;
    LoadedGrid cells;  // the used part (max_columns x its kept rows); empty on failure
    std::string rule;  // the header's rule, as written; empty without one
};

// Reads a pattern piece by piece. Memory stays the size of the grid whatever the header claims:
// rows and columns beyond the grid are read and dropped.
class RleParser {
public:
    // The header line (and any comment line) may be this long; patterns need far less.
    static constexpr std::size_t max_header = 4096;

    // The pattern is placed in a used part of max_columns x max_rows; of it only the first
    // `kept_rows` rows are held (all of them when negative), so that a process holding a band of
    // the grid places each cell where the whole grid has it.
    RleParser(std::int32_t max_columns, std::int32_t max_rows, Cell blank,
              std::int32_t kept_rows = -1);

    // Takes the next bytes of the file; any split is fine.
    void feed(std::string_view text);
    // Once the pattern has ended (or failed), the rest of the file need not be read.
    bool done() const { return state_ == State::Done || state_ == State::Failed; }
    // The result at the end of the file; `name` is the file named in messages:
    // "BAD GRID FILE: name, line 3: unexpected character 'z'".
    RleResult finish(const std::string& name);

private:
    enum class State { BeforeHeader, Comment, Header, Body, Done, Failed };

    void take_header_byte(char c);
    void take_header(std::string_view line);
    void take_body_byte(char c);
    void place_run(std::int32_t cell_state);
    void end_rows();
    void fail(std::string problem);

    std::int32_t max_columns_;
    std::int32_t max_rows_;
    std::int32_t kept_rows_;
    Cell blank_;
    State state_ = State::BeforeHeader;
    State after_comment_ = State::BeforeHeader;
    std::int64_t line_ = 1;
    std::int64_t last_line_ = 1;  // of the last byte that is not white space
    std::int64_t offset_ = 0;     // bytes taken, for the byte order mark
    bool line_start_ = true;
    std::string header_;
    std::int64_t width_ = 0, height_ = 0;  // the pattern's box, from the header
    std::int64_t left_ = 0, top_ = 0;      // where the box starts in the grid
    std::int64_t x_ = 0, y_ = 0;           // the next cell in the box
    std::int64_t count_ = 0;               // the run count being read
    bool counted_ = false;                 // whether a run count is being read
    char prefix_ = 0;                      // 'p'..'y' of a two-letter state, else 0
    LoadedGrid cells_;
    std::string rule_;
    std::string problem_;
};

// Parses a whole pattern held in memory.
RleResult parse_rle(std::string_view text, const std::string& name, std::int32_t max_columns,
                    std::int32_t max_rows, Cell blank);

// Parses the pattern file at `path`, reading no further than its `!`; "FILE NOT FOUND: path"
// when it cannot be opened or read. `kept_rows` as for RleParser.
RleResult read_rle_file(const std::string& path, std::int32_t max_columns, std::int32_t max_rows,
                        Cell blank, std::int32_t kept_rows = -1);

// Loads a pattern into the used part; a bad file leaves the automaton as it was.
Outcome load_rle_grid(Automaton& automaton, const std::string& path);
// The same, and `rule` receives the header's rule as written (empty without one).
Outcome load_rle_grid(Automaton& automaton, const std::string& path, std::string& rule);

// The used part as a pattern: its whole box (x and y are the used part's width and height, so it
// loads back in place), trailing state-0 cells of each row and trailing empty rows left out,
// lines of at most 70 characters. `b`/`o` when the rule set has at most two types and every cell
// is 0 or 1, else `.`/`A`.. letters; a cell naming no type is written as its value's low eight
// bits (-1 as state 255). `rule`, when given, goes into the header (control characters dropped).
// `notes` come first, one "#C key: value" line each.
std::string rle_text(const Automaton& automaton, std::string_view rule = {}, FileNotes notes = {});

// Writes rle_text to `path`, replacing it whole; on failure "FILE NOT SAVED: path" and the file
// as it was.
Outcome save_rle(const Automaton& automaton, const std::string& path, std::string_view rule = {},
                 FileNotes notes = {});

}  // namespace cellsim
