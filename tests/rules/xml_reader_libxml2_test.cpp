// Our reader and libxml2 must see the same element tree and the same element texts in every
// well-formed document. The documents are generated from a fixed seed so that a failure repeats.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rules/xml_reader.hpp"

namespace cellsim {
namespace {

// The common form both parsers' results are brought to. text is absent when an element has no text
// beyond white space, and children holds the child elements in document order.
struct Tree {
    std::string name;
    std::optional<std::string> text;
    std::vector<Tree> children;
    bool operator==(const Tree&) const = default;
};

// GoogleTest finds this through the argument's namespace, so a mismatch prints as a tree instead
// of raw bytes. The text goes through PrintToString, which makes white space and odd bytes
// visible.
void PrintTo(const Tree& tree, std::ostream* out) {
    *out << "<" << tree.name << ">";
    if (tree.text) *out << testing::PrintToString(*tree.text);
    for (const Tree& child : tree.children) PrintTo(child, out);
    *out << "</>";
}

std::string trimmed(const std::string& s) {
    const std::size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return s.substr(begin, s.find_last_not_of(" \t\r\n") + 1 - begin);
}

// The first run of text and CDATA nodes that is not only white space. The generator writes no
// character reference to white space, so trimming the expanded text is the same as trimming the
// source.
std::optional<std::string> libxml2_text(xmlNode* element) {
    std::string run;
    // The loop takes one extra turn with a null node, so that a run ending at the last child is
    // judged too. That turn always returns, so next is never read from a null node.
    for (xmlNode* node = element->children;; node = node->next) {
        if (node != nullptr && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)) {
            run += reinterpret_cast<const char*>(node->content);
            continue;
        }
        if (std::string text = trimmed(run); !text.empty()) return text;
        run.clear();
        if (node == nullptr) return std::nullopt;
    }
}

Tree from_libxml2(xmlNode* element) {
    Tree tree{reinterpret_cast<const char*>(element->name), libxml2_text(element), {}};
    for (xmlNode* node = element->children; node != nullptr; node = node->next)
        if (node->type == XML_ELEMENT_NODE) tree.children.push_back(from_libxml2(node));
    return tree;
}

Tree from_reader(XmlElement element) {
    Tree tree{std::string(element.name()), element_text(element), {}};
    for (XmlElement child : element.children()) tree.children.push_back(from_reader(child));
    return tree;
}

// libxml2's view of a document: the root element's tree, or nothing when it refuses it.
std::optional<Tree> parse_with_libxml2(const std::string& bytes) {
    // The document is released by xmlFreeDoc on each way out. from_libxml2 copies names and texts
    // into strings, so the tree may outlive it.
    const std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> document(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "generated.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!document) return std::nullopt;
    return from_libxml2(xmlDocGetRootElement(document.get()));
}

// Random well-formed documents with everything a rule file may hold.
class DocumentGenerator {
public:
    explicit DocumentGenerator(std::uint32_t seed) : random_(seed) {}

    std::string document() {
        std::string out;
        if (chance(50)) out += "<?xml version=\"1.0\"?>";
        misc(out);
        // The comment in the internal subset holds a bracket followed by a closing angle, so a
        // reader that takes the first such pair for the end of the declaration goes wrong.
        if (chance(20)) out += chance(50) ? "<!DOCTYPE automaton>" : "<!DOCTYPE automaton [\n <!ELEMENT automaton ANY>\n <!-- ]> -->\n]>";
        misc(out);
        element(out, 0);
        misc(out);
        return out;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1. The standard leaves the distribution's arithmetic
    // to the library, so a seed repeats its documents with the same library, not necessarily with
    // another.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items) { return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))]; }

    std::string name() {
        static const std::vector<std::string> names = {
            "automaton", "cell_type", "Cell_Type", "NAME", "r", "g", "b", "rule", "pattern_x", "a-b", "a.b",
            "_u", "x1", "caf\xC3\xA9"};
        if (chance(70)) return pick(names);
        // A name may not begin with a digit, a dot or a hyphen, so these are only in the second
        // alphabet. Together the two parts give 1 to 6 characters.
        static const std::string start = "abcXYZ_", rest = "abcXYZ_019.-";
        std::string s(1, start[static_cast<std::size_t>(below(static_cast<int>(start.size())))]);
        for (int n = below(6); n > 0; --n) s += rest[static_cast<std::size_t>(below(static_cast<int>(rest.size())))];
        return s;
    }

    std::string chunk(const std::string& alphabet, int max_length) {
        // Two of these fit in one byte, the last being the top value 255; the middle one is U+20AC
        // and does not. It alone decides whether a document stays within the 8-bit limit of the
        // UTF-16 test.
        static const std::vector<std::string> wide = {"\xC3\xA9", "\xE2\x82\xAC", "\xC3\xBF"};
        std::string s;
        for (int n = 1 + below(max_length); n > 0; --n) {
            if (chance(3)) s += pick(wide);
            else s += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        }
        return s;
    }

    void misc(std::string& out) {
        for (int n = below(3); n > 0; --n) {
            const int kind = below(3);
            if (kind == 0) out += pick(std::vector<std::string>{" ", "\n", "\t", "\r\n  "});
            else if (kind == 1) comment(out);
            else processing_instruction(out);
        }
    }

    // The alphabet has no hyphen, since two in a row would be ill-formed. Likewise the instruction
    // below has no question mark, so it cannot end early.
    void comment(std::string& out) { out += "<!--" + chunk(" abc<>&]'\"\n", 8) + "-->"; }
    void processing_instruction(std::string& out) { out += "<?target" + std::to_string(below(9)) + " " + chunk("abc <>&-\"", 6) + "?>"; }

    void text(std::string& out) {
        // Two of the five outcomes are plain text. Its alphabet leaves out the opening angle, the
        // ampersand and the closing bracket, which would start markup or help form a CDATA end
        // mark.
        switch (below(5)) {
            case 0: out += pick(std::vector<std::string>{"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"}); break;
            case 1: {
                const int code = 33 + below(94);  // printable, never white space
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, chance(50) ? "&#%d;" : chance(50) ? "&#x%x;" : "&#x%X;", code);
                out += buffer;
                break;
            }
            case 2: out += "<![CDATA[" + chunk(" \t\nab<&>'\"", 6) + "]]>"; break;
            default: out += chunk("  \t\n\nabcXYZ019.,;:!?'\"=/>", 10);
        }
    }

    void attributes(std::string& out) {
        // below(3) - 1 runs from -1 to 1, so there are 0 to 2 attributes, numbered so that no name
        // repeats within an element.
        for (int i = below(3) - 1; i >= 0; --i) {
            const char quote = chance(50) ? '"' : '\'';
            out += " a" + std::to_string(i) + (chance(50) ? "=" : " = ") + quote + chunk(" abc=/>", 5) + quote;
        }
    }

    void element(std::string& out, int depth) {
        const std::string tag = name();
        out += "<" + tag;
        attributes(out);
        if (chance(15)) {
            out += chance(50) ? "/>" : " />";
            return;
        }
        out += ">";
        for (int n = below(6); n > 0; --n) {
            // Kinds 7 to 9 nest another element, but only down to depth 5; there they add nothing,
            // which bounds the recursion. Text pieces drawn one after another join into a single
            // run.
            const int kind = below(10);
            if (kind < 5) text(out);
            else if (kind == 5) comment(out);
            else if (kind == 6) processing_instruction(out);
            else if (depth < 5) element(out, depth + 1);
        }
        out += "</" + tag + (chance(20) ? " >" : ">");
    }

    std::mt19937 random_;
};

// UTF-8 to UTF-16 code units (all the generator writes lies in the basic plane).
std::vector<unsigned> utf16_units(const std::string& utf8) {
    std::vector<unsigned> units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The first byte tells the length: E2 82 AC has three bytes and builds up 2, then 82 hex,
        // then 20AC hex. The input must be well-formed and without four-byte characters.
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        unsigned code = length == 1 ? c : length == 2 ? (c & 0x1Fu) : (c & 0x0Fu);
        for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        units.push_back(code);
        i += static_cast<std::size_t>(length);
    }
    return units;
}

std::string utf16_bytes(const std::vector<unsigned>& units, bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (unsigned u : units) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        // Built from a list of characters, not a C string, because the high byte is 0 for ASCII:
        // big-endian 'a' is 00 61.
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// What the reader makes of UTF-16: every character in one byte.
std::string to_8bit(const std::string& utf8) {
    std::string out;
    // Keeps the low byte only, so the result is right just for units up to 255; the test checks
    // that before it converts a tree.
    for (unsigned u : utf16_units(utf8)) out += static_cast<char>(u);
    return out;
}

Tree to_8bit(Tree tree) {
    tree.name = to_8bit(tree.name);
    if (tree.text) tree.text = to_8bit(*tree.text);
    for (Tree& child : tree.children) child = to_8bit(std::move(child));
    return tree;
}

constexpr int document_count = 3000;

TEST(XmlReaderAgainstLibxml2, SeesTheSameTreeAndTexts) {
    DocumentGenerator generator(20261215);
    int compared = 0;
    for (int i = 0; i < document_count; ++i) {
        const std::string bytes = generator.document();
        SCOPED_TRACE(bytes);
        const std::optional<Tree> expected = parse_with_libxml2(bytes);
        ASSERT_TRUE(expected) << "the generator wrote a document libxml2 refuses";
        XmlDocument document;
        const XmlResult result = document.parse(bytes);
        ASSERT_TRUE(result) << result.description() << " at " << result.line << ":" << result.column;
        const std::vector<XmlElement> top = document.top_level().children();
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(from_reader(top.front()), *expected);
        ++compared;
    }
    EXPECT_EQ(compared, document_count);
}

TEST(XmlReaderAgainstLibxml2, ReadsUtf16AsLibxml2DoesWhereItFitsIn8Bits) {
    DocumentGenerator generator(7);
    for (int i = 0; i < document_count / 3; ++i) {
        const std::string utf8 = generator.document();
        const std::vector<unsigned> units = utf16_units(utf8);
        const bool fits = std::all_of(units.begin(), units.end(), [](unsigned u) { return u <= 255; });
        for (bool big_endian : {false, true}) {
            // The XML declaration names no encoding, so the byte order mark is what tells both
            // parsers the form.
            const std::string bytes = utf16_bytes(units, big_endian);
            SCOPED_TRACE(utf8);
            const std::optional<Tree> expected = parse_with_libxml2(bytes);
            ASSERT_TRUE(expected);
            XmlDocument document;
            const XmlResult result = document.parse(bytes);
            // One character above 255 makes the reader refuse the whole document, although libxml2
            // has read it.
            if (!fits) {
                EXPECT_EQ(result.status, XmlStatus::CharConversionError);
                continue;
            }
            ASSERT_TRUE(result) << result.description() << " at " << result.line << ":" << result.column;
            // libxml2 hands out UTF-8 whatever the input, so its tree is converted before the
            // comparison.
            EXPECT_EQ(from_reader(document.top_level().children().at(0)), to_8bit(*expected));
        }
    }
}

}  // namespace
}  // namespace cellsim
