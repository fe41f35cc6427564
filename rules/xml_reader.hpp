// A small XML 1.0 reader for rule files: it parses a whole document into a tree of elements and
// their texts, and answers the four questions the rule loader asks of it (the root, how many
// children of a name, the i-th child of a name, an element's text). It never ends the process
// and never throws on bad input: every fault comes back as an XmlResult with its place.
//
// What it accepts: an XML declaration, processing instructions, comments, CDATA sections, a
// document type declaration (skipped; its entities are never expanded), attributes (checked for
// shape, then ignored), UTF-8 (with or without a byte-order mark) and UTF-16 with a byte-order
// mark, which is converted to 8-bit text. Element names compare without regard to ASCII case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellsim {

enum class XmlStatus {
    Ok,
    MissingEndTag,           // an element left open
    Empty,                   // no data at all
    MissingTagName,          // "<" not followed by a name
    MissingEndTagName,       // "</" without a name or without its ">"
    UnmatchedEndTag,         // an end tag that closes no open element
    UnmatchedEndClearTag,    // a comment, CDATA section, DOCTYPE or PI left open
    UnexpectedToken,         // anything else out of place
    FileNotFound,            // the file cannot be opened
    NotRegularFile,          // a directory, FIFO, device or socket: refused unopened
    FileTooLarge,            // beyond max_xml_file_bytes: refused unread
    FirstTagNotFound,        // no root element of the asked name
    UnknownCharacterEntity,  // an entity or character reference the reader does not know
    CharacterCodeAbove255,   // a character reference beyond one byte
    CharConversionError,     // UTF-16 text that does not fit in 8 bits
    UnknownBoundary,         // a <boundary> of none of the known kinds
    RadiusTooLargeToWrap,    // a radius past what a wrapping boundary counts
    UndefinedParameter,      // a ${name} placeholder without a value (parameters.hpp)
};

struct XmlResult {
    XmlStatus status = XmlStatus::Ok;
    std::int32_t line = 0;  // both count from 1; 0 for faults that have no place in the text
    std::int32_t column = 0;
    std::string expected_root;  // the asked root name, for FirstTagNotFound
    std::string parameter = {};  // the placeholder's name, for UndefinedParameter

    explicit operator bool() const { return status == XmlStatus::Ok; }
    // The error text of the status, as users see it.
    const char* description() const;
    // The whole text shown when the file at path cannot be read.
    std::string message(std::string_view path) const;
};

// The largest rule file that is read. Parsing takes up to 12 bytes of memory per byte of
// document (a file of nothing but "<a/>"), so 64 MiB stays under 1 GB; the largest rule set
// anyone would generate (128 types of 100 rules of 10 conditions) is about 15 MB.
inline constexpr std::uint64_t max_xml_file_bytes = 64 * 1024 * 1024;

class XmlDocument;

// A handle to one element of a parsed document, or an empty handle that stands for no element.
// Valid as long as the document it came from.
class XmlElement {
public:
    XmlElement() = default;

    bool empty() const { return document_ == nullptr; }
    std::string_view name() const;          // as written in the document; empty for no element
    std::int32_t line() const;              // of its start tag, from 1; 0 for no element
    // A fault placed at its start tag's "<" (line and column as the parser's faults count them).
    XmlResult fault(XmlStatus status) const;
    std::vector<XmlElement> children() const;  // every child element, in document order

private:
    friend class XmlDocument;
    friend std::optional<std::string> element_text(XmlElement element);
    friend std::int32_t child_count(XmlElement element, std::string_view name);
    friend XmlElement child(XmlElement element, std::string_view name, std::int32_t index);
    friend std::vector<XmlElement> children(XmlElement element, std::string_view name);
    XmlElement(const XmlDocument* document, std::int32_t index) : document_(document), index_(index) {}

    const XmlDocument* document_ = nullptr;
    std::int32_t index_ = 0;
};

// Owns a parsed tree. It never moves, so the handles that point into it stay valid.
class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses the bytes of a whole file; on failure the document is left empty.
    XmlResult parse(std::string bytes);

    // The node that holds the top-level elements as its children (it has no name).
    XmlElement top_level() const;
    // The root element found by the last successful root lookup.
    XmlElement root() const { return root_; }

private:
    friend class XmlElement;
    friend class XmlParser;
    friend XmlResult find_root(XmlDocument& document, std::string_view root_name);
    friend std::optional<std::string> element_text(XmlElement element);
    friend std::int32_t child_count(XmlElement element, std::string_view name);
    friend XmlElement child(XmlElement element, std::string_view name, std::int32_t index);
    friend std::vector<XmlElement> children(XmlElement element, std::string_view name);

    // Children are linked lists of indices, so an element costs no allocation of its own.
    struct Node {
        std::string_view name;  // points into source_
        std::int32_t first_child = -1;
        std::int32_t last_child = -1;
        std::int32_t next_sibling = -1;
        std::int32_t text = -1;  // index into texts_; -1 for no text
        std::int32_t line = 0;   // of the start tag's "<"
    };

    const Node& node(std::int32_t index) const { return nodes_[static_cast<std::size_t>(index)]; }
    XmlElement handle(std::int32_t index) const { return {this, index}; }

    std::string source_;              // the document as 8-bit text
    std::vector<Node> nodes_;         // nodes_[0] is the top level
    std::vector<std::string> texts_;  // never empty
    bool top_level_has_markup_ = false;  // a declaration, PI, comment or DOCTYPE beside the elements
    bool bytes_are_characters_ = false;  // read from UTF-16: each byte of source_ is a character
    XmlElement root_;
};

// Parses a whole document and looks up the root element: when the top level holds one element and
// nothing else, that element if it has the root name, else its first child with that name;
// otherwise the first top-level element with that name. The root is document.root();
// std::bad_alloc when memory runs out.
XmlResult parse_xml_root(XmlDocument& document, std::string_view bytes, std::string_view root_name);

// The number of direct child elements with that name (ASCII case ignored); 0 for an empty handle.
std::int32_t child_count(XmlElement element, std::string_view name);
// The index-th direct child element with that name, in document order; empty when there are not
// that many or the handle is empty.
XmlElement child(XmlElement element, std::string_view name, std::int32_t index = 0);
// Every direct child element with that name, in document order (child() for each index at once).
std::vector<XmlElement> children(XmlElement element, std::string_view name);
// The first run of character data that is not only white space, trimmed of spaces, tabs, CRs and
// LFs written as such, with entities and character references replaced (one byte each). No text
// for an empty handle or an element without such a run.
std::optional<std::string> element_text(XmlElement element);

// ASCII letters compare without regard to case; every other byte compares as itself.
bool same_name(std::string_view a, std::string_view b);

}  // namespace cellsim
