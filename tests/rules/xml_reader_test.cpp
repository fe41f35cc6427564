/*
 * Feeds whole XML documents, as byte strings or as files in a temporary directory, to the rule
 * file parser and compares what comes back. Malformed input is judged by the result's status,
 * line, column and message; well-formed input by walking from `document.root()` through `child`,
 * `children` and `element_text`. Most checks loop over tables of cases, with a trace naming the
 * document that failed. The caller owns the `XmlDocument`, and some tests parse into the same one
 * twice, so a later parse has to replace what an earlier one left there.
 */
#include "rules/xml_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "rules/rule_loader.hpp"

namespace cellsim {
namespace {

using namespace std::string_literals;

// Fixes the wanted root name for the in-memory tests. The bytes arrive as a view with a length, so
// a document holding NULs, as the UTF-16 ones do, is passed on whole; the tree is then read from
// the caller's `document`.
XmlResult parse(XmlDocument& document, std::string_view bytes) {
    return parse_xml_root(document, bytes, "automaton");
}

// The document is a `std::string` because several cases contain NUL bytes. Those are written with
// the `s` suffix: a plain literal would go through the `const char*` constructor and be cut at its
// first NUL.
struct FaultCase {
    std::string document;
    XmlStatus status;
    int line;
    // Counted from 1. `<automaton>` fills columns 1 to 11, so a bad reference right after it is at
    // 12, and the `&` in `<automaton>a & b` at 14. A missing end tag is placed at the innermost
    // element still open: in `<automaton>\n <a><b>x</b>\n` that is `<a>` at 2, 2, since `<b>` was
    // closed.
    int column;
};

// Each malformed document and the place its fault is reported at.
const FaultCase fault_cases[] = {
    {"", XmlStatus::Empty, 0, 0},
    {" \r\n\t ", XmlStatus::Empty, 0, 0},
    {"\xEF\xBB\xBF", XmlStatus::Empty, 0, 0},
    {"<automaton>", XmlStatus::MissingEndTag, 1, 1},
    {"<automaton>\n  <cell_type>\n</automaton>", XmlStatus::MissingEndTag, 2, 3},
    {"<automaton>\n <a><b>x</b>\n", XmlStatus::MissingEndTag, 2, 2},
    {"<automaton>< name/></automaton>", XmlStatus::MissingTagName, 1, 13},
    {"<automaton><1st/></automaton>", XmlStatus::MissingTagName, 1, 13},
    {"<automaton>a < b</automaton>", XmlStatus::MissingTagName, 1, 15},
    {"<", XmlStatus::MissingTagName, 1, 2},
    {"<automaton></ automaton>", XmlStatus::MissingEndTagName, 1, 14},
    {"<automaton></>", XmlStatus::MissingEndTagName, 1, 14},
    {"<automaton></automaton", XmlStatus::MissingEndTagName, 1, 23},
    {"<automaton></automaton x>", XmlStatus::MissingEndTagName, 1, 24},
    {"<automaton></width></automaton>", XmlStatus::UnmatchedEndTag, 1, 12},
    {"</automaton>", XmlStatus::UnmatchedEndTag, 1, 1},
    {"<automaton/>\n</automaton>", XmlStatus::UnmatchedEndTag, 2, 1},
    {"<automaton>\n<!-- open </automaton>", XmlStatus::UnmatchedEndClearTag, 2, 1},
    {"<automaton><t><![CDATA[ x </t></automaton>", XmlStatus::UnmatchedEndClearTag, 1, 15},
    {"<!DOCTYPE automaton [ <!ENTITY e 'x'> <automaton/>", XmlStatus::UnmatchedEndClearTag, 1, 1},
    {"<!DOCTYPE automaton '>", XmlStatus::UnmatchedEndClearTag, 1, 1},
    {"<?xml version='1.0'\n<automaton/>", XmlStatus::UnmatchedEndClearTag, 1, 1},
    {"text<automaton/>", XmlStatus::UnexpectedToken, 1, 1},
    {"<automaton/>\n  x", XmlStatus::UnexpectedToken, 2, 3},
    {"&amp;<automaton/>", XmlStatus::UnexpectedToken, 1, 1},
    {"<automaton a=1/>", XmlStatus::UnexpectedToken, 1, 14},
    {"<automaton a/>", XmlStatus::UnexpectedToken, 1, 13},
    {"<automaton a='1'b='2'/>", XmlStatus::UnexpectedToken, 1, 17},
    {"<automaton a='1/>", XmlStatus::UnexpectedToken, 1, 14},
    {"<automaton/ >", XmlStatus::UnexpectedToken, 1, 12},
    {"<automaton", XmlStatus::UnexpectedToken, 1, 1},
    {"<automaton a", XmlStatus::UnexpectedToken, 1, 1},
    {"<automaton><!ELEMENT x></automaton>", XmlStatus::UnexpectedToken, 1, 12},
    {"<automaton><!DOCTYPE x></automaton>", XmlStatus::UnexpectedToken, 1, 12},
    {"<![CDATA[x]]><automaton/>", XmlStatus::UnexpectedToken, 1, 1},
    {"<automaton>a\0b</automaton>"s, XmlStatus::UnexpectedToken, 1, 13},
    {"<rules><width>4</width></rules>", XmlStatus::FirstTagNotFound, 0, 0},
    {"<!-- only a comment -->", XmlStatus::FirstTagNotFound, 0, 0},
    {"<automaton>&nbsp;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"<automaton>\n  &AMP;</automaton>", XmlStatus::UnknownCharacterEntity, 2, 3},
    {"<automaton>&amp</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"<automaton>a & b</automaton>", XmlStatus::UnknownCharacterEntity, 1, 14},
    {"<automaton>&#;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"<automaton>&#x;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"<automaton>&#12a;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"<automaton>&#X41;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"<automaton>&#256;</automaton>", XmlStatus::CharacterCodeAbove255, 1, 12},
    {"<automaton>x&#x100;</automaton>", XmlStatus::CharacterCodeAbove255, 1, 13},
    {"<automaton>&#99999999999999999999999;</automaton>", XmlStatus::CharacterCodeAbove255, 1, 12},
    {"\xFF\xFE<\0a\0>\0\x01\x01<\0/\0a\0>\0"s, XmlStatus::CharConversionError, 0, 0},
    {"\xFE\xFF\0<\0a\0"s, XmlStatus::CharConversionError, 0, 0},
    {"\xFF\xFE<\0a\0/\0>\0!"s, XmlStatus::CharConversionError, 0, 0},
    // Columns count characters: a two-byte UTF-8 letter is one column, a Latin-1 byte too.
    {"<automaton>\xC3\xA9&bad;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 13},
    {"<automaton>\xE9&bad;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 13},
    {"\xEF\xBB\xBF<automaton>&bad;</automaton>", XmlStatus::UnknownCharacterEntity, 1, 12},
    {"\xFF\xFE<\0a\0>\0\r\0\n\0&\0;\0<\0/\0a\0>\0"s, XmlStatus::UnknownCharacterEntity, 2, 1},
};

TEST(XmlReader, ReportsEachFaultWithItsPlace) {
    for (const FaultCase& c : fault_cases) {
        // PrintToString escapes control and NUL bytes, which would garble the trace if printed
        // raw.
        SCOPED_TRACE(testing::PrintToString(c.document));
        // A new document for each case, so that the empty root checked below cannot depend on the
        // case before.
        XmlDocument document;
        const XmlResult result = parse(document, c.document);
        // MissingEndTag has to convert to false as well, although its text begins with "Warning".
        EXPECT_FALSE(result);
        EXPECT_EQ(result.status, c.status) << result.description();
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.column, c.column);
        // A failed parse hands out no partial tree, even where a complete root came before the
        // fault, as in `<automaton/>\n  x`.
        EXPECT_TRUE(document.root().empty());
    }
}

TEST(XmlReader, DescribesEveryStatusWithItsText) {
    const std::pair<XmlStatus, const char*> texts[] = {
        {XmlStatus::MissingEndTag, "Warning: Unmatched end tag"},
        {XmlStatus::Empty, "Error: No XML data"},
        {XmlStatus::MissingTagName, "Error: Missing start tag name"},
        {XmlStatus::MissingEndTagName, "Error: Missing end tag name"},
        {XmlStatus::UnmatchedEndTag, "Error: Unmatched end tag"},
        {XmlStatus::UnmatchedEndClearTag, "Error: Unmatched clear tag end"},
        {XmlStatus::UnexpectedToken, "Error: Unexpected token found"},
        {XmlStatus::FileNotFound, "Error: File not found"},
        {XmlStatus::NotRegularFile, "Error: Not a regular file (a directory, FIFO or device)"},
        {XmlStatus::FileTooLarge, "Error: File larger than 64 MiB"},
        {XmlStatus::FirstTagNotFound, "Error: First Tag not found"},
        {XmlStatus::UnknownCharacterEntity, "Error: Unknown character entity"},
        {XmlStatus::CharacterCodeAbove255,
         "Error: Character code above 255 is forbidden in MultiByte char mode."},
        {XmlStatus::CharConversionError, "Error: unable to convert between WideChar and MultiByte chars"},
    };
    for (const auto& [status, text] : texts) {
        // Built by hand rather than by parsing, so the texts of the file statuses are checked
        // without touching a file.
        const XmlResult result{status, 0, 0, {}};
        EXPECT_STREQ(result.description(), text);
    }
}

TEST(XmlReader, BuildsTheMessageShownToTheUser) {
    XmlDocument document;
    XmlResult result = parse(document, "<automaton>\n <a>&bad;</a></automaton>");
    EXPECT_EQ(result.message("rules/life.xml"),
              "XML Parsing error inside file 'rules/life.xml'.\n"
              "Error: Unknown character entity\n"
              "At line 2, column 5.\n");
    // Well-formed, but with the wrong root. The message still prints its place as zeros and gains
    // a last line naming the root that was asked for.
    result = parse(document, "<rules/>");
    EXPECT_EQ(result.message("r.xml"),
              "XML Parsing error inside file 'r.xml'.\n"
              "Error: First Tag not found\n"
              "At line 0, column 0.\n"
              "First Tag should be 'automaton'.\n");
}

// Gives each test an empty directory and removes it afterwards. The process id keeps test
// processes running at the same time apart; tests within one process reuse the same path, so each
// relies on the `TearDown` of the one before.
class TempDir : public testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("cellsim_xml_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the bytes as given. The stream is a temporary, destroyed at the end of
        // this statement, so the file is flushed and closed before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

using XmlFile = TempDir;

// A rule file read as the loader reads it, then parsed.
XmlResult open_root(XmlDocument& document, const std::string& path) {
    const RuleFileBytes file = read_rule_file(path);
    // `fault` converts to true when the read went well, as a parse result does, so `!` here means
    // that reading failed. That result is returned unchanged and the parser is not run.
    if (!file.fault) return file.fault;
    return parse_xml_root(document, file.bytes, "automaton");
}

TEST_F(XmlFile, OpensAFileAndFindsItsRoot) {
    XmlDocument document;
    const XmlResult result = open_root(document, write("a.xml", "<automaton><w>7</w></automaton>"));
    ASSERT_TRUE(result) << result.description();
    EXPECT_EQ(element_text(child(document.root(), "w")), "7");
}

TEST_F(XmlFile, OnlyARegularFileWithinTheLimitIsRead) {
    // Neither the FIFO (opening it would wait for a writer) nor the device (it never ends) nor
    // the sparse file of 10 GB is opened or read: each is refused at once.
    const std::string fifo = (dir / "fifo.xml").string();
    // No process ever opens the FIFO for writing, so a plain blocking open for reading would not
    // return.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = write("sparse.xml", "");
    // 10 << 30 is 10,737,418,240, too large for a 32-bit int, hence the 64-bit operand. Growing
    // the file this way writes no data.
    std::filesystem::resize_file(sparse, std::uint64_t{10} << 30);
    const std::string limit = write("limit.xml", "<automaton/>");
    std::filesystem::resize_file(limit, max_xml_file_bytes);  // NULs after the root: read, refused
    const std::string beyond = write("beyond.xml", "<automaton/>");
    // One byte above the limit, paired with the file of exactly the limit: together they pin the
    // comparison, the first being refused by its size and the second getting as far as the parser.
    std::filesystem::resize_file(beyond, max_xml_file_bytes + 1);
    const std::pair<std::string, XmlStatus> cases[] = {
        {(dir / "missing.xml").string(), XmlStatus::FileNotFound},
        {dir.string(), XmlStatus::NotRegularFile},
        {fifo, XmlStatus::NotRegularFile},
        {"/dev/zero", XmlStatus::NotRegularFile},
        {sparse, XmlStatus::FileTooLarge},
        {beyond, XmlStatus::FileTooLarge},
        {limit, XmlStatus::UnexpectedToken},
    };
    ::alarm(30);  // a read that blocks ends the test instead of hanging it
    for (const auto& [path, status] : cases) {
        XmlDocument document;
        const XmlResult result = open_root(document, path);
        EXPECT_EQ(result.status, status) << path;
        // Only the file of exactly the limit reaches the parser, so only its fault has a place in
        // the text. The others are refused while reading and report zeros.
        if (status != XmlStatus::UnexpectedToken) {
            EXPECT_EQ(result.line, 0);
            EXPECT_EQ(result.column, 0);
        }
    }
    ::alarm(0);
}

// The text of the root's child "pick" for each way of finding the root.
struct RootCase {
    std::string document;
    // The numbers tell candidate roots apart: with `<automaton>` elements holding 4 and 5 side by
    // side, "4" shows that the first was taken.
    std::optional<std::string> pick;  // nullopt: no root is found
};

// Names match in any letter case and the first match in document order wins: in a wrapper holding
// `AUTOMATON` with 2 and then `automaton` with 3, the answer is 2. The search inside a lone
// wrapper goes one level down and no further. A byte order mark does not count as something beside
// the wrapper, but an XML declaration does.
const RootCase root_cases[] = {
    {"<automaton><pick>1</pick></automaton>", "1"},
    {"<Automaton><pick>1</pick></Automaton>", "1"},
    {"\n  <automaton><pick>1</pick></automaton>\n", "1"},
    {"<?xml version=\"1.0\"?>\n<!-- rules -->\n<automaton><pick>1</pick></automaton>", "1"},
    {"<!DOCTYPE automaton>\n<automaton><pick>1</pick></automaton>", "1"},
    // One top-level element and nothing else: the root may be one of its children.
    {"<wrapper><automaton><pick>2</pick></automaton></wrapper>", "2"},
    {"\xEF\xBB\xBF<wrapper><automaton><pick>2</pick></automaton></wrapper>", "2"},
    {"<wrapper><x/><AUTOMATON><pick>2</pick></AUTOMATON><automaton><pick>3</pick></automaton></wrapper>", "2"},
    {"<wrapper><x><automaton><pick>2</pick></automaton></x></wrapper>", std::nullopt},
    // Anything beside the one element: only top-level elements are looked at.
    {"<?xml version=\"1.0\"?><wrapper><automaton><pick>2</pick></automaton></wrapper>", std::nullopt},
    {"<!-- c --><wrapper><automaton/></wrapper>", std::nullopt},
    {"<wrapper><automaton/></wrapper><?pi?>", std::nullopt},
    {"<other/><automaton><pick>4</pick></automaton><automaton><pick>5</pick></automaton>", "4"},
    {"<automaton><pick>6</pick></automaton><other><automaton/></other>", "6"},
    {"<other><automaton/></other><!-- c -->", std::nullopt},
};

TEST(XmlReader, FindsTheRoot) {
    for (const RootCase& c : root_cases) {
        SCOPED_TRACE(c.document);
        XmlDocument document;
        const XmlResult result = parse(document, c.document);
        if (!c.pick) {
            EXPECT_EQ(result.status, XmlStatus::FirstTagNotFound);
            // The result carries the name that `parse` asked for.
            EXPECT_EQ(result.expected_root, "automaton");
            // The checks below read the root, and there is none here.
            continue;
        }
        ASSERT_TRUE(result) << result.description();
        // Not a plain comparison, as some of these roots are spelled `Automaton` or `AUTOMATON`.
        EXPECT_TRUE(same_name(document.root().name(), "automaton"));
        EXPECT_EQ(element_text(child(document.root(), "pick")), c.pick);
    }
}

struct TextCase {
    std::string content;  // what stands between <t> and </t>
    // nullopt means that no text was found, which is also the answer for content made of blanks
    // only.
    std::optional<std::string> text;
};

// Blanks written literally are trimmed at both ends, those from references stay: two blanks,
// `&#10;` and two blanks give a single line feed. CDATA joins the text around it, so
// `fi<![CDATA[re]]>s` is "fires"; its references stay undecoded, though its outer blanks are
// trimmed. A comment, a processing instruction or an element ends the run, and a run of blanks
// alone is passed over in favour of a later one.
const TextCase text_cases[] = {
    {"fire", "fire"},
    {"\n    fire \t\r\n", "fire"},
    {"", std::nullopt},
    {" \n\t\r ", std::nullopt},
    {"two  words", "two  words"},
    {"a &lt;b&gt; &amp; &apos;&quot;", "a <b> & '\""},
    {"&#65;&#x42;&#x6a;&#x6A;&#0065;", "ABjjA"},
    {"&#32;x&#9;", " x\t"},
    {"  &#10;  ", "\n"},
    {"&#0;", "\0"s},
    {"&#255;&#xff;", "\xFF\xFF"},
    {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    {"<![CDATA[ <raw> &amp; ]]>", "<raw> &amp;"},
    {"fi<![CDATA[re]]>s", "fires"},
    {"<![CDATA[  ]]>", std::nullopt},
    {"fi<!-- c -->re", "fi"},
    {"fi<?pi?>re", "fi"},
    {"  <!-- c -->\n  fire\n", "fire"},
    {"first<b/>second", "first"},
    {"<b>inner</b> after ", "after"},
    {"<b>inner</b>", std::nullopt},
};

TEST(XmlReader, TakesTheFirstRunOfCharacterData) {
    for (const TextCase& c : text_cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        XmlDocument document;
        // The assertion leaves the whole test at the first content that does not parse, as there
        // would be no tree to read.
        ASSERT_TRUE(parse(document, "<automaton><t>" + c.content + "</t></automaton>"));
        EXPECT_EQ(element_text(child(document.root(), "t")), c.text);
    }
}

TEST(XmlReader, FindsChildrenByNameIgnoringLetterCase) {
    XmlDocument document;
    // `<Name>` is closed by `</NAME>`, so end tags are matched without regard to letter case too.
    // Both quote styles are used for the attributes.
    ASSERT_TRUE(parse(document,
                      "<automaton version='2' x=\"y\">"
                      "<Cell_Type n=\"1\"><Name>a</NAME></Cell_Type>"
                      "<other><cell_type><name>deep</name></cell_type></other>"
                      "<CELL_TYPE><name>b</name></CELL_TYPE>"
                      "<cell_type/>"
                      "</automaton>"));
    const XmlElement root = document.root();
    // `Cell_Type`, `CELL_TYPE` and the empty `cell_type`; the one inside `<other>` is not a direct
    // child.
    EXPECT_EQ(child_count(root, "cell_type"), 3);
    EXPECT_EQ(child_count(root, "CELL_type"), 3);
    EXPECT_EQ(child_count(root, "name"), 0);  // direct children only
    EXPECT_EQ(element_text(child(child(root, "cell_type", 0), "name")), "a");
    // The index counts matching children only, from 0. `<other>` takes no index, so 1 is the
    // element holding "b" and not the nested "deep".
    EXPECT_EQ(element_text(child(child(root, "cell_type", 1), "name")), "b");
    // `empty()` tells whether the handle refers to an element, not whether the element has
    // content.
    EXPECT_FALSE(child(root, "cell_type", 2).empty());
    // An index past the last match, or a negative one, gives an empty handle.
    EXPECT_TRUE(child(root, "cell_type", 3).empty());
    EXPECT_TRUE(child(root, "cell_type", -1).empty());
    EXPECT_EQ(children(root, "Cell_Type").size(), 3u);
    // The name keeps the document's spelling, whatever spelling was searched for.
    EXPECT_EQ(child(root, "cell_type", 1).name(), "CELL_TYPE");
    EXPECT_FALSE(same_name("cell_type", "cell_typ"));
    EXPECT_FALSE(same_name("\xC9", "\xE9"));  // only ASCII letters fold
}

// Because each of these calls accepts an empty handle, lookups can be nested, as in
// `element_text(child(child(...)))`, without testing every step: a missing element ends as
// nullopt.
TEST(XmlReader, AnEmptyHandleHasNothing) {
    const XmlElement none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(child_count(none, "x"), 0);
    EXPECT_TRUE(child(none, "x").empty());
    EXPECT_TRUE(children(none, "x").empty());
    EXPECT_EQ(element_text(none), std::nullopt);
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.line(), 0);
}

// Lines of start tags: after comments, CDATA and references that span lines, in UTF-16 too.
TEST(XmlReader, KnowsTheLineOfEveryStartTag) {
    const std::string text =
        "<?xml version='1.0'?>\n"
        "<!-- two\nlines -->\n"
        "<automaton>\n"
        "  <a>x<![CDATA[\n\n]]></a><b\n"
        "  />\n"
        "  <c>&#10;\n"
        "    <d/></c>\r\n"
        "<e/></automaton>";
    std::string utf16 = "\xFF\xFE";
    // Little-endian, low byte first. A zero high byte is enough, since the text is all ASCII.
    for (char c : text) utf16 += {c, '\0'};
    for (const std::string& bytes : {text, utf16}) {
        XmlDocument document;
        ASSERT_TRUE(parse(document, bytes));
        const XmlElement root = document.root();
        EXPECT_EQ(root.line(), 4);
        EXPECT_EQ(child(root, "a").line(), 5);
        EXPECT_EQ(child(root, "b").line(), 7);  // after the CDATA section's two line feeds
        EXPECT_EQ(child(root, "c").line(), 9);
        EXPECT_EQ(child(child(root, "c"), "d").line(), 10);  // a referenced line feed is no line
        // The `\r\n` after `</c>` is one line end, so `<e/>` is on 11 and not 12.
        EXPECT_EQ(child(root, "e").line(), 11);
    }
}

TEST(XmlReader, ConvertsUtf16WithAByteOrderMark) {
    // The same letter twice, once as the byte E9 and once as a reference: 233 is 14 * 16 + 9, or
    // E9. Both must come out as that one byte and not as a two-byte UTF-8 sequence.
    const std::string text = "<automaton><t>caf\xE9 &#233;</t></automaton>";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (char c : text) {
        little += {c, '\0'};
        big += {'\0', c};
    }
    for (const std::string& bytes : {little, big}) {
        XmlDocument document;
        ASSERT_TRUE(parse(document, bytes));
        EXPECT_EQ(element_text(child(document.root(), "t")), "caf\xE9 \xE9");
    }
}

TEST(XmlReader, SkipsTheDocumentTypeWithoutExpandingIt) {
    const std::string doctype =
        "<!DOCTYPE automaton SYSTEM 'file:///etc/passwd' [\n"
        "  <!ENTITY e \"a>]b\"> <!-- ] > ' --> <!ENTITY f SYSTEM 'file:///etc/hostname'>\n"
        "]>\n";
    XmlDocument document;
    ASSERT_TRUE(parse(document, doctype + "<automaton><t>x</t></automaton>"));
    EXPECT_EQ(element_text(child(document.root(), "t")), "x");
    // `f` is declared above and is still unknown, as declarations are skipped and not recorded.
    // `<automaton>` and `<t>` take 11 + 3 columns, so the `&` is at 15.
    const XmlResult result = parse(document, doctype + "<automaton><t>&f;</t></automaton>");
    EXPECT_EQ(result.status, XmlStatus::UnknownCharacterEntity);
    EXPECT_EQ(result.line, 4);
    EXPECT_EQ(result.column, 15);
}

TEST(XmlReader, CopesWithDeepNesting) {
    // Deep enough that one nested call per level, in parsing or in freeing the tree, could exhaust
    // the stack.
    constexpr int depth = 200000;
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    XmlDocument document;
    EXPECT_TRUE(parse(document, "<automaton>" + open + "x" + close + "</automaton>"));
    const XmlResult result = parse(document, "<automaton>" + open);
    EXPECT_EQ(result.status, XmlStatus::MissingEndTag);
    // All on one line: the first `<a>` is at column 12 and each is 3 wide, so the innermost open
    // one is at 12 + 3 * 199999 = 600009.
    EXPECT_EQ(result.column, 12 + 3 * (depth - 1));
}

}  // namespace
}  // namespace cellsim
