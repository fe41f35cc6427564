/*
 * Turns the bytes of a rule file into a flat array of nodes linked by index, then answers lookups
 * on it through small handles. XmlDocument::parse brings the input to 8-bit text in source_, runs
 * one XmlParser over it and turns a fault's byte offset into a line and column. The parser
 * dispatches on the byte at pos_; a handler either moves pos_ past what it consumed or records a
 * fault and stops the parse. Node names are views into source_, so a tree is usable only while
 * that string stays unchanged. find_root needs a successful parse first, because it searches the
 * finished tree.
 */
#include "rules/xml_reader.hpp"

#include <algorithm>
#include <utility>


namespace cellsim {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 0x80 up count as letters, so non-ASCII names pass without being decoded. The cast
// matters: where char is signed, such a byte is negative and the last comparison would never hold.
bool is_name_start(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Converts UTF-16 code units to one byte each; fails on a unit above 255 or a cut-off unit.
bool utf16_to_8bit(std::string_view bytes, bool big_endian, std::string& text) {
    if (bytes.size() % 2 != 0) return false;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // In big-endian order the bytes 00 41 give 0x0041, "A"; in little-endian order 41 00 gives
        // the same. Surrogates lie far above 255, so characters outside the 16-bit range fail the
        // next test too.
        const unsigned unit = big_endian ? (first << 8 | second) : (second << 8 | first);
        if (unit > 255) return false;
        text.push_back(static_cast<char>(unit));
    }
    return true;
}

// Looks at the bit pattern of lead and continuation bytes, not at the code points they encode;
// locate() needs no more than that to count characters.
bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives
        // 4. A stray continuation byte such as 0x80 matches none of them and gives 0, which is
        // refused.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length test keeps the loop below from reading past the end when a sequence is cut
        // off.
        if (length == 0 || length > s.size() - i) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Holds a huge count at INT32_MAX instead of letting it wrap to a negative line or column.
std::int32_t saturated(std::size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n); }

// Line and column (from 1) of a byte offset. Columns count characters: in valid UTF-8 the
// continuation bytes are not counted; in other 8-bit text every byte is a character.
void locate(std::string_view text, std::size_t offset, bool bytes_are_characters, XmlResult& result) {
    // The whole text is judged, not just the part before the offset, so one malformed byte
    // anywhere switches to counting bytes. The pair C3 A9 is one column in valid UTF-8 but two in
    // text that came from UTF-16.
    const bool skip_continuations = !bytes_are_characters && is_valid_utf8(text);
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if (!skip_continuations || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    result.line = saturated(line);
    result.column = saturated(column);
}

}  // namespace

// Builds the tree of one document in a single pass over the text, with an explicit stack of open
// elements, so any depth of nesting costs memory in proportion to the input and nothing more.
class XmlParser {
public:
    // The text must be a view of the document's own source_, because element names are stored as
    // pieces of it. An object serves one parse: the stack, position and run are not reset.
    XmlParser(std::string_view text, XmlDocument& document) : text_(text), document_(document) {}

    // On failure, status() and fault_offset() tell what went wrong and where.
    bool parse() {
        // Node 0 is the nameless top level. Its entry is never popped, so current() has a node to
        // return throughout the parse and a stack of size 1 means "outside every element".
        document_.nodes_.assign(1, XmlDocument::Node{});
        document_.texts_.clear();
        stack_.push_back(Open{0, 0});
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            const bool ok = c == '<' ? markup() : c == '&' ? reference() : character_data();
            if (!ok) return false;
        }
        // The innermost open element is the one reported: for "<a><b>" the fault is placed at
        // "<b>".
        if (stack_.size() > 1) return fail(XmlStatus::MissingEndTag, stack_.back().start);
        return true;
    }

    XmlStatus status() const { return status_; }
    std::size_t fault_offset() const { return fault_offset_; }
    bool top_level_has_markup() const { return top_level_has_markup_; }

private:
    // The node is held by index, not by pointer, because nodes_ may reallocate as it grows. The
    // offset lets an element left open be reported at its own start tag.
    struct Open {
        std::int32_t node;
        std::size_t start;  // offset of the start tag's "<"
    };

    // Returns false so that a handler can record the fault and leave in one statement.
    bool fail(XmlStatus status, std::size_t offset) {
        status_ = status;
        fault_offset_ = offset;
        return false;
    }

    bool at_top_level() const { return stack_.size() == 1; }
    // The reference lasts only until the next node is added, which may move the array.
    XmlDocument::Node& current() { return document_.nodes_[static_cast<std::size_t>(stack_.back().node)]; }
    bool starts_with(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }

    std::size_t skip_spaces(std::size_t i) const {
        while (i < text_.size() && is_space(text_[i])) ++i;
        return i;
    }
    std::size_t skip_name(std::size_t i) const {
        while (i < text_.size() && is_name_char(text_[i])) ++i;
        return i;
    }

    bool character_data() {
        // With no further "<" or "&" the search gives npos, and the minimum turns that into the
        // end of the text.
        const std::size_t end = std::min(text_.find_first_of("<&", pos_), text_.size());
        const std::string_view chunk = text_.substr(pos_, end - pos_);
        if (at_top_level()) {
            // Outside the elements only white space may stand; the fault points at the first other
            // byte, not at the start of the chunk.
            for (std::size_t i = 0; i < chunk.size(); ++i)
                if (!is_space(chunk[i])) return fail(XmlStatus::UnexpectedToken, pos_ + i);
        } else {
            append_literal(chunk);
        }
        pos_ = end;
        return true;
    }

    // Character data written as such: white space at the ends of a run is not part of the text.
    void append_literal(std::string_view chunk) {
        // A node keeps its first text: once it has one, later runs are dropped, so "<a>x<b/>y</a>"
        // has the text "x".
        if (current().text >= 0) return;
        std::size_t first = 0;
        while (first < chunk.size() && is_space(chunk[first])) ++first;
        if (first == chunk.size()) {
            // White space alone is kept only after something that counts, since more text may
            // follow and make it interior, as in "&lt; &gt;". If nothing follows, it stays beyond
            // keep_end_ and is cut off by end_run().
            if (keep_begin_ != npos) run_.append(chunk);
            return;
        }
        std::size_t last = chunk.size();
        while (is_space(chunk[last - 1])) --last;
        // A run arrives in pieces, so the trimmed range is tracked as offsets into run_. For "  ab
        // &amp;" the first piece sets the range to 2..4, and the reference then appends at offset
        // 5 and moves the end to 6, giving "ab &" with its inner space intact.
        if (keep_begin_ == npos) keep_begin_ = run_.size() + first;
        keep_end_ = run_.size() + last;
        run_.append(chunk);
    }

    // A byte from a reference always counts, white space included.
    void append_referenced(char byte) {
        if (current().text >= 0) return;
        // This is what lets "&#32;x" keep its leading space, where a space typed as such would be
        // trimmed.
        if (keep_begin_ == npos) keep_begin_ = run_.size();
        run_.push_back(byte);
        keep_end_ = run_.size();
    }

    // Comments, processing instructions and the start and end of elements end a run of
    // character data, so only the innermost open element ever has one.
    void end_run() {
        XmlDocument::Node& node = current();
        // A run with nothing kept leaves the node without text, so a later run may still supply
        // it: "<a> <b/>x</a>" has the text "x". It also means no empty string enters texts_.
        if (node.text < 0 && keep_begin_ != npos) {
            node.text = static_cast<std::int32_t>(document_.texts_.size());
            document_.texts_.push_back(run_.substr(keep_begin_, keep_end_ - keep_begin_));
        }
        // The reset happens even when the run was dropped; otherwise its bytes and offsets would
        // leak into the next run, which may belong to another element.
        run_.clear();
        keep_begin_ = npos;
        keep_end_ = 0;
    }

    // Handles "&name;" and "&#digits;", decimal or with a lower-case "x" for hexadecimal. Faults
    // are placed at the "&", whichever part of the reference is wrong.
    bool reference() {
        const std::size_t start = pos_;
        if (at_top_level()) return fail(XmlStatus::UnexpectedToken, start);
        std::size_t i = start + 1;
        unsigned code = 0;
        if (i < text_.size() && text_[i] == '#') {
            ++i;
            const bool hex = i < text_.size() && text_[i] == 'x';
            if (hex) ++i;
            const std::size_t digits_begin = i;
            bool above_255 = false;
            for (; i < text_.size(); ++i) {
                const int digit = digit_value(text_[i], hex);
                if (digit < 0) break;
                // Accumulation stops once the value passes 255, so a long digit string cannot
                // overflow: "&#3000;" goes 3, 30, 300 and then stays. The scan itself goes on, so
                // a missing ";" is reported ahead of the size.
                if (!above_255) code = code * (hex ? 16 : 10) + static_cast<unsigned>(digit);
                above_255 = above_255 || code > 255;
            }
            // Refuses "&#;" for having no digits and "&#12a;" because the scan stops at "a"
            // instead of ";".
            if (i == digits_begin || i >= text_.size() || text_[i] != ';')
                return fail(XmlStatus::UnknownCharacterEntity, start);
            if (above_255) return fail(XmlStatus::CharacterCodeAbove255, start);
        } else {
            const std::size_t name_end = skip_name(i);
            if (name_end >= text_.size() || text_[name_end] != ';')
                return fail(XmlStatus::UnknownCharacterEntity, start);
            const std::string_view name = text_.substr(i, name_end - i);
            // Unlike element names, these are compared with case, so "&LT;" is unknown. An empty
            // name, as in "&;", also falls through to the fault.
            if (name == "lt") code = '<';
            else if (name == "gt") code = '>';
            else if (name == "amp") code = '&';
            else if (name == "apos") code = '\'';
            else if (name == "quot") code = '"';
            else return fail(XmlStatus::UnknownCharacterEntity, start);
            i = name_end;
        }
        append_referenced(static_cast<char>(code));
        pos_ = i + 1;
        return true;
    }

    static int digit_value(char c, bool hex) {
        if (c >= '0' && c <= '9') return c - '0';
        if (!hex) return -1;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The order matters: the three longer "<!" forms must be tried before the bare "<!", which
    // rejects whatever is left. What matches no prefix is taken for a start tag, which checks the
    // name itself.
    bool markup() {
        if (starts_with("<!--")) return comment();
        if (starts_with("<![CDATA[")) return cdata();
        if (starts_with("<!DOCTYPE")) return doctype();
        if (starts_with("<!")) return fail(XmlStatus::UnexpectedToken, pos_);
        if (starts_with("<?")) return processing_instruction();
        if (starts_with("</")) return end_tag();
        return start_tag();
    }

    // Skips a construct that ends with a fixed closing string; it ends the current run.
    bool skip_until(std::string_view opening, std::string_view closing) {
        // The search begins after the opening string, so the two cannot share characters: "<!-->"
        // does not close itself.
        const std::size_t end = text_.find(closing, pos_ + opening.size());
        if (end == npos) return fail(XmlStatus::UnmatchedEndClearTag, pos_);
        // Only find_root() uses this flag. An XML declaration arrives here as a processing
        // instruction and sets it as well.
        if (at_top_level()) top_level_has_markup_ = true;
        end_run();
        pos_ = end + closing.size();
        return true;
    }

    bool comment() { return skip_until("<!--", "-->"); }
    bool processing_instruction() { return skip_until("<?", "?>"); }

    // The run is not ended here, so a section joins the text around it: "a<![CDATA[<]]>b" gives
    // "a<b". Its content goes in as literal text, so "&" has no special meaning, and white space
    // at the ends of the run is still trimmed.
    bool cdata() {
        if (at_top_level()) return fail(XmlStatus::UnexpectedToken, pos_);
        // 9 is the length of "<![CDATA[".
        const std::size_t begin = pos_ + 9;
        const std::size_t end = text_.find("]]>", begin);
        if (end == npos) return fail(XmlStatus::UnmatchedEndClearTag, pos_);
        append_literal(text_.substr(begin, end - begin));
        pos_ = end + 3;
        return true;
    }

    // Skipped whole, internal subset included; nothing declared in it is used.
    bool doctype() {
        if (!at_top_level()) return fail(XmlStatus::UnexpectedToken, pos_);
        // Holds the quote character that opened the current string, or 0. Inside a string,
        // brackets and ">" are plain text, and so is the other kind of quote.
        char quote = 0;
        int depth = 0;
        for (std::size_t i = pos_ + 9; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (text_.substr(i).starts_with("<!--")) {
                // Comments are jumped over so that an apostrophe in one does not open a string.
                const std::size_t end = text_.find("-->", i + 4);
                if (end == npos) break;
                // This is the ">" of "-->"; the loop's own increment then steps past it.
                i = end + 2;
            } else if (c == '[') {
                // Brackets mark the internal subset. In "<!DOCTYPE a [<!ELEMENT a ANY>]>" the
                // first ">" is met at depth 1 and passed over; the last one, at depth 0, closes
                // the declaration.
                ++depth;
            } else if (c == ']' && depth > 0) {
                --depth;
            } else if (c == '>' && depth == 0) {
                top_level_has_markup_ = true;
                pos_ = i + 1;
                return true;
            }
        }
        return fail(XmlStatus::UnmatchedEndClearTag, pos_);
    }

    bool end_tag() {
        const std::size_t start = pos_;
        const std::size_t name_begin = start + 2;
        if (name_begin >= text_.size() || !is_name_start(text_[name_begin]))
            return fail(XmlStatus::MissingEndTagName, name_begin);
        const std::size_t name_end = skip_name(name_begin);
        const std::size_t close = skip_spaces(name_end);
        if (close >= text_.size() || text_[close] != '>') return fail(XmlStatus::MissingEndTagName, close);
        const std::string_view name = text_.substr(name_begin, name_end - name_begin);
        // Only the innermost open element can be closed. Its run must end before the pop, while
        // current() still means that element.
        if (!at_top_level() && same_name(current().name, name)) {
            end_run();
            stack_.pop_back();
            pos_ = close + 1;
            return true;
        }
        // Decides which fault to report. In "<a><b></a>" the name matches an outer element, so
        // "<b>" was left open and gets the fault; in "<a></c>" it matches none, so the end tag
        // gets it. Entry 0, the top level, is left out.
        for (std::size_t k = stack_.size(); k-- > 1;) {
            if (same_name(document_.nodes_[static_cast<std::size_t>(stack_[k].node)].name, name))
                return fail(XmlStatus::MissingEndTag, stack_.back().start);
        }
        return fail(XmlStatus::UnmatchedEndTag, start);
    }

    bool start_tag() {
        const std::size_t start = pos_;
        const std::size_t name_begin = start + 1;
        if (name_begin >= text_.size() || !is_name_start(text_[name_begin]))
            return fail(XmlStatus::MissingTagName, name_begin);
        const std::size_t name_end = skip_name(name_begin);
        std::size_t i = name_end;
        for (;;) {
            const std::size_t next = skip_spaces(i);
            // Text that runs out inside a tag is reported at the tag's "<", as the end of the text
            // would say little.
            if (next >= text_.size()) return fail(XmlStatus::UnexpectedToken, start);
            const char c = text_[next];
            if (c == '>' || c == '/') {
                if (c == '/' && (next + 1 >= text_.size() || text_[next + 1] != '>'))
                    return fail(XmlStatus::UnexpectedToken, next + 1 < text_.size() ? next + 1 : start);
                // Nodes refer to each other by 32-bit index, so a node whose index would not fit
                // is refused before it is added.
                if (document_.nodes_.size() >= INT32_MAX) return fail(XmlStatus::UnexpectedToken, start);
                open_element(text_.substr(name_begin, name_end - name_begin), start, c == '>');
                pos_ = next + (c == '>' ? 1 : 2);
                return true;
            }
            // Needs white space before each attribute: next == i means there was none, so "<a
            // b='1'c='2'>" fails at "c".
            if (next == i || !is_name_start(c)) return fail(XmlStatus::UnexpectedToken, next);
            i = next;
            if (!skip_attribute(i, start)) return false;
        }
    }

    // An attribute is checked for its shape (name = "value") and otherwise ignored.
    // Moves i from the attribute's name to the offset after its value.
    bool skip_attribute(std::size_t& i, std::size_t tag_start) {
        i = skip_spaces(skip_name(i));
        if (i >= text_.size()) return fail(XmlStatus::UnexpectedToken, tag_start);
        if (text_[i] != '=') return fail(XmlStatus::UnexpectedToken, i);
        i = skip_spaces(i + 1);
        if (i >= text_.size()) return fail(XmlStatus::UnexpectedToken, tag_start);
        const char quote = text_[i];
        if (quote != '"' && quote != '\'') return fail(XmlStatus::UnexpectedToken, i);
        // Everything up to the matching quote is skipped unread, so a value may hold ">" or "<"
        // without ending the tag. An unclosed value is reported at its opening quote.
        const std::size_t close = text_.find(quote, i + 1);
        if (close == npos) return fail(XmlStatus::UnexpectedToken, i);
        i = close + 1;
        return true;
    }

    // Elements open in document order, so the lines are counted once over the whole text.
    std::int32_t line_of(std::size_t offset) {
        for (; lines_counted_to_ < offset; ++lines_counted_to_)
            if (text_[lines_counted_to_] == '\n') ++line_;
        return saturated(line_);
    }

    void open_element(std::string_view name, std::size_t start, bool has_content) {
        // Must come first: the stack still has the parent on top, so the text before this tag goes
        // to the parent and not to the new element.
        end_run();
        auto& nodes = document_.nodes_;
        const auto index = static_cast<std::int32_t>(nodes.size());
        nodes.push_back(XmlDocument::Node{name});
        nodes.back().line = line_of(start);
        // Taken after the push_back above, which may reallocate the array and leave an earlier
        // reference dangling.
        XmlDocument::Node& parent = current();
        // last_child makes appending constant-time. With nodes 1 and 2 under one parent, the first
        // sets first_child and last_child to 1; the second sets next_sibling of node 1 to 2 and
        // last_child to 2.
        if (parent.last_child < 0) parent.first_child = index;
        else nodes[static_cast<std::size_t>(parent.last_child)].next_sibling = index;
        parent.last_child = index;
        // An element written as "<a/>" is never put on the stack, so it expects no end tag and can
        // get neither text nor children.
        if (has_content) stack_.push_back(Open{index, start});
    }

    std::string_view text_;
    XmlDocument& document_;
    std::size_t pos_ = 0;
    std::vector<Open> stack_;
    std::string run_;  // character data of the innermost open element while it has no text
    std::size_t keep_begin_ = npos;  // the run without the white space written at its ends
    std::size_t keep_end_ = 0;
    bool top_level_has_markup_ = false;
    std::size_t line_ = 1;  // the line of offset lines_counted_to_
    std::size_t lines_counted_to_ = 0;
    XmlStatus status_ = XmlStatus::Ok;
    std::size_t fault_offset_ = 0;
};

static_assert(max_xml_file_bytes == 64 * 1024 * 1024, "the text of FileTooLarge names the limit");

const char* XmlResult::description() const {
    switch (status) {
        case XmlStatus::Ok: return "No error";
        case XmlStatus::MissingEndTag: return "Warning: Unmatched end tag";
        case XmlStatus::Empty: return "Error: No XML data";
        case XmlStatus::MissingTagName: return "Error: Missing start tag name";
        case XmlStatus::MissingEndTagName: return "Error: Missing end tag name";
        case XmlStatus::UnmatchedEndTag: return "Error: Unmatched end tag";
        case XmlStatus::UnmatchedEndClearTag: return "Error: Unmatched clear tag end";
        case XmlStatus::UnexpectedToken: return "Error: Unexpected token found";
        case XmlStatus::FileNotFound: return "Error: File not found";
        case XmlStatus::NotRegularFile: return "Error: Not a regular file (a directory, FIFO or device)";
        case XmlStatus::FileTooLarge: return "Error: File larger than 64 MiB";
        case XmlStatus::FirstTagNotFound: return "Error: First Tag not found";
        case XmlStatus::UnknownCharacterEntity: return "Error: Unknown character entity";
        case XmlStatus::CharacterCodeAbove255:
            return "Error: Character code above 255 is forbidden in MultiByte char mode.";
        case XmlStatus::CharConversionError:
            return "Error: unable to convert between WideChar and MultiByte chars";
        case XmlStatus::UnknownBoundary:
            return "Error: Unknown boundary (fixed, periodic, periodic-x or periodic-y)";
        case XmlStatus::RadiusTooLargeToWrap:
            return "Error: Radius above 1000 where the boundary wraps";
        case XmlStatus::UndefinedParameter: return "Error: Parameter without a value";
    }
    // Reached only for a value that is none of the enumerators.
    return "Error: Unexpected token found";
}

std::string XmlResult::message(std::string_view path) const {
    std::string text = "XML Parsing error inside file '";
    text.append(path);
    text.append("'.\n");
    text.append(description());
    text.append("\nAt line ").append(std::to_string(line));
    text.append(", column ").append(std::to_string(column)).append(".\n");
    if (status == XmlStatus::FirstTagNotFound)
        text.append("First Tag should be '").append(expected_root).append("'.\n");
    if (status == XmlStatus::UndefinedParameter)
        text.append("Parameter '${").append(parameter).append("}' has no value: cellsim-run sets it with --define ")
            .append(parameter).append("=VALUE; the desktop program sets none.\n");
    return text;
}

XmlResult XmlDocument::parse(std::string bytes) {
    // The old tree goes first, so a parse that fails early leaves nothing of it behind. Handles
    // from an earlier parse must not be used after this.
    nodes_.clear();
    texts_.clear();
    root_ = XmlElement{};
    top_level_has_markup_ = false;

    bool bytes_are_characters = false;
    // A view of bytes, so it is read only before bytes is moved from below.
    const std::string_view raw = bytes;
    if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
        source_.clear();
        // The first byte of the mark tells the order: FE FF is big-endian, FF FE little-endian. A
        // failed conversion has no 8-bit text to count in, so it carries no line or column.
        if (!utf16_to_8bit(raw.substr(2), raw[0] == '\xFE', source_)) return {XmlStatus::CharConversionError, 0, 0, {}};
        bytes_are_characters = true;
    } else {
        source_ = std::move(bytes);
        // The mark is removed so that columns on the first line start at the first real character.
        if (std::string_view(source_).starts_with("\xEF\xBB\xBF")) source_.erase(0, 3);
    }
    // Node names will point into this text, so source_ must not change from here until the next
    // parse.
    const std::string_view text = source_;

    XmlResult result;
    if (text.find_first_not_of(" \t\r\n") == npos) {
        result.status = XmlStatus::Empty;
        return result;
    }
    if (const std::size_t nul = text.find('\0'); nul != npos) {
        result.status = XmlStatus::UnexpectedToken;
        locate(text, nul, bytes_are_characters, result);
        return result;
    }
    XmlParser parser(text, *this);
    if (!parser.parse()) {
        // Drops the half-built tree, so top_level() gives an empty handle after a failure. source_
        // is kept, as locate() still reads it through text.
        nodes_.clear();
        texts_.clear();
        result.status = parser.status();
        locate(text, parser.fault_offset(), bytes_are_characters, result);
        return result;
    }
    top_level_has_markup_ = parser.top_level_has_markup();
    bytes_are_characters_ = bytes_are_characters;
    return result;
}

XmlElement XmlDocument::top_level() const { return nodes_.empty() ? XmlElement{} : handle(0); }

std::string_view XmlElement::name() const { return empty() ? std::string_view{} : document_->node(index_).name; }

std::int32_t XmlElement::line() const { return empty() ? 0 : document_->node(index_).line; }

XmlResult XmlElement::fault(XmlStatus status) const {
    XmlResult result{status, 0, 0, {}};
    if (empty()) return result;
    // The name lies in the source right after the start tag's "<".
    const std::string_view source = document_->source_;
    // Works because a name is a view into source_ and not a copy: the distance between the two
    // pointers is the name's offset.
    const auto offset = static_cast<std::size_t>(document_->node(index_).name.data() - source.data());
    locate(source, offset > 0 ? offset - 1 : 0, document_->bytes_are_characters_, result);
    return result;
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> result;
    if (empty()) return result;
    for (std::int32_t i = document_->node(index_).first_child; i >= 0; i = document_->node(i).next_sibling)
        result.push_back(document_->handle(i));
    return result;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

XmlResult find_root(XmlDocument& document, std::string_view root_name) {
    const XmlElement top = document.top_level();
    const std::vector<XmlElement> top_elements = top.children();
    XmlElement found;
    // For the root "r", "<w><r/></w>" finds the inner element, but with an XML declaration or
    // comment in front only the top-level elements are tried and the lookup fails.
    if (top_elements.size() == 1 && !document.top_level_has_markup_) {
        const XmlElement only = top_elements.front();
        found = same_name(only.name(), root_name) ? only : child(only, root_name);
    } else {
        found = child(top, root_name);
    }
    if (found.empty()) return {XmlStatus::FirstTagNotFound, 0, 0, std::string(root_name)};
    // Set only on success; parse() has already emptied the handle, so root() does not return an
    // element of an earlier tree.
    document.root_ = found;
    return {};
}

XmlResult parse_xml_root(XmlDocument& document, std::string_view bytes, std::string_view root_name) {
    // The bytes are copied because the document owns its source; the caller's buffer may go once
    // this returns.
    XmlResult result = document.parse(std::string(bytes));
    if (!result) return result;
    return find_root(document, root_name);
}

std::int32_t child_count(XmlElement element, std::string_view name) {
    std::int32_t count = 0;
    if (element.empty()) return count;
    const XmlDocument& document = *element.document_;
    for (std::int32_t i = document.node(element.index_).first_child; i >= 0; i = document.node(i).next_sibling)
        if (same_name(document.node(i).name, name)) ++count;
    return count;
}

XmlElement child(XmlElement element, std::string_view name, std::int32_t index) {
    if (element.empty() || index < 0) return {};
    const XmlDocument& document = *element.document_;
    for (std::int32_t i = document.node(element.index_).first_child; i >= 0; i = document.node(i).next_sibling) {
        // The index drops only on a matching name, since && skips the decrement otherwise. For
        // index 1 over a, b, a: the first "a" takes it to 0, "b" leaves it alone, and the second
        // "a" is returned. Each call walks from the first child, so children() is cheaper for
        // visiting them all.
        if (same_name(document.node(i).name, name) && index-- == 0) return document.handle(i);
    }
    return {};
}

std::vector<XmlElement> children(XmlElement element, std::string_view name) {
    std::vector<XmlElement> result;
    if (element.empty()) return result;
    const XmlDocument& document = *element.document_;
    for (std::int32_t i = document.node(element.index_).first_child; i >= 0; i = document.node(i).next_sibling)
        if (same_name(document.node(i).name, name)) result.push_back(document.handle(i));
    return result;
}

std::optional<std::string> element_text(XmlElement element) {
    if (element.empty()) return std::nullopt;
    const XmlDocument& document = *element.document_;
    const std::int32_t text = document.node(element.index_).text;
    if (text < 0) return std::nullopt;
    // Returns a copy, so the text outlives the document. "<a></a>" gives no value at all, while
    // "<a>&#32;</a>" gives a single space.
    return document.texts_[static_cast<std::size_t>(text)];
}

}  // namespace cellsim
