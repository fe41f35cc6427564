/*
 * Checks that to_xml writes rule sets that parse_rules reads back unchanged. The first three tests
 * go through expect_round_trip, which asks unwritable first, then writes, reads, compares and
 * writes again; they feed it the bundled rule files, seeded random sets and one small set per
 * shape. The other two look at notes, which must not alter the rules, and at sets built in code
 * that the format cannot hold, for which unwritable must name the reason.
 */
#include "rules/rule_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "automaton/shapes.hpp"
#include "rules/rule_loader.hpp"
#include "tests/support/example_parameters.hpp"

namespace cellsim {
namespace {

// The set a rule file reads back as; the test fails when it is refused.
RuleSet read_back(const std::string& xml) {
    const ParsedRules parsed = parse_rules(xml);
    EXPECT_TRUE(parsed) << parsed.message("written.xml") << xml;
    return parsed ? *parsed.rules : RuleSet{};
}

void expect_round_trip(const RuleSet& rules) {
    ASSERT_EQ(unwritable(rules), std::nullopt);
    const std::string xml = to_xml(rules);
    const RuleSet again = read_back(xml);
    EXPECT_EQ(again, rules) << xml;
    // The second writing must match byte for byte, so that reading and writing again shifts
    // nothing that the comparison of sets would overlook.
    EXPECT_EQ(to_xml(again), xml);
}

std::vector<std::filesystem::path> bundled_rule_files() {
    std::vector<std::filesystem::path> files;
    // Only files directly in these folders are taken, as directory_iterator does not descend.
    for (const char* folder : {"examples", "bench", "tests/fixtures/rules"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(CELLSIM_SOURCE_DIR "/") + folder))
            if (entry.path().extension() == ".xml") files.push_back(entry.path());
    return files;
}

TEST(RuleWriter, EveryBundledRuleFileReadsBackTheSame) {
    const std::vector<std::filesystem::path> files = bundled_rule_files();
    // An empty list would let the loop below pass without checking a file.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const RuleFileBytes bytes = read_rule_file(file.string());
        // fault is true when the read went well, despite its name.
        ASSERT_TRUE(bytes.fault) << bytes.fault.description();
        const ParsedRules parsed = parse_rules(bytes.bytes, {}, nullptr, testing::example_parameters(bytes.bytes));
        ASSERT_TRUE(parsed) << parsed.message(file.string());
        expect_round_trip(*parsed.rules);
    }
}

// Names and texts with what XML reads otherwise: markup, references, white space at the ends,
// control and 8-bit bytes, a NUL.
const std::vector<std::string> awkward_names = {
    "a", "two words", " lead", "trail ", "\ttab\t", "line\nbreak\r\n", "<tag>", "a&b", "&amp;", "'\"", "]]>",
    "--", "-", "caf\xc3\xa9", std::string("nul\0byte", 8), "\x01\x7f\xff", "  ", "pattern_x",
};

std::string random_name(std::mt19937& random) {
    // Half the names come from the awkward list; the others are 1 to 6 bytes of any value from 0
    // to 255, so neither printable text nor valid UTF-8 can be relied on.
    if (random() % 2) return awkward_names[random() % awkward_names.size()];
    std::string name(1 + random() % 6, ' ');
    for (char& c : name) c = static_cast<char>(random() % 256);
    return name;
}

std::int32_t random_number(std::mt19937& random) {
    switch (random() % 4) {
        case 0: return static_cast<std::int32_t>(random() % 10);
        case 1: return random() % 2 ? INT32_MAX : INT32_MIN;
        case 2: return -static_cast<std::int32_t>(random() % 1000);
        default: return static_cast<std::int32_t>(random());
    }
}

// A rule set as parse_rules could give it: each type at most one name, special cells by name.
RuleSet random_rule_set(std::mt19937& random) {
    RuleSet rules;
    rules.width = random_number(random);
    rules.height = random_number(random);
    const std::size_t types = random() % 7;
    std::vector<std::string> names;
    for (std::size_t t = 0; t < types; ++t) {
        CellType& type = rules.cell_types.emplace_back();
        type.r = static_cast<std::uint8_t>(random());
        type.g = static_cast<std::uint8_t>(random());
        type.b = static_cast<std::uint8_t>(random());
        const std::string name = random_name(random);
        // Four types in five are offered a name, and try_emplace turns down one already taken, so
        // that type stays nameless and a name still belongs to one type. names collects only those
        // accepted.
        if (random() % 5 != 0 && rules.type_by_name.try_emplace(name, static_cast<std::int32_t>(t)).second)
            names.push_back(name);
    }
    // Once some type has a name, two references in three use a known one. The others may be empty
    // or belong to no type, and the writer has to keep them as they are.
    const auto some_name = [&]() -> std::string {
        if (!names.empty() && random() % 3 != 0) return names[random() % names.size()];
        return random() % 4 == 0 ? std::string() : random_name(random);
    };
    for (CellType& type : rules.cell_types) {
        for (std::size_t r = random() % 4; r > 0; --r) {
            Rule& rule = type.rules.emplace_back();
            rule.change_to = some_name();
            rule.chance = random() % 2 ? 100 : random_number(random);
            if (random() % 4 == 0) {
                // These values show whether the text form keeps a double exactly: 5e-324 is the
                // smallest positive one, 0.9999999999999999 the largest below 1, and 1/3 has no
                // short decimal form.
                const double rates[] = {0.0, 1.0, 1e-4, 0.1, 1.0 / 3, 5e-324, 0.9999999999999999};
                rule.probability = rates[random() % std::size(rates)];
            }
            for (std::size_t c = random() % 4; c > 0; --c) {
                Condition& condition = rule.conditions.emplace_back();
                for (std::size_t n = random() % 4; n > 0; --n) condition.check_for.push_back(some_name());
                // The three numbers are drawn independently, so a minimum above its maximum or a
                // negative radius can occur and must come back unchanged.
                condition.min = random_number(random);
                condition.max = random_number(random);
                condition.radius = random_number(random);
                condition.pattern = kShapes[random() % kShapes.size()].pattern;
            }
        }
    }
    // Special cells are picked through type_by_name because unwritable refuses one that is no type
    // with a name.
    if (!names.empty() && random() % 2) rules.default_cell = rules.type_by_name.at(names[random() % names.size()]);
    if (!names.empty() && random() % 2) rules.outside_cell = rules.type_by_name.at(names[random() % names.size()]);
    // A wrapping boundary, where every radius is one the loader lets wrap.
    const bool wrappable = std::all_of(rules.cell_types.begin(), rules.cell_types.end(), [](const CellType& t) {
        return std::all_of(t.rules.begin(), t.rules.end(), [](const Rule& r) {
            return std::all_of(r.conditions.begin(), r.conditions.end(),
                               [](const Condition& c) { return c.radius <= kMaxWrappingRadius; });
        });
    });
    // A set without conditions counts as wrappable, since all_of holds for an empty range. One
    // radius above the limit leaves the boundary at its default.
    if (wrappable) rules.boundary = static_cast<Boundary>(random() % 4);
    return rules;
}

TEST(RuleWriter, GeneratedRuleSetsReadBackTheSame) {
    // mt19937 gives the same numbers for a seed on every platform, and the helpers take only casts
    // and remainders of them, so rule set i is the same in each run.
    std::mt19937 random(20);
    for (int i = 0; i < 2000; ++i) {
        const RuleSet rules = random_rule_set(random);
        SCOPED_TRACE("rule set " + std::to_string(i));
        expect_round_trip(rules);
        // An ASSERT in the helper returns only from the helper, so the loop itself has to stop
        // after the first bad set.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(RuleWriter, EveryShapeIsWrittenByItsElement) {
    for (const ShapeInfo& row : kShapes) {
        RuleSet rules;
        rules.cell_types.resize(1);
        rules.type_by_name["a"] = 0;
        rules.cell_types[0].rules.push_back({"a", {{{"a"}, 1, 2, 3, row.pattern}}, 100});
        SCOPED_TRACE(std::string(row.name));
        expect_round_trip(rules);
        const std::string xml = to_xml(rules);
        for (const ShapeInfo& other : kShapes) {
            // A shape with an empty element name has nothing to search for. For the others the
            // check works in both directions: the shape's own element is there and no other
            // shape's is.
            if (other.element.empty()) continue;
            EXPECT_EQ(xml.find("<" + std::string(other.element) + "/>") != std::string::npos,
                      other.pattern == row.pattern);
        }
    }
}

TEST(RuleWriter, NotesAreCommentsThatChangeNothing) {
    RuleSet rules;
    rules.cell_types.resize(2);
    rules.type_by_name = {{"a", 0}, {"b", 1}};
    const XmlNotes notes{{"made -- by hand-", "second"}, {"", "the b type -->"}};
    const std::string xml = to_xml(rules, notes);
    // XML allows neither two hyphens in a row inside a comment nor a hyphen at its end, so the
    // first are parted and a space follows the last.
    EXPECT_NE(xml.find("<!-- made - - by hand-  -->\n<!-- second -->\n<automaton>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("    <!-- the b type - -> -->\n    <name>b</name>"), std::string::npos) << xml;
    EXPECT_EQ(read_back(xml), rules);
}

TEST(RuleWriter, SaysWhatARuleSetBuiltInCodeCannotKeep) {
    const auto with = [](auto change) {
        RuleSet rules;
        rules.cell_types.resize(2);
        rules.type_by_name = {{"a", 0}, {"b", 1}};
        change(rules);
        return rules;
    };
    const std::pair<RuleSet, std::string> cases[] = {
        {with([](RuleSet& r) { r.type_by_name["c"] = 1; }), "cell type 1 has two names"},
        {with([](RuleSet& r) { r.type_by_name[""] = 1; }), "the empty name cannot name a type"},
        {with([](RuleSet& r) { r.type_by_name["z"] = 2; }), "the name \"z\" stands for 2, which is no cell type"},
        {with([](RuleSet& r) { r.type_by_name.erase("b"), r.default_cell = 1; }),
         "default_cell 1 is no cell type with a name"},
        {with([](RuleSet& r) { r.outside_cell = 7; }), "outside_cell 7 is no cell type with a name"},
        {with([](RuleSet& r) {
             r.cell_types[1].rules.push_back({"a", {{{"a"}, 0, 0, 1, static_cast<NeighbourhoodPattern>(7)}}, 100});
         }),
         "a condition of cell type 1 has pattern 7, which is no shape"},
        {with([](RuleSet& r) {
             r.cell_types[0].rules.push_back({"a", {}, 100});
             r.cell_types[0].rules.back().probability = 1.5;
         }),
         "a rule of cell type 0 has probability 1.5, which is not from 0 to 1"},
    };
    for (const auto& [rules, reason] : cases) {
        EXPECT_EQ(unwritable(rules), reason);
        // The set is written regardless and the file parses, but what comes back differs: the
        // reason given stands for a real loss.
        const ParsedRules parsed = parse_rules(to_xml(rules));
        ASSERT_TRUE(parsed);
        EXPECT_NE(*parsed.rules, rules) << reason;
    }
    EXPECT_EQ(unwritable(with([](RuleSet& r) { r.default_cell = 1, r.outside_cell = 0; })), std::nullopt);
}

}  // namespace
}  // namespace cellsim
