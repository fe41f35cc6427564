/*
 * Turns run-length encoded (RLE) pattern text into a grid and a grid back into such text. The
 * parser is a state machine fed one byte at a time: comments and the header come first, the header
 * line sizes and centres the pattern's box, and body bytes then place runs in it until '!' or the
 * first fault. Callers feed text in blocks, then call finish once, which reports the fault with
 * its line or moves the grid and rule out. The file reader, the text reader and the automaton
 * loader all go through that parser; the writer shares only the state letters and cell conventions
 * with it.
 */
#include "files/rle.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "files/whole_file.hpp"

namespace cellsim {

namespace {

// Kept in 64 bits although it fits in 32, so that a count can exceed it by one more digit, and
// positions can be added to it, without overflow before the check.
constexpr std::int64_t max_run = INT32_MAX;
constexpr std::size_t max_line = 70;

// The newline is left out because it ends comments and the header and moves the line count.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

// A character as a message can show it.
std::string shown(char c) {
    if (c >= ' ' && c <= '~') return std::string("'") + c + "'";
    constexpr char hex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("the byte 0x") + hex[byte >> 4] + hex[byte & 15];
}

// Text from the file is cut to 24 bytes and stripped of unprintable ones, so a binary file cannot
// garble or flood a message.
std::string shown(std::string_view text) {
    constexpr std::size_t limit = 24;
    std::string out;
    for (char c : text.substr(0, limit)) out += c >= ' ' && c <= '~' ? c : '?';
    if (text.size() > limit) out += "...";
    return out;
}

// The letters of a state: "b"/"o" in two-state patterns, else "." or "A".."X" or "pA".."yO".
std::string letters(std::uint8_t state, bool two_states) {
    if (two_states) return state == 0 ? "b" : "o";
    if (state == 0) return ".";
    if (state <= 24) return std::string(1, static_cast<char>('A' + state - 1));
    // Blocks of 24 states share a prefix: 25 gives "pA", 48 "pX", 49 "qA", and 255 (above = 230 =
    // 9 * 24 + 14) gives "yO".
    const int above = state - 25;
    return {static_cast<char>('p' + above / 24), static_cast<char>('A' + above % 24)};
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

RleParser::RleParser(std::int32_t max_columns, std::int32_t max_rows, Cell blank,
                     std::int32_t kept_rows)
    : max_columns_(std::max(0, max_columns)),
      max_rows_(std::max(0, max_rows)),
      kept_rows_(kept_rows < 0 ? max_rows_ : std::min(kept_rows, max_rows_)),
      blank_(blank) {}

// What is under way lives in members, not locals, so a block may end anywhere, even inside a run
// count or between a prefix and its letter.
void RleParser::feed(std::string_view text) {
    for (char c : text) {
        if (done()) return;
        // Remembers the last line with something on it; finish names that line when the text stops
        // early, rather than a blank one after it.
        if (!is_blank(c) && c != '\n') last_line_ = line_;
        // A byte order mark some editors put first.
        const bool in_mark = offset_ < 3 && c == "\xEF\xBB\xBF"[offset_];
        ++offset_;
        if (in_mark && state_ == State::BeforeHeader) continue;
        switch (state_) {
            case State::BeforeHeader:
            case State::Header:
                take_header_byte(c);
                break;
            case State::Comment:
                if (c == '\n') {
                    state_ = after_comment_;
                    line_start_ = true;
                }
                break;
            case State::Body:
                take_body_byte(c);
                break;
            case State::Done:
            case State::Failed:
                return;
        }
        // Counted after the byte is handled: a header found bad at its newline is still reported
        // under its own number.
        if (c == '\n' && !done()) ++line_;
    }
}

void RleParser::take_header_byte(char c) {
    if (state_ == State::BeforeHeader) {
        if (c == '#') {
            after_comment_ = State::BeforeHeader;
            state_ = State::Comment;
            return;
        }
        if (is_blank(c) || c == '\n') return;
        state_ = State::Header;
    }
    if (c == '\n') {
        take_header(header_);
        return;
    }
    // Bounds the memory a file without newlines can take.
    if (header_.size() == max_header) {
        fail("the header line is longer than " + std::to_string(max_header) + " characters");
        return;
    }
    header_ += c;
}

void RleParser::take_header(std::string_view line) {
    const std::string expected = "expected the header 'x = <columns>, y = <rows>'";
    // From finish, a last line without its newline comes through here too.
    if (line.empty() || line.front() != 'x') {
        fail(expected + ", found \"" + shown(line) + "\"");
        return;
    }
    bool has_x = false, has_y = false;
    while (!line.empty()) {
        const std::size_t comma = line.find(',');
        const std::string_view item = line.substr(0, comma);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            fail(expected + ": \"" + shown(trimmed(item)) + "\" has no '='");
            return;
        }
        const std::string_view key = trimmed(item.substr(0, equals));
        if (key == "rule") {
            // The rest of the line: rules of other programs may hold commas.
            rule_ = std::string(trimmed(line.substr(equals + 1)));
            break;
        }
        if (key == "x" || key == "y") {
            const std::string_view value = trimmed(item.substr(equals + 1));
            std::int64_t number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value must be a number: "12a" stops before the end and an empty value is
            // an error of from_chars.
            if (error != std::errc{} || end != value.data() + value.size() || number < 0 ||
                number > max_run) {
                fail(std::string(key) + " = \"" + shown(value) +
                     "\" is not a number of cells from 0 to " + std::to_string(max_run));
                return;
            }
            (key == "x" ? width_ : height_) = number;
            (key == "x" ? has_x : has_y) = true;
        }
        // Other keys some programs write are of no use here.
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (!has_x || !has_y) {
        fail(expected + ": no " + (has_x ? "y" : "x"));
        return;
    }
    // Sized by the rows and columns to keep, not by the header, so a huge claimed pattern costs no
    // memory.
    cells_ = LoadedGrid(max_columns_, kept_rows_);
    cells_.file_columns = width_;
    cells_.file_rows = height_;
    std::fill(cells_.values.begin(), cells_.values.end(), blank_);
    // Centred where the box fits, else from the edge.
    left_ = width_ <= max_columns_ ? (max_columns_ - width_) / 2 : 0;
    // Centred in max_rows_, not kept_rows_, so a reader that keeps only the upper rows gets them
    // where the full grid would have them. A pattern 3 high in 10 rows starts at (10 - 3) / 2 = 3.
    top_ = height_ <= max_rows_ ? (max_rows_ - height_) / 2 : 0;
    const std::int64_t right = std::min<std::int64_t>(max_columns_, left_ + width_);
    const std::int64_t bottom = std::min<std::int64_t>(kept_rows_, top_ + height_);
    // The box is cleared to state 0 while the surroundings stay blank_. Runs of state 0 and rows
    // left short therefore need no writing later.
    for (std::int64_t y = top_; y < bottom; ++y) {
        for (std::int64_t x = left_; x < right; ++x) {
            cells_.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) = 0;
        }
    }
    state_ = State::Body;
    line_start_ = true;
}

void RleParser::take_body_byte(char c) {
    // Whether the previous byte ended a line; a blank before '#' already clears it.
    const bool at_line_start = line_start_;
    line_start_ = c == '\n';
    // Comes before the blank test, so even a space or newline between prefix and letter is a
    // fault.
    if (prefix_ != 0 && !(c >= 'A' && c <= 'X')) {
        fail(std::string("'") + prefix_ + "' must be followed by a letter from A to X, not " +
             shown(c));
        return;
    }
    if (c >= '0' && c <= '9') {
        // The count was at most max_run before this digit, so the product fits in 64 bits, and a
        // larger result fails at once.
        count_ = count_ * 10 + (c - '0');
        counted_ = true;
        if (count_ > max_run) fail("a run count larger than " + std::to_string(max_run));
        return;
    }
    // Judged only at the first byte after the digits: "05o" is a run of 5, "0o" a fault.
    if (counted_ && count_ == 0) {
        fail("a run count of 0");
        return;
    }
    if (c == '#' && at_line_start && !counted_) {
        after_comment_ = State::Body;
        state_ = State::Comment;
        return;
    }
    // The count is kept, so "3 o" or a line break after the 3 still means three cells.
    if (is_blank(c) || c == '\n') return;
    if (c >= 'p' && c <= 'y') {
        prefix_ = c;
        return;
    }
    if (c >= 'A' && c <= 'X') {
        // "pA" is 1 * 24 + 1 = 25 and "yO" 10 * 24 + 15 = 255, the inverse of letters; "yP" would
        // be 256 and is refused below.
        const std::int32_t state =
            prefix_ == 0 ? c - 'A' + 1 : (prefix_ - 'p' + 1) * 24 + (c - 'A' + 1);
        if (state > 255) {
            fail(std::string("\"") + prefix_ + c + "\" names state " + std::to_string(state) +
                 ", beyond the last, 255 (\"yO\")");
            return;
        }
        prefix_ = 0;
        place_run(state);
        return;
    }
    // Both alphabets are accepted in one pattern: 'b' equals '.', and 'o' equals 'A'.
    switch (c) {
        case 'b':
        case '.':
            place_run(0);
            return;
        case 'o':
            place_run(1);
            return;
        case '$':
            end_rows();
            return;
        case '!':
            // Whatever follows '!' is ignored, and a count before it has no effect.
            state_ = State::Done;
            return;
        default:
            fail("unexpected character " + shown(c));
            return;
    }
}

// Runs are checked against the header's box even when they are state 0 or fall outside the kept
// grid, so a pattern is judged the same whatever grid it is read into.
void RleParser::place_run(std::int32_t cell_state) {
    const std::int64_t run = counted_ ? count_ : 1;
    count_ = 0;
    counted_ = false;
    if (y_ >= height_) {
        fail("cells below the pattern's height, y = " + std::to_string(height_));
        return;
    }
    if (x_ + run > width_) {
        fail("row " + std::to_string(y_ + 1) +
             " is longer than the pattern's width, x = " + std::to_string(width_));
        return;
    }
    const std::int64_t y = top_ + y_;
    if (cell_state != 0 && y < kept_rows_) {
        // Clipped to the grid, so a run of billions costs at most one row of writes. With left_ =
        // 3 and x_ = 1, a run of 2 fills columns 4 and 5.
        const std::int64_t end = std::min<std::int64_t>(max_columns_, left_ + x_ + run);
        for (std::int64_t x = left_ + x_; x < end; ++x) {
            cells_.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) =
                to_cell(cell_state);
        }
    }
    x_ += run;
}

// Ending rows past the height is no fault by itself; place_run complains only if cells follow.
void RleParser::end_rows() {
    const std::int64_t rows = counted_ ? count_ : 1;
    count_ = 0;
    counted_ = false;
    // Kept within reach of the height: only whether cells lie below it matters.
    y_ = std::min(y_ + rows, height_ + 1);
    x_ = 0;
}

void RleParser::fail(std::string problem) {
    problem_ = std::move(problem);
    state_ = State::Failed;
}

RleResult RleParser::finish(const std::string& name) {
    if (state_ == State::Header) take_header(header_);  // a last line without its newline
    if (!done()) {
        // Only a text that stops early is moved to the last line with content; a fault already
        // found keeps its line.
        line_ = last_line_;
        // A text that ends inside a comment of the body has state Comment, hence the second test.
        fail(state_ == State::Body || after_comment_ == State::Body
                 ? "the pattern ends without '!'"
                 : "the file ends before the header 'x = <columns>, y = <rows>'");
    }
    if (state_ == State::Failed) {
        return {Outcome::failure("BAD GRID FILE: " + name + ", line " + std::to_string(line_) +
                                 ": " + problem_),
                LoadedGrid{},
                {}};
    }
    // The grid and rule are moved out, so the parser is spent after this.
    return {Outcome::success(), std::move(cells_), std::move(rule_)};
}

RleResult parse_rle(std::string_view text, const std::string& name, std::int32_t max_columns,
                    std::int32_t max_rows, Cell blank) {
    RleParser parser(max_columns, max_rows, blank);
    parser.feed(text);
    return parser.finish(name);
}

RleResult read_rle_file(const std::string& path, std::int32_t max_columns, std::int32_t max_rows,
                        Cell blank, std::int32_t kept_rows) {
    const RleResult not_found{Outcome::failure("FILE NOT FOUND: " + path), LoadedGrid{}, {}};
    std::error_code error;
    // Opening a directory can succeed on some systems, so that is ruled out first; the error
    // argument keeps the test from throwing.
    if (!std::filesystem::is_regular_file(path, error)) return not_found;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return not_found;
    RleParser parser(max_columns, max_rows, blank, kept_rows);
    std::vector<char> buffer(64 * 1024);
    // Reading stops at '!' or the first fault, however much of the file is left.
    while (!parser.done()) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // Zero bytes means either the end, where finish decides whether the pattern was complete,
        // or a failed read.
        if (count == 0) {
            if (std::ferror(file.get())) return not_found;
            break;
        }
        parser.feed(std::string_view(buffer.data(), count));
    }
    return parser.finish(path);
}

Outcome load_rle_grid(Automaton& automaton, const std::string& path) {
    std::string rule;
    return load_rle_grid(automaton, path, rule);
}

Outcome load_rle_grid(Automaton& automaton, const std::string& path, std::string& rule) {
    RleResult result = read_rle_file(path, loadable_columns(automaton), loadable_rows(automaton),
                                     to_cell(automaton.default_cell));
    // On failure neither the automaton nor the caller's rule is touched.
    if (result.outcome) {
        replace_cells(automaton, result.cells);
        result.outcome.warning = cut_warning(path, result.cells);
        rule = std::move(result.rule);
    }
    return result.outcome;
}

std::string rle_text(const Automaton& automaton, std::string_view rule, FileNotes notes) {
    const std::int32_t columns = loadable_columns(automaton);
    const std::int32_t rows = loadable_rows(automaton);
    // "b" and "o" can tell only 0 from 1, so a single cell of another value switches the whole
    // text to the letters of many states, even with two types.
    bool two_states = automaton.cell_types.size() <= 2;
    for (std::int32_t x = 0; x < columns && two_states; ++x) {
        const Cell* column = automaton.cells.column(x);
        two_states = std::all_of(column, column + rows, [](Cell v) { return v == 0 || v == 1; });
    }

    std::string text;
    for (const auto& [key, value] : notes) {
        text += "#C " + key + ": ";
        // A newline in a value would end the comment, and the rest would be read as the header;
        // control characters become spaces.
        for (char c : value) text += static_cast<unsigned char>(c) >= ' ' && c != '\x7F' ? c : ' ';
        text += '\n';
    }
    text += "x = " + std::to_string(columns) + ", y = " + std::to_string(rows);
    // The rule goes last because the reader takes everything after its '=', commas included.
    if (!rule.empty()) {
        text += ", rule = ";
        for (char c : rule) {
            if (static_cast<unsigned char>(c) >= ' ' && c != '\x7F') text += c;
        }
    }
    text += '\n';

    std::string line;
    auto put = [&](std::int64_t run, const std::string& tag) {
        std::string item = (run > 1 ? std::to_string(run) : "") + tag;
        // The break comes before an item, never inside it, so a count stays with its tag: 69
        // characters plus "3o" starts a new line.
        if (line.size() + item.size() > max_line) {
            text += line;
            text += '\n';
            line.clear();
        }
        line += item;
    };
    std::int64_t rows_ended = 0;  // row ends not yet written: empty rows add to them
    for (std::int32_t y = 0; y < rows; ++y) {
        // The row up to its last cell of a state other than 0.
        std::int32_t end = columns;
        while (end > 0 && automaton.cells.get_cell(end - 1, y) == 0) --end;
        // Row ends are held back until a later row has cells. Rows 0 and 3 filled with 1 and 2
        // empty give one "3$"; empty rows at the bottom are not written, as the header gives the
        // height.
        if (end > 0 && rows_ended > 0) {
            put(rows_ended, "$");
            rows_ended = 0;
        }
        for (std::int32_t x = 0; x < end;) {
            const Cell v = automaton.cells.get_cell(x, y);
            std::int32_t next = x + 1;
            while (next < end && automaton.cells.get_cell(next, y) == v) ++next;
            // Passed on as an unsigned byte, so a cell with its high bit set is written as a state
            // from 128 to 255.
            put(next - x, letters(static_cast<std::uint8_t>(v), two_states));
            x = next;
        }
        ++rows_ended;
    }
    put(1, "!");
    text += line;
    text += '\n';
    return text;
}

Outcome save_rle(const Automaton& automaton, const std::string& path, std::string_view rule, FileNotes notes) {
    const std::string text = rle_text(automaton, rule, notes);
    return write_whole_file(path, text);
}

}  // namespace cellsim
