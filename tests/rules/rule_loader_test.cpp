/*
 * Checks the rule loader by feeding it small XML documents and comparing the fields it leaves in
 * an Automaton. Documents held in memory go through load and loaded, while automaton_of and
 * with_condition wrap a fragment so that a test spells out just the elements it is about. The two
 * text conversions, integer_from_text and probability_from_text, are tested directly and again
 * through whole documents. The tests of the RuleFile fixture load real files from a temporary
 * directory, because they concern refusals, running out of memory and reloading over an existing
 * rule set.
 */
#include "rules/rule_loader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "automaton/automaton.hpp"
#include "tests/support/memory_limit.hpp"

namespace cellsim {
namespace {

// The source directory is pasted in as a string literal at compile time, so the fixture is found
// whatever directory the tests run from.
const std::string example_path = CELLSIM_SOURCE_DIR "/tests/fixtures/rules/life_example.xml";

// Loads a document from memory into the automaton; the test fails when it is refused.
void load(Automaton& automaton, const std::string& xml) {
    const Outcome outcome = load_rules_from_bytes(automaton, xml, "test.xml");
    // ASSERT_TRUE returns from this function alone. After a refused load the calling test goes on,
    // with the automaton as the loader left it.
    ASSERT_TRUE(outcome) << outcome.message;
}

// Returns an automaton even when the load was refused. That is why many callers reach into the
// result with at(), which throws on a missing element where operator[] would read out of bounds.
Automaton loaded(const std::string& xml) {
    Automaton automaton(64, 48);
    load(automaton, xml);
    return automaton;
}

// The opening tag is 11 characters long. The boundary test inserts text at that offset, so adding
// an attribute or a space here would break it.
std::string automaton_of(const std::string& body) { return "<automaton>" + body + "</automaton>"; }

// A cell type with one rule holding one condition made of the given children.
std::string with_condition(const std::string& children) {
    return automaton_of("<cell_type><name>a</name><rule><change_to>a</change_to><condition>" + children +
                        "</condition></rule></cell_type>");
}

// The reference points into the automaton. Called on a temporary, as in
// only_condition(loaded(...)), it is valid only until the end of that full expression, so read a
// field at once or keep the automaton in a variable.
const Condition& only_condition(const Automaton& automaton) {
    return automaton.cell_types.at(0).rules.at(0).conditions.at(0);
}

// A cell type of one rule with one condition, as each of the example's two types is.
void expect_one_rule(const CellType& type, std::array<std::uint8_t, 3> colour, const std::string& change_to,
                     std::int32_t chance, const Condition& expected) {
    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, but not at those inside parentheses.
    EXPECT_EQ((std::array{type.r, type.g, type.b}), colour);
    // The size is asserted before rules[0] is read. A mismatch leaves this helper only, so the
    // caller still checks its other type, and SCOPED_TRACE tells which of the two failed.
    ASSERT_EQ(type.rules.size(), 1u);
    EXPECT_EQ(type.rules[0].change_to, change_to);
    EXPECT_EQ(type.rules[0].chance, chance);
    ASSERT_EQ(type.rules[0].conditions.size(), 1u);
    const Condition& c = type.rules[0].conditions[0];
    EXPECT_EQ(c.check_for, expected.check_for);
    EXPECT_EQ(c.min, expected.min);
    EXPECT_EQ(c.max, expected.max);
    EXPECT_EQ(c.radius, expected.radius);
    EXPECT_EQ(c.pattern, expected.pattern);
}

TEST(RuleLoader, ReadsTheExampleRuleSet) {
    Automaton automaton(64, 48);
    const Outcome outcome = load_rules(automaton, example_path);
    ASSERT_TRUE(outcome) << outcome.message;
    // The automaton was built with 64 and 48, so 40 and 30 can only have come from the file.
    EXPECT_EQ(automaton.width, 40);
    EXPECT_EQ(automaton.height, 30);
    EXPECT_EQ(automaton.default_cell, 0);
    EXPECT_EQ(automaton.outside_cell, 0);
    EXPECT_EQ(automaton.type_by_name, (std::map<std::string, std::int32_t>{{"dead", 0}, {"live", 1}}));
    ASSERT_EQ(automaton.cell_types.size(), 2u);

    {
        SCOPED_TRACE("dead");
        // The condition's values are, in order, the names to check for, min, max, radius and
        // pattern: here exactly 3 of "live" within radius 1 of a square.
        expect_one_rule(automaton.cell_types[0], {0, 0, 0}, "live", 100, Condition{{"live"}, 3, 3, 1, PatternSquare});
    }
    {
        SCOPED_TRACE("live");
        expect_one_rule(automaton.cell_types[1], {255, 255, 0}, "dead", 50, Condition{{"live"}, 0, 1, 1, PatternCross});
    }
}

TEST(RuleLoader, AnEmptyRuleSetGivesTheDefaults) {
    // The third document shows that the automaton element need not be the root: it is also found
    // inside another element.
    for (const std::string xml : {"<automaton/>", "<?xml version='1.0'?>\n<!-- c -->\n<automaton></automaton>",
                                  "<rules><automaton/></rules>"}) {
        SCOPED_TRACE(xml);
        const Automaton automaton = loaded(xml);
        // The size becomes 32 by 20 although the automaton was built with 64 and 48. A document
        // without width and height therefore sets the defaults instead of leaving the size alone.
        EXPECT_EQ(automaton.width, 32);
        EXPECT_EQ(automaton.height, 20);
        EXPECT_TRUE(automaton.cell_types.empty());
        EXPECT_TRUE(automaton.type_by_name.empty());
        EXPECT_EQ(automaton.default_cell, 0);
        EXPECT_EQ(automaton.outside_cell, -1);
    }
}

TEST(RuleLoader, ReadsElementNamesWithoutRegardToCaseButNamesExactly) {
    // Tags match in any case, but the text of a name keeps its case and loses just the white space
    // around it: "\n   live\n  " is stored as "live".
    const Automaton automaton = loaded(
        "<Automaton><CELL_TYPE><NAME>\n   live\n  </NAME><Rule><Change_To>Live</Change_To>"
        "<CONDITION><Check_For>LIVE</Check_For><check_for>live</check_for></CONDITION></Rule></CELL_TYPE>"
        "</Automaton>");
    EXPECT_EQ(automaton.type_by_name, (std::map<std::string, std::int32_t>{{"live", 0}}));
    const Rule& rule = automaton.cell_types.at(0).rules.at(0);
    EXPECT_EQ(rule.change_to, "Live");
    // Names that differ in case alone stay separate entries, in document order, because the
    // comparison of names is exact.
    EXPECT_EQ(rule.conditions.at(0).check_for, (std::vector<std::string>{"LIVE", "live"}));
}

TEST(RuleLoader, ReadsIntegersAsAtoiDoes) {
    // The conversion skips leading white space, takes one optional sign and then digits up to the
    // first other character. So "3.9" stops at the point and gives 3, "0x1F" stops at the x and
    // gives 0, and "+-3" has no digit after its sign and gives 0.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12abc", 12}, {"abc", 0}, {"-4", -4}, {"+7", 7}, {"3.9", 3}, {"0x1F", 0}, {"", 0}, {"-", 0},
        {"+-3", 0}, {" \t 42", 42}, {"007", 7}, {"- 5", 0}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        // Beyond 32 bits the value stops at the nearest limit.
        {"2147483648", INT32_MAX}, {"-2147483649", INT32_MIN}, {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(integer_from_text(text), value) << '"' << text << '"';

    // Elements go through the same conversion, and the loader applies no range check to the size:
    // -7 and 0 are stored as read.
    EXPECT_EQ(loaded(automaton_of("<width>64px</width><height>-7</height>")).width, 64);
    EXPECT_EQ(loaded(automaton_of("<width>64px</width><height>-7</height>")).height, -7);
    EXPECT_EQ(loaded(automaton_of("<width>0</width>")).width, 0);
    // Returns the number by value, since the automaton it is read from is a temporary that ends
    // with the statement.
    const auto chance = [](const std::string& rule_children) {
        return loaded(automaton_of("<cell_type><name>a</name><rule>" + rule_children + "</rule></cell_type>"))
            .cell_types.at(0).rules.at(0).chance;
    };
    // A rule without a chance element gets 100, but one whose text holds no digits gets 0. When
    // the element is repeated the first counts, so 35 wins over 70.
    EXPECT_EQ(chance("<change_to>a</change_to>"), 100);
    EXPECT_EQ(chance("<chance>abc</chance>"), 0);
    EXPECT_EQ(chance("<chance> 35 </chance><chance>70</chance>"), 35);
}

TEST(RuleLoader, ReadsProbabilitiesAsDecimalsFromZeroToOne) {
    // Unlike the integers, a probability must be a decimal from its first character to its last,
    // apart from white space around it. "0.1x" is rejected where "12abc" gives 12 as an integer.
    // Values outside 0 to 1 are rejected too, not clamped, and so is "1e400", which is too large
    // for a double.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.0001", 0.0001}, {"1e-4", 0.0001}, {"1E-4", 0.0001}, {" 0.25\n", 0.25}, {"+.5", 0.5}, {"0", 0.0},
        {"1", 1.0}, {"1.0", 1.0}, {"2.5e-1", 0.25},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1.5", std::nullopt}, {"-0.1", std::nullopt},
        {"0.1x", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e400", std::nullopt},
        {"0,5", std::nullopt}, {"5%", std::nullopt},
    };
    // Exact comparison works here without a tolerance, because "0.0001" and "1e-4" both convert to
    // the double nearest to the same decimal.
    for (const auto& [text, value] : cases) EXPECT_EQ(probability_from_text(text), value) << '"' << text << '"';

    // The auto return type drops the reference that at() gives, so the rule is copied before the
    // temporary automaton is destroyed.
    const auto rule = [](const std::string& rule_children) {
        return loaded(automaton_of("<cell_type><name>a</name><rule>" + rule_children + "</rule></cell_type>"))
            .cell_types.at(0).rules.at(0);
    };
    // No element and an unreadable one must stay distinct. Without the element the field is
    // nullopt; with "0.5%", which is not a decimal, the loader stores 0.0.
    EXPECT_EQ(rule("<change_to>a</change_to>").probability, std::nullopt);
    EXPECT_EQ(rule("<Probability>1e-4</Probability>").probability, 1e-4);
    EXPECT_EQ(rule("<chance>30</chance><probability>0.002</probability>").chance, 30) << "both kept as read";
    EXPECT_EQ(rule("<probability>0.5%</probability>").probability, 0.0) << "no decimal: never fires";
}

TEST(RuleLoader, KeepsTheLowEightBitsOfColourComponents) {
    // The type is copied out of the temporary automaton, and its components are widened to int so
    // that they compare with arrays of plain integers and print as numbers in a failure.
    const auto colour = [](const std::string& r, const std::string& g, const std::string& b) {
        const CellType type = loaded(automaton_of("<cell_type><color><r>" + r + "</r><g>" + g + "</g><b>" + b +
                                                  "</b></color></cell_type>"))
                                  .cell_types.at(0);
        return std::array<int, 3>{type.r, type.g, type.b};
    };
    // Keeping the low eight bits means taking the value modulo 256: 300 - 256 = 44, -1 becomes 255
    // and 256 becomes 0.
    EXPECT_EQ(colour("300", "-1", "256"), (std::array{44, 255, 0}));
    EXPECT_EQ(colour("255", "128", "0"), (std::array{255, 128, 0}));
    // 4294967296 is 2 to the power 32, whose own low eight bits are 0. The integer conversion
    // first stops it at 2147483647, whose low eight bits are all set, hence 255.
    EXPECT_EQ(colour("-256", "7red", "4294967296"), (std::array{0, 7, 255}));  // the last saturates first
}

TEST(RuleLoader, SelectsThePatternByAFixedPrecedence) {
    // An element counts by being present, whatever its text. Where several are present, precedence
    // decides and not their order: the last row lists all six from lowest to highest, and the
    // diamond still wins. The square is what remains when none of the six is found, so
    // pattern_square and the misspelt pattern_diamonds change nothing.
    const std::pair<const char*, NeighbourhoodPattern> cases[] = {
        {"", PatternSquare},
        {"<pattern_diamond/>", PatternDiamond},
        {"<pattern_circle>ignored</pattern_circle>", PatternCircle},
        {"<pattern_cross/>", PatternCross},
        {"<pattern_x/>", PatternX},
        {"<pattern_horizontal/>", PatternHorizontal},
        {"<pattern_vertical/>", PatternVertical},
        {"<pattern_vertical/><pattern_circle/>", PatternCircle},
        {"<pattern_x/><pattern_cross/>", PatternCross},
        {"<Pattern_Horizontal/><pattern_vertical/>", PatternHorizontal},
        {"<pattern_square/><pattern_diamonds/>", PatternSquare},
        {"<pattern_vertical/><pattern_horizontal/><pattern_x/><pattern_cross/><pattern_circle/><pattern_diamond/>",
         PatternDiamond},
    };
    for (const auto& [children, pattern] : cases)
        EXPECT_EQ(only_condition(loaded(with_condition(children))).pattern, pattern) << children;
}

TEST(RuleLoader, KeepsDocumentOrderOfRepeatedElements) {
    // The min element between two check_for elements shows that the list is gathered across other
    // children. The second "live" is kept as well: repeats are not merged.
    const Automaton automaton = loaded(automaton_of(
        "<cell_type><name>a</name>"
        "<rule><change_to>first</change_to>"
        "<condition><check_for>live</check_for><min>1</min><check_for>live</check_for><check_for>dead</check_for>"
        "</condition><condition><max>9</max></condition></rule>"
        "<rule><change_to>second</change_to><change_to>ignored</change_to></rule>"
        "</cell_type>"));
    const std::vector<Rule>& rules = automaton.cell_types.at(0).rules;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].change_to, "first");
    // Elements that hold a single value take the first occurrence, while rule, condition and
    // check_for gather every occurrence.
    EXPECT_EQ(rules[1].change_to, "second");
    ASSERT_EQ(rules[0].conditions.size(), 2u);
    EXPECT_EQ(rules[0].conditions[0].check_for, (std::vector<std::string>{"live", "live", "dead"}));
    EXPECT_EQ(rules[0].conditions[0].min, 1);
    // Without a check_for element the list is empty. An element without text adds an entry
    // instead, as MissingElementsAndEmptyTextsGiveDefaults shows.
    EXPECT_TRUE(rules[0].conditions[1].check_for.empty());
    EXPECT_EQ(rules[0].conditions[1].max, 9);
    EXPECT_TRUE(rules[1].conditions.empty());
}

TEST(RuleLoader, TheFirstOfTwoTypesWithOneNameKeepsIt) {
    std::string types;
    // "fire" is at indices 2 and 5. Both types stay in cell_types, so the indices of the others do
    // not shift, but the name maps to 2: six types, five names.
    for (const char* name : {"a", "b", "fire", "c", "d", "fire"})
        types += std::string("<cell_type><name>") + name + "</name></cell_type>";
    const Automaton automaton = loaded(automaton_of(types));
    EXPECT_EQ(automaton.cell_types.size(), 6u);
    EXPECT_EQ(automaton.type_by_name.at("fire"), 2);
    EXPECT_EQ(automaton.type_by_name.size(), 5u);
}

TEST(RuleLoader, ResolvesSpecialCellsAfterEveryTypeIsRead) {
    // Both special cells are named before any type exists, so the loader can turn the names into
    // indices 2 and 1 only once all the types are read. The height after the types shows that the
    // order of the children does not matter.
    const Automaton automaton = loaded(automaton_of(
        "<default_cell>last</default_cell><outside_cell>middle</outside_cell><width>8</width>"
        "<cell_type><name>first</name></cell_type>"
        "<cell_type><name>middle</name></cell_type>"
        "<cell_type><name>last</name></cell_type>"
        "<height>9</height>"));
    EXPECT_EQ(automaton.default_cell, 2);
    EXPECT_EQ(automaton.outside_cell, 1);
    EXPECT_EQ(automaton.width, 8);
    EXPECT_EQ(automaton.height, 9);
}

TEST(RuleLoader, SpecialCellsThatNameNoTypeStillGetUsableValues) {
    const std::string three_types = "<cell_type><name>a</name></cell_type><cell_type><name>b</name></cell_type>"
                                    "<cell_type><name>c</name></cell_type>";
    Automaton automaton(64, 48);
    automaton.default_cell = 2;
    automaton.outside_cell = 1;
    // "B" does not match the type "b", since names are compared exactly. An outside cell that
    // names no type becomes -1, even though the old value 1 would still be a valid index.
    load(automaton, automaton_of("<default_cell>nothing</default_cell><outside_cell>B</outside_cell>" + three_types));
    EXPECT_EQ(automaton.default_cell, 2);  // still a type index: kept
    EXPECT_EQ(automaton.outside_cell, -1);

    // With three types the valid indices are 0 to 2. The earlier 2 could stay, but 7 is out of
    // range, so a default cell that names no type falls back to 0.
    automaton.default_cell = 7;
    load(automaton, automaton_of("<default_cell>nothing</default_cell>" + three_types));
    EXPECT_EQ(automaton.default_cell, 0);
    EXPECT_EQ(automaton.outside_cell, -1);
}

// Elements that the loader needs but finds missing or without text.
TEST(RuleLoader, MissingElementsAndEmptyTextsGiveDefaults) {
    Automaton automaton(64, 48);
    automaton.default_cell = 1;
    automaton.outside_cell = 0;
    // An element holding nothing or just white space is treated like a missing one. The size falls
    // back to 32 by 20, and the two special cells keep the 1 and 0 set above.
    load(automaton, automaton_of(
                        "<width/><height> </height><default_cell/><outside_cell>\n</outside_cell>"
                        "<cell_type><name>a</name></cell_type>"
                        "<cell_type><color><r/><g>5</g></color>"
                        "<rule><chance/><condition><check_for/><min/><radius>2</radius></condition></rule>"
                        "<rule/></cell_type>"));
    EXPECT_EQ(automaton.width, 32);
    EXPECT_EQ(automaton.height, 20);
    EXPECT_EQ(automaton.default_cell, 1);
    EXPECT_EQ(automaton.outside_cell, 0);
    ASSERT_EQ(automaton.cell_types.size(), 2u);
    // A type without a name still takes an index in cell_types but gets no entry in type_by_name.
    EXPECT_EQ(automaton.type_by_name, (std::map<std::string, std::int32_t>{{"a", 0}}));
    const CellType& unnamed = automaton.cell_types[1];
    EXPECT_EQ((std::array<int, 3>{unnamed.r, unnamed.g, unnamed.b}), (std::array{0, 5, 0}));
    ASSERT_EQ(unnamed.rules.size(), 2u);
    EXPECT_EQ(unnamed.rules[0].change_to, "");
    // An empty chance gives 100, as a missing one does. Text without digits, such as "abc", gives
    // 0 instead.
    EXPECT_EQ(unnamed.rules[0].chance, 100);
    const Condition& condition = unnamed.rules[0].conditions.at(0);
    EXPECT_EQ(condition.check_for, std::vector<std::string>{""});
    EXPECT_EQ((std::array{condition.min, condition.max, condition.radius}), (std::array{0, 0, 2}));
    EXPECT_EQ(unnamed.rules[1].change_to, "");
    EXPECT_EQ(unnamed.rules[1].chance, 100);
}

TEST(RuleLoader, ReadsTheBoundary) {
    // The kind of boundary is matched without regard to case or surrounding white space, unlike
    // the names of types.
    const std::pair<std::string, Boundary> cases[] = {
        {"", Boundary::Fixed},  // no element: as every file without one
        {"<boundary>fixed</boundary>", Boundary::Fixed},
        {"<boundary>periodic</boundary>", Boundary::Periodic},
        {"<BOUNDARY> Periodic </BOUNDARY>", Boundary::Periodic},
        {"<boundary>periodic-x</boundary>", Boundary::PeriodicX},
        {"<boundary>periodic-y</boundary>", Boundary::PeriodicY},
    };
    for (const auto& [element, boundary] : cases) {
        SCOPED_TRACE(element);
        EXPECT_EQ(loaded(automaton_of(element + "<cell_type><name>a</name></cell_type>")).boundary, boundary);
    }
    // Radii up to the limit wrap; a fixed boundary takes any radius.
    EXPECT_EQ(only_condition(loaded(with_condition("<radius>1000</radius>").insert(11, "<boundary>periodic</boundary>")))
                  .radius,
              1000);
    EXPECT_EQ(only_condition(loaded(with_condition("<radius>2000000000</radius>"))).radius, 2'000'000'000);
}

// A boundary of no known kind, or a radius too large to wrap, refuses the file at the element
// and leaves the automaton as it was.
TEST(RuleLoader, RefusesAnUnknownBoundaryAndRadiiTooLargeToWrap) {
    // Lines and columns count from 1 and point at the start of the refused element: two leading
    // spaces give column 3, four give column 5.
    const std::pair<std::string, std::string> cases[] = {
        {"<automaton>\n  <boundary>torus</boundary>\n</automaton>",
         "Error: Unknown boundary (fixed, periodic, periodic-x or periodic-y)\nAt line 2, column 3.\n"},
        {"<automaton>\n<boundary/></automaton>",
         "Error: Unknown boundary (fixed, periodic, periodic-x or periodic-y)\nAt line 2, column 1.\n"},
        {"<automaton><boundary>periodic-y</boundary>\n<cell_type><rule><condition>\n"
         "    <radius>1001</radius></condition></rule></cell_type></automaton>",
         "Error: Radius above 1000 where the boundary wraps\nAt line 3, column 5.\n"},
    };
    for (const auto& [xml, error] : cases) {
        SCOPED_TRACE(xml);
        Automaton automaton(64, 48);
        // A value that is neither the default 32 nor found in the documents, so that a partly
        // applied load would show.
        automaton.width = 40;
        const Outcome outcome = load_rules_from_bytes(automaton, xml, "test.xml");
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.message, "XML Parsing error inside file 'test.xml'.\n" + error);
        EXPECT_EQ(automaton.width, 40);
        // In the last case periodic-y has already been read when the radius is refused, so the
        // loader must not store the boundary before the whole document is accepted.
        EXPECT_EQ(automaton.boundary, Boundary::Fixed);
    }
}

class RuleFile : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("cellsim_rules_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is handed out. Binary mode keeps the bytes as given.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    std::string fifo() {
        const std::string path = (dir / "fifo.xml").string();
        // EXPECT is used because ASSERT expands to a plain return, which does not compile in a
        // function that returns a string.
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    std::string sparse() {  // 10 GB that take no room
        const std::string path = write("sparse.xml", "<automaton/>");
        // The shift is done in 64 bits, since 10 * 2^30 = 10737418240 does not fit in a 32-bit
        // integer. Growing the file adds zero bytes after the XML.
        std::filesystem::resize_file(path, std::uint64_t{10} << 30);
        return path;
    }
};

// A refused file leaves every field as it was.
void expect_unchanged(const Automaton& automaton) {
    EXPECT_EQ(automaton.width, 40);
    EXPECT_EQ(automaton.height, 30);
    EXPECT_EQ(automaton.cell_types.size(), 2u);
    EXPECT_EQ(automaton.type_by_name.size(), 2u);
    EXPECT_EQ(automaton.default_cell, 0);
    EXPECT_EQ(automaton.outside_cell, 0);
}

TEST_F(RuleFile, ARefusedFileChangesNothingAndSaysWhy) {
    const std::string missing = (dir / "missing.xml").string();
    const std::pair<std::string, std::string> cases[] = {
        {missing, "XML Parsing error inside file '" + missing + "'.\nError: File not found\nAt line 0, column 0.\n"},
        {write("rules.xml", "<rules><cell_type/></rules>"),
         "XML Parsing error inside file '" + (dir / "rules.xml").string() +
             "'.\nError: First Tag not found\nAt line 0, column 0.\nFirst Tag should be 'automaton'.\n"},
        {write("open.xml", "<automaton>\n  <cell_type><name>x</name>\n</automaton>\n"),
         "XML Parsing error inside file '" + (dir / "open.xml").string() +
             "'.\nWarning: Unmatched end tag\nAt line 2, column 3.\n"},
        {write("empty.xml", ""),
         "XML Parsing error inside file '" + (dir / "empty.xml").string() + "'.\nError: No XML data\nAt line 0, column 0.\n"},
        // Refused unopened or unread: a FIFO would block, a device or a sparse file never end.
        {fifo(), "XML Parsing error inside file '" + (dir / "fifo.xml").string() +
                     "'.\nError: Not a regular file (a directory, FIFO or device)\nAt line 0, column 0.\n"},
        {"/dev/zero", "XML Parsing error inside file '/dev/zero'.\nError: Not a regular file (a directory, "
                      "FIFO or device)\nAt line 0, column 0.\n"},
        {sparse(), "XML Parsing error inside file '" + (dir / "sparse.xml").string() +
                       "'.\nError: File larger than 64 MiB\nAt line 0, column 0.\n"},
    };
    ::alarm(30);  // a load that blocks ends the test instead of hanging it
    for (const auto& [path, message] : cases) {
        Automaton automaton(64, 48);
        ASSERT_TRUE(load_rules(automaton, example_path));
        // One cell is set as well, so that a refused load which cleared or rebuilt the grid would
        // be noticed.
        automaton.cells.set_cell(3, 4, 1);
        const Outcome outcome = load_rules(automaton, path);
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.message, message);
        expect_unchanged(automaton);
        EXPECT_EQ(automaton.cells.get_cell(3, 4), 1);
    }
    ::alarm(0);
}

TEST_F(RuleFile, RunningOutOfMemoryKeepsTheRuleSet) {
    if (testing::address_sanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
    // 8 MB of cell types: reading it takes some 80 MB, and the child may take 16 more.
    std::string types;
    // Each type takes 61 to 66 bytes, so the loop makes about 123,000 of them. The file stays well
    // below the 64 MiB limit, which would otherwise refuse it before memory ran out.
    for (int i = 0; types.size() < 8'000'000; ++i)
        types += "<cell_type><name>t" + std::to_string(i) + "</name><color><r>1</r></color></cell_type>";
    const std::string large = write("large.xml", automaton_of(types));
    // The function reports through its returned text, which names the first check that failed. Its
    // return type is written out because the returns mix literals and std::string, from which none
    // could be deduced.
    const std::string said = testing::run_with_memory_limit(16 << 20, [&]() -> std::string {
        Automaton automaton(64, 48);
        if (!load_rules(automaton, example_path)) return "the example did not load";
        const Outcome outcome = load_rules(automaton, large);
        // The separate out_of_memory flag tells this failure from a refused document, whose
        // outcome is also not ok.
        if (outcome.ok || !outcome.out_of_memory) return "the load did not run out of memory";
        if (outcome.message != "Not enough memory to read the rule file '" + large + "'.")
            return "message: " + outcome.message;
        if (automaton.width != 40 || automaton.height != 30 || automaton.cell_types.size() != 2 ||
            automaton.type_by_name.size() != 2)
            return "the rule set changed";
        return "";
    });
    EXPECT_EQ(said, "");
}

TEST_F(RuleFile, AReloadReplacesTheRuleSetAndKeepsTheCells) {
    Automaton automaton(64, 48);
    ASSERT_TRUE(load_rules(automaton, write("abc.xml", automaton_of(
        "<outside_cell>b</outside_cell><default_cell>c</default_cell><width>16</width>"
        "<cell_type><name>a</name><rule><change_to>b</change_to></rule></cell_type>"
        "<cell_type><name>b</name></cell_type><cell_type><name>c</name></cell_type>"))));
    EXPECT_EQ(automaton.default_cell, 2);
    EXPECT_EQ(automaton.outside_cell, 1);
    automaton.cells.set_cell(5, 5, 2);

    // The new file has two types where the old one had three. Index 2, held by default_cell and by
    // the cell at 5, 5, no longer has a type, yet both are kept: a default cell is looked up again
    // only when the file has the element.
    ASSERT_TRUE(load_rules(automaton, write("xy.xml", automaton_of(
        "<cell_type><name>x</name></cell_type><cell_type><name>y</name></cell_type>"))));
    EXPECT_EQ(automaton.cell_types.size(), 2u);
    EXPECT_TRUE(automaton.cell_types[0].rules.empty());
    EXPECT_EQ(automaton.type_by_name, (std::map<std::string, std::int32_t>{{"x", 0}, {"y", 1}}));
    EXPECT_EQ(automaton.width, 32);  // every file sets the size, from its defaults if need be
    EXPECT_EQ(automaton.default_cell, 2);  // names neither: both keep their values
    EXPECT_EQ(automaton.outside_cell, 1);
    EXPECT_EQ(automaton.cells.get_cell(5, 5), 2);  // now an index that names no type
}

}  // namespace
}  // namespace cellsim
