/*
 * Turns text grids into cells and cells back into text. Bytes arrive in pieces in one buffer, and
 * a parser takes whole tokens from it: the column count, the row count, then the values, until it
 * has enough or meets the first problem. The automaton is filled only from a finished, successful
 * result, so a parse error surfaces before a cell changes. Saving walks the used part row by row
 * and hands the text in blocks to a file replacement.
 */
#include "files/text_grid.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "files/whole_file.hpp"
#include "io/atomic_file.hpp"
#include "io/input_file.hpp"

namespace cellsim {

namespace {

// The white space of C's isspace in the "C" locale: blank, \t, \n, \v, \f, \r.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

enum class NumberError { None, NotNumber, OutOfRange };

// `value` has a meaning only while `error` is None.
struct ParsedNumber {
    std::int32_t value = 0;
    NumberError error = NumberError::None;
};

ParsedNumber parse_int32(std::string_view token) {
    // from_chars takes no plus sign; "+-5" must stay malformed.
    if (token.size() > 1 && token[0] == '+' && token[1] >= '0' && token[1] <= '9') {
        token.remove_prefix(1);
    }
    ParsedNumber number;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, number.value);
    // Leftover characters are checked before the range: "99999999999x" is not a number, while
    // "99999999999" is consumed to its end and counts as out of range.
    if (ec == std::errc::invalid_argument || ptr != end) {
        number.error = NumberError::NotNumber;
    } else if (ec == std::errc::result_out_of_range) {
        number.error = NumberError::OutOfRange;
    }
    return number;
}

// A token as a message can show it: short, one line, printable.
std::string shown(std::string_view token) {
    constexpr std::size_t limit = 24;
    std::string text;
    for (char c : token.substr(0, limit)) {
        text += (c >= ' ' && c <= '~') ? c : '?';
    }
    if (token.size() > limit) text += "...";
    return text;
}

std::string not_found(const std::string& path) { return "FILE NOT FOUND: " + path; }

}  // namespace

TextGridParser::TextGridParser(std::int32_t max_columns, std::int32_t max_rows)
    : max_columns_(max_columns), max_rows_(max_rows) {}

// Position, line and state live in members between calls, so the input may be cut at any byte.
// Reading stops as soon as the parser is done, even with text left.
std::size_t TextGridParser::feed(std::string_view text, bool last) {
    std::size_t pos = 0;
    while (!done()) {
        while (pos < text.size() && is_space(text[pos])) {
            if (text[pos] == '\n') ++line_;
            ++pos;
        }
        if (pos == text.size()) break;
        last_token_line_ = line_;
        // Most tokens are plain numbers followed by white space: read them in one pass.
        std::int32_t value = 0;
        const char* const text_end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data() + pos, text_end, value);
        // A number touching the end of the text is left to the code below, since "12" may be the
        // start of "1234". So are plus signs, stray characters and values out of range, which need
        // the checks and messages of take_token.
        if (ec == std::errc{} && ptr != text_end && is_space(*ptr)) {
            take_number(value);
            pos = static_cast<std::size_t>(ptr - text.data());
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_space(text[end])) ++end;
        if (end == text.size() && !last) {
            // The token may go on in the next piece; keep it unless it is already too long.
            if (end - pos > max_token) take_token(text.substr(pos));
            // `pos` still stands at the token's first byte, so the caller gets the token back
            // whole and the next call reads it again from its start.
            break;
        }
        take_token(text.substr(pos, end - pos));
        pos = end;
    }
    if (last && !done()) fail_at_end();
    return pos;
}

void TextGridParser::take_token(std::string_view token) {
    if (token.size() > max_token) {
        fail("a token of more than " + std::to_string(max_token) + " characters");
        return;
    }
    const ParsedNumber number = parse_int32(token);
    switch (number.error) {
        case NumberError::NotNumber:
            fail("\"" + shown(token) + "\" is not a whole number");
            return;
        case NumberError::OutOfRange:
            fail(shown(token) + " lies beyond the range of a 32-bit number");
            return;
        case NumberError::None:
            take_number(number.value);
            return;
    }
}

// feed takes no token once the parser is done, so a state other than Values is Columns or Rows
// here.
void TextGridParser::take_number(std::int32_t value) {
    if (state_ == State::Values) {
        take_value(value);
    } else {
        take_header(value);
    }
}

void TextGridParser::take_header(std::int32_t value) {
    if (state_ == State::Columns) {
        file_columns_ = value;
        state_ = State::Rows;
        return;
    }
    // A size of zero or less, in the file or the grid, is a success with an empty LoadedGrid. Its
    // file size stays 0 x 0, so cut_warning has nothing to report.
    if (file_columns_ <= 0 || value <= 0 || max_columns_ <= 0 || max_rows_ <= 0) {
        state_ = State::Done;  // nothing to read: the grid is only cleared
        return;
    }
    const std::int32_t columns = std::min(file_columns_, max_columns_);
    const std::int32_t rows = std::min(value, max_rows_);
    // Memory is taken for the cut size, not for the one the header claims. The file's own size is
    // set afterwards, because this assignment replaces the whole object.
    cells_ = LoadedGrid(columns, rows);
    cells_.file_columns = file_columns_;
    cells_.file_rows = value;
    // Columns beyond the grid are read and dropped; rows beyond it are never read.
    values_needed_ = std::int64_t{rows - 1} * file_columns_ + columns;
    // A 50 x 30 file read for a 32 x 20 grid needs 19 * 50 + 32 = 982 values: 19 full file rows
    // and the kept part of the twentieth. What follows them is not looked at.
    state_ = State::Values;
}

void TextGridParser::take_value(std::int32_t value) {
    // `y_` needs no check: the count of needed values ends in the last kept row, so parsing is
    // done before a value could land below it.
    if (x_ < cells_.columns) cells_.at(static_cast<std::int32_t>(x_), y_) = to_cell(value);
    if (++x_ == file_columns_) {
        x_ = 0;
        ++y_;
    }
    if (++values_read_ == values_needed_) state_ = State::Done;
}

void TextGridParser::fail(std::string problem) {
    problem_ = std::move(problem);
    // The line of the last token, not of the last byte, so blank lines at the end of a short file
    // don't shift the number users see.
    problem_line_ = last_token_line_;
    state_ = State::Failed;
}

void TextGridParser::fail_at_end() {
    if (state_ == State::Values) {
        fail("the file ends after " + std::to_string(values_read_) + " of " +
             std::to_string(values_needed_) + " values");
    } else {
        fail("the file ends before the grid size (columns and rows)");
    }
}

// Moves the cells out, so it is to be called once. A parser still waiting for input is treated as
// having met the end of the file.
TextGridResult TextGridParser::take_result(const std::string& name) {
    if (!done()) fail_at_end();
    if (state_ == State::Failed) {
        return {Outcome::failure("BAD GRID FILE: " + name + ", line " +
                                 std::to_string(problem_line_) + ": " + problem_),
                LoadedGrid{}};
    }
    return {Outcome::success(), std::move(cells_)};
}

TextGridResult parse_text_grid(std::string_view text, const std::string& name,
                               std::int32_t max_columns, std::int32_t max_rows) {
    TextGridParser parser(max_columns, max_rows);
    // With `last` set, the single call always leaves the parser done: a token at the end is
    // complete, and missing values are a failure.
    parser.feed(text, true);
    return parser.take_result(name);
}

TextGridResult read_text_grid(const ReadBytes& read, const std::string& name,
                              std::int32_t max_columns, std::int32_t max_rows) {
    // Larger than the longest token, so a token always finds room to be completed.
    std::vector<char> buffer(64 * 1024);
    static_assert(TextGridParser::max_token < 64 * 1024);
    std::size_t filled = 0;
    TextGridParser parser(max_columns, max_rows);
    while (!parser.done()) {
        // The buffer's first `filled` bytes are those not yet consumed. After a feed they are at
        // most one unfinished token of max_token bytes, as a longer one ends the loop, so `read`
        // never gets an empty span and 0 can only mean the end.
        const std::ptrdiff_t count = read(std::span<char>(buffer).subspan(filled));
        if (count < 0) return {Outcome::failure(not_found(name)), LoadedGrid{}};
        filled += static_cast<std::size_t>(count);
        const bool last = count == 0;
        const std::size_t used = parser.feed(std::string_view(buffer.data(), filled), last);
        if (last) break;
        // Brings the unfinished token to the front so that the next bytes join it: "12" kept here
        // and "34 " read next give 1234. The two ranges may overlap, hence memmove.
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
    }
    return parser.take_result(name);
}

TextGridResult read_text_grid_file(const std::string& path, std::int32_t max_columns,
                                   std::int32_t max_rows) {
    InputFile file = InputFile::open(path);
    // Asked before the general test, so that a FIFO or a device gets its own message instead of
    // "FILE NOT FOUND".
    if (file.error() == InputError::NotRegular) {
        return {Outcome::failure(not_regular_file_message(path, file.kind())), LoadedGrid{}};
    }
    if (!file) return {Outcome::failure(not_found(path)), LoadedGrid{}};
    auto read = [&file](std::span<char> buffer) { return file.read(buffer); };
    return read_text_grid(read, path, max_columns, max_rows);
}

std::int32_t loadable_columns(const Automaton& automaton) {
    // A negative used size becomes 0, which makes the parser stop after the header with an empty
    // grid.
    return std::max(0, std::min(automaton.width, automaton.cells.columns()));
}

std::int32_t loadable_rows(const Automaton& automaton) {
    return std::max(0, std::min(automaton.height, automaton.cells.rows()));
}

std::string cut_warning(const std::string& path, const LoadedGrid& cells) {
    if (cells.file_columns <= cells.columns && cells.file_rows <= cells.rows) return {};
    // The grid may be wider than the file is and the file taller than the grid, or both ways.
    const std::int64_t kept_columns = std::min<std::int64_t>(cells.file_columns, cells.columns);
    const std::int64_t kept_rows = std::min<std::int64_t>(cells.file_rows, cells.rows);
    return "GRID CUT: " + path + ": " + std::to_string(cells.file_columns) + " x " +
           std::to_string(cells.file_rows) + " cells, of which the grid keeps " +
           std::to_string(kept_columns) + " x " + std::to_string(kept_rows);
}

void replace_cells(Automaton& automaton, const LoadedGrid& loaded) {
    // Cells the file doesn't reach keep this default; the loop below overwrites the rest.
    automaton.fill(to_cell(automaton.default_cell));
    const std::int32_t columns = std::min(loaded.columns, automaton.cells.columns());
    const std::int32_t rows = std::min(loaded.rows, automaton.cells.rows());
    // Rows in, columns out: turned in tiles so that both sides stay in the cache.
    constexpr std::int32_t tile = 64;
    for (std::int32_t x0 = 0; x0 < columns; x0 += tile) {
        // The last tile is cut short: 150 columns give tiles 0 to 63, 64 to 127 and 128 to 149.
        const std::int32_t x1 = std::min(columns, x0 + tile);
        for (std::int32_t y0 = 0; y0 < rows; y0 += tile) {
            const std::int32_t y1 = std::min(rows, y0 + tile);
            for (std::int32_t x = x0; x < x1; ++x) {
                Cell* column = automaton.cells.column(x);
                for (std::int32_t y = y0; y < y1; ++y) column[y] = loaded.at(x, y);
            }
        }
    }
}

Outcome load_text_grid(Automaton& automaton, const std::string& path) {
    try {
        TextGridResult result =
            read_text_grid_file(path, loadable_columns(automaton), loadable_rows(automaton));
        if (result.outcome) {
            replace_cells(automaton, result.cells);
            // The loaded cells still hold the file's own size next to the kept one, which is what
            // the warning compares.
            result.outcome.warning = cut_warning(path, result.cells);
        }
        return result.outcome;
    } catch (const std::bad_alloc&) {
        return Outcome::no_memory("Not enough memory to load the grid file '" + path + "'.");
    }
}

std::string text_grid_size_problem(std::int32_t columns, std::int32_t rows,
                                   std::int32_t most_columns, std::int32_t most_rows) {
    // Each side is held to its own limit; the number of cells in all plays no part.
    if (columns <= most_columns && rows <= most_rows) return {};
    const std::string most = most_columns == most_rows
                                 ? std::to_string(most_columns) + " a side"
                                 : std::to_string(most_columns) + " x " + std::to_string(most_rows);
    return "a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
           " cells is too large to save (at most " + most + ")";
}

Outcome save_text_grid(const Automaton& automaton, const std::string& path) {
    const std::int32_t columns = std::max(0, automaton.width);
    const std::int32_t rows = std::max(0, automaton.height);
    // Refused before the replacement starts, so the target isn't touched for a grid that is too
    // large.
    if (const std::string problem = text_grid_size_problem(columns, rows); !problem.empty())
        return not_saved(path, problem);
    auto write = [&](FileReplacement& out) {
        std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\n";
        char number[8];
        for (std::int32_t y = 0; y < rows; ++y) {
            for (std::int32_t x = 0; x < columns; ++x) {
                if (x > 0) text += ' ';
                const auto end = std::to_chars(number, number + sizeof number,
                                               static_cast<int>(automaton.cells.get_cell(x, y)));
                // to_chars writes no terminating zero; its end pointer gives the length.
                text.append(number, end.ptr);
            }
            text += '\n';
            // Tested between rows, so blocks hold whole lines and may exceed 64 KiB by up to a
            // row. Memory stays bounded by that, not by the grid.
            if (text.size() >= 64 * 1024) {
                if (!out.write(text)) return false;
                text.clear();
            }
        }
        // Writes the rows since the last full block, and for a small grid the whole file, header
        // included.
        return out.write(text);
    };
    try {
        if (const std::error_code error = replace_file_with(path, write)) {
            return not_saved(path, error);
        }
    } catch (const std::bad_alloc&) {
        return Outcome::no_memory("Not enough memory to save the grid as '" + path + "'.");
    }
    return Outcome::success();
}

}  // namespace cellsim
