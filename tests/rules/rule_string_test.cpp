/*
 * Follows a rule string all the way to running cells: parse_rule_string turns the text into a
 * RuleString or a fault with its place, rule_file_for writes that rule as XML, and an Automaton
 * loads it and steps. Two tables drive the parsing tests, one of strings that must be read and one
 * of strings that must be refused. Tests that need an automaton get it from loaded(), which also
 * compares what the file gives with the set rule_set_for builds directly.
 */
#include "rules/rule_string_set.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automaton/automaton.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"

namespace cellsim {
namespace {

using Ranges = std::vector<CountRange>;

// The canonical text is kept apart from the input because several spellings give one rule: 23/3
// and s23/b3 both come back as B3/S23.
struct ParseCase {
    std::string text;
    RuleString rule;
    std::string canonical;
};

RuleString life_like(Ranges birth, Ranges survival, Neighbourhood n = Neighbourhood::Moore) {
    return {RuleFamily::LifeLike, n, 1, 2, false, std::move(birth), std::move(survival)};
}
RuleString generations(Ranges birth, Ranges survival, std::int32_t states, Neighbourhood n = Neighbourhood::Moore) {
    return {RuleFamily::Generations, n, 1, states, false, std::move(birth), std::move(survival)};
}
// The survival range comes before the birth range in the parameters, as in the text
// S34..58,B34..45, but the members take birth first, so the last two are swapped here. Both are
// CountRange, so the compiler would not notice a mix-up.
RuleString ltl(std::int32_t r, std::int32_t states, bool m1, CountRange s, CountRange b, Neighbourhood n) {
    return {RuleFamily::LargerThanLife, n, r, states, m1, {b}, {s}};
}

RuleString on_torus(RuleString rule, std::int32_t width, std::int32_t height) {
    rule.torus_width = width;
    rule.torus_height = height;
    return rule;
}

// With letters, B is birth and S survival; without them survival comes first, so 345/2/4 means
// S345, B2 and 4 states. Counts may come in any order and repeat: B332 gives the single range
// 2..3. C0 and C1 both mean two states and are written back as C0. The bare form 5,34,45,34,58 is
// radius, birth range, survival range, and implies M1, two states and the square. A single torus
// side, T7, gives 7 by 7. The count 1002001 is the square of radius 500 with its centre, 1001
// times 1001.
const ParseCase parse_cases[] = {
    {"B3/S23:T100,50", on_torus(life_like({{3, 3}}, {{2, 3}}), 100, 50), "B3/S23:T100,50"},
    {"/2/3:t7", on_torus(generations({{2, 2}}, {}, 3), 7, 7), "B2/S/C3:T7,7"},
    {"R5,C0,M1,S34..58,B34..45,NN:T32767,1",
     on_torus(ltl(5, 2, true, {34, 58}, {34, 45}, Neighbourhood::VonNeumann), 32767, 1),
     "R5,C0,M1,S34..58,B34..45,NN:T32767,1"},
    {"B3/S23", life_like({{3, 3}}, {{2, 3}}), "B3/S23"},
    {"23/3", life_like({{3, 3}}, {{2, 3}}), "B3/S23"},
    {"s23/b3", life_like({{3, 3}}, {{2, 3}}), "B3/S23"},
    {"B36/S23", life_like({{3, 3}, {6, 6}}, {{2, 3}}), "B36/S23"},
    {"B3678/S34678", life_like({{3, 3}, {6, 8}}, {{3, 4}, {6, 8}}), "B3678/S34678"},
    {"B0123/S8", life_like({{0, 3}}, {{8, 8}}), "B0123/S8"},
    {"B2/S", life_like({{2, 2}}, {}), "B2/S"},
    {"B332/S", life_like({{2, 3}}, {}), "B23/S"},
    {"/", life_like({}, {}), "B/S"},
    {"B13/S012V", life_like({{1, 1}, {3, 3}}, {{0, 2}}, Neighbourhood::VonNeumann), "B13/S012V"},
    {"B2/S/C3", generations({{2, 2}}, {}, 3), "B2/S/C3"},
    {"B2/S/3", generations({{2, 2}}, {}, 3), "B2/S/C3"},
    {"/2/3", generations({{2, 2}}, {}, 3), "B2/S/C3"},
    {"345/2/4", generations({{2, 2}}, {{3, 5}}, 4), "B2/S345/C4"},
    {"B2/S/C2", generations({{2, 2}}, {}, 2), "B2/S/C2"},
    {"1456/2356/128", generations({{2, 3}, {5, 6}}, {{1, 1}, {4, 6}}, 128), "B2356/S1456/C128"},
    {"B2/S/C3v", generations({{2, 2}}, {}, 3, Neighbourhood::VonNeumann), "B2/S/C3V"},
    {"R5,C0,M1,S34..58,B34..45,NM", ltl(5, 2, true, {34, 58}, {34, 45}, Neighbourhood::Moore),
     "R5,C0,M1,S34..58,B34..45,NM"},
    {"5,34,45,34,58", ltl(5, 2, true, {34, 58}, {34, 45}, Neighbourhood::Moore), "R5,C0,M1,S34..58,B34..45,NM"},
    {"r2,c3,m0,s3..8,b4..6,nn", ltl(2, 3, false, {3, 8}, {4, 6}, Neighbourhood::VonNeumann),
     "R2,C3,M0,S3..8,B4..6,NN"},
    {"R1,C1,M0,S2..3,B3..3,NC", ltl(1, 2, false, {2, 3}, {3, 3}, Neighbourhood::Circular),
     "R1,C0,M0,S2..3,B3..3,NC"},
    {"R500,C128,M0,S0..1002001,B0..0,NM", ltl(500, 128, false, {0, 1002001}, {0, 0}, Neighbourhood::Moore),
     "R500,C128,M0,S0..1002001,B0..0,NM"},
};

TEST(RuleString, ReadsEachFamilyInEachSpelling) {
    for (const ParseCase& c : parse_cases) {
        SCOPED_TRACE(c.text);
        const RuleStringResult parsed = parse_rule_string(c.text);
        ASSERT_TRUE(parsed) << parsed.problem << " at " << parsed.position;
        EXPECT_EQ(*parsed.rule, c.rule);
        EXPECT_EQ(parsed.rule->canonical(), c.canonical);
        // The canonical spelling reads back as the same rule.
        const RuleStringResult again = parse_rule_string(c.canonical);
        ASSERT_TRUE(again) << again.problem;
        EXPECT_EQ(*again.rule, c.rule);
    }
}

// position is an offset from 0 into text: in B3/S29 the 9 stands at 5. A string that ends too soon
// is reported at its length, as B3 is at 2.
struct FaultCase {
    std::string text;
    std::size_t position;
    std::string problem;
};

// The place blamed depends on the fault. A reversed range is reported at its maximum (S9..8 at 13,
// the 8), but a range too large for the shape at its beginning (S1..10 at 9, the S). The upper
// limits count the centre too: 3 times 3 is 9 for the square of radius 1. The 20-digit state count
// does not fit in 64 bits and must still give the same message as 129. V is a suffix only at the
// very end, so V4 is refused at the V.
const FaultCase fault_cases[] = {
    {"", 0, "the rule string is empty"},
    {"B3", 2, "the string ends where '/' should follow"},
    {"Life", 0, "'/' expected, not 'L'"},
    {"B3/S23/C3/4", 9, "at most three parts, separated by '/'"},
    {"B3/S29", 5, "a cell has at most 8 neighbours, not 9"},
    {"B3/S2x", 5, "a count from 0 to 8 expected, not 'x'"},
    {"B3 /S23", 2, "a count from 0 to 8 expected, not ' '"},
    {"B2a/S12", 2, "letters after a count (non-totalistic rules) are not supported"},
    {"B2-a/S12", 2, "letters after a count (non-totalistic rules) are not supported"},
    {"B3/B23", 3, "a second B part"},
    {"B3/23", 3, "'S' expected, not '2'"},
    {"X3/S23", 0, "a count from 0 to 8 expected, not 'X'"},
    {"B3/S23V4", 6, "a count from 0 to 8 expected, not 'V'"},
    {"B3/S5V", 4, "the von Neumann neighbourhood has 4 cells, so no count of 5"},
    {"B245/S3H", 7, "the hexagonal neighbourhood is none of cellsim's shapes"},
    {"B3/S23:P100,100", 6,
     "of Golly's grid suffixes only a torus (':T<width>,<height>') is supported; give the size of a bounded plane "
     "with --size"},
    {"B3/S23:T0,5", 8, "a side of the torus is from 1 to 32767"},
    {"B3/S23:T5,32768", 10, "a side of the torus is from 1 to 32767"},
    {"B3/S23:T5,", 10, "the string ends where a side of the torus should follow"},
    {"B3/S23:T5x", 9, "the end of the rule expected, not 'x'"},
    {"B3/S23:T", 8, "the string ends where a side of the torus should follow"},
    {":T5,5", 0, "the rule string is empty"},
    {"B3/S2x:T5,5", 5, "a count from 0 to 8 expected, not 'x'"},
    {"B2/S/", 5, "the string ends where the number of states should follow"},
    {"B2/S/C", 6, "the string ends where the number of states should follow"},
    {"B2/S/C3x", 7, "a digit expected, not 'x'"},
    {"/2/1", 3, "a rule has at least 2 states"},
    {"/2/129", 3, "cells hold at most 128 types, so at most 128 states"},
    {"/2/99999999999999999999", 3, "cells hold at most 128 types, so at most 128 states"},
    {"R0,C0,M0,S1..1,B1..1,NM", 1, "the range R must be from 1 to 500"},
    {"R501,C0,M0,S1..1,B1..1,NM", 1, "the range R must be from 1 to 500"},
    {"R5,C129,M0,S1..1,B1..1,NM", 4, "the number of states C must be from 0 to 128"},
    {"R5,C0,M2,S1..1,B1..1,NM", 7, "M must be from 0 to 1"},
    {"R5;C0,M0,S1..1,B1..1,NM", 2, "',' expected, not ';'"},
    {"R5,C0,M0,S1.1,B1..1,NM", 12, "'..' expected, not '1'"},
    {"R5,C0,M0,S9..8,B1..1,NM", 13, "S maximum is below the minimum"},
    {"R5,C0,M0,S1..1,B,NM", 16, "a number expected, not ','"},
    {"R5,C0,M0,S1..1,B1..1,NX", 22, "'M', 'N' or 'C' expected, not 'X'"},
    {"R5,C0,M0,S1..1,B1..1,NMM", 23, "the end of the rule expected, not 'M'"},
    {"R5,C0,M0,S1..1,B1..1", 20, "the string ends where ',' should follow"},
    {"R1,C0,M0,S1..10,B1..1,NM", 9, "survival counts go up to 9 here, not 10"},
    {"R2,C0,M0,S1..1,B1..14,NN", 15, "birth counts go up to 13 here, not 14"},
    {"R2,C0,M0,S1..22,B1..1,NC", 9, "survival counts go up to 21 here, not 22"},
    {"5,34,45,34,122", 8, "survival counts go up to 121 here, not 122"},
    {"5,45,34,34,58", 5, "the birth maximum is below the minimum"},
    {"5,34,45,34,5x", 12, "the end of the rule expected, not 'x'"},
};

TEST(RuleString, SaysWhereAndWhatTheFaultIs) {
    for (const FaultCase& c : fault_cases) {
        SCOPED_TRACE(c.text);
        const RuleStringResult parsed = parse_rule_string(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(parsed.position, c.position);
    }
}

// ----- the rule files -----

Automaton loaded(const std::string& text, std::int32_t width = 16, std::int32_t height = 16) {
    // A function that returns a value cannot use the ASSERT macros, so failures are recorded with
    // EXPECT. The early return below then keeps the later dereferences off an empty result.
    const RuleStringResult parsed = parse_rule_string(text);
    EXPECT_TRUE(parsed) << parsed.problem;
    Automaton automaton(width, height);
    if (!parsed) return automaton;
    const RuleFileText file = rule_file_for(*parsed.rule, width, height);
    RuleFilePlaces places;
    const Outcome outcome = load_rules_from_bytes(automaton, file.xml, text, places);
    EXPECT_TRUE(outcome) << outcome.message;
    EXPECT_EQ(check_rules(automaton, places), std::vector<RuleWarning>{}) << file.xml;
    // The file is the rule set written out: it reads back as the set built from the string.
    EXPECT_EQ(RuleSet::of(automaton), rule_set_for(*parsed.rule, width, height).rules) << file.xml;
    return automaton;
}

// The bounds are inclusive: live_count(0, 1) is met by no live neighbour or by one.
Condition live_count(std::int32_t min, std::int32_t max, std::int32_t radius = 1,
                     NeighbourhoodPattern p = PatternSquare) {
    return Condition{{"live"}, min, max, radius, p};
}

// Compares the order of the rules as well as their content, and holds every rule to a chance of
// 100. A failed ASSERT here leaves only this helper, so the calling test goes on to its next
// statement.
void expect_rules(const CellType& type, const std::vector<Rule>& expected) {
    ASSERT_EQ(type.rules.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("rule " + std::to_string(i + 1));
        EXPECT_EQ(type.rules[i].change_to, expected[i].change_to);
        EXPECT_EQ(type.rules[i].chance, 100);
        ASSERT_EQ(type.rules[i].conditions.size(), expected[i].conditions.size());
        for (std::size_t k = 0; k < expected[i].conditions.size(); ++k) {
            const Condition& got = type.rules[i].conditions[k];
            const Condition& want = expected[i].conditions[k];
            EXPECT_EQ(got.check_for, want.check_for);
            EXPECT_EQ(std::make_pair(got.min, got.max), std::make_pair(want.min, want.max));
            EXPECT_EQ(got.radius, want.radius);
            EXPECT_EQ(got.pattern, want.pattern);
        }
    }
}

// The note holds the canonical spelling, not the text given: 23/3 is kept as B3/S23.
TEST(RuleFile, KeepsItsRuleStringForThePatternsSavedWithIt) {
    for (const char* text : {"23/3", "B2/S/C3", "R5,C0,M1,S34..58,B34..45,NM", "B3/S23V"}) {
        const RuleStringResult parsed = parse_rule_string(text);
        ASSERT_TRUE(parsed) << text;
        const std::string xml = rule_file_for(*parsed.rule, 16, 16).xml;
        EXPECT_EQ(rule_string_note(xml), parsed.rule->canonical()) << xml;
    }
    // Only a comment before the root element is the note: a hand-written file says nothing.
    EXPECT_EQ(rule_string_note("<?xml version=\"1.0\"?>\n<automaton><!-- rule = B3/S23 --></automaton>"), "");
    EXPECT_EQ(rule_string_note("<automaton><width>4</width></automaton>"), "");
    EXPECT_EQ(rule_string_note("<!-- rule = B3/S23"), "");
}

// A dead cell gets one rule for each birth range. A live cell gets rules only for the counts at
// which it does not survive: with S23 these are 0..1 and 4..8. A cell that meets no rule keeps its
// type, so survival itself needs none.
TEST(RuleFile, LifeLikeRulesBecomeBirthRangesAndGapsOfSurvival) {
    const Automaton a = loaded("B36/S23", 40, 30);
    EXPECT_EQ(a.width, 40);
    EXPECT_EQ(a.height, 30);
    EXPECT_EQ(a.type_by_name, (std::map<std::string, std::int32_t>{{"dead", 0}, {"live", 1}}));
    EXPECT_EQ(a.default_cell, 0);
    EXPECT_EQ(a.outside_cell, 0);
    ASSERT_EQ(a.cell_types.size(), 2u);
    EXPECT_EQ((std::array{a.cell_types[0].r, a.cell_types[0].g, a.cell_types[0].b}), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ((std::array{a.cell_types[1].r, a.cell_types[1].g, a.cell_types[1].b}),
              (std::array<std::uint8_t, 3>{255, 255, 0}));
    expect_rules(a.cell_types[0], {{"live", {live_count(3, 3)}}, {"live", {live_count(6, 6)}}});
    expect_rules(a.cell_types[1], {{"dead", {live_count(0, 1)}}, {"dead", {live_count(4, 8)}}});
}

// The torus gives the size, whatever the size asked for, and a periodic boundary, which reads no
// outside cell: none is written, and the checks find nothing to say.
TEST(RuleFile, ATorusSuffixGivesAPeriodicRuleSetOfItsSize) {
    const Automaton a = loaded("B36/S23:T50,20", 40, 30);
    EXPECT_EQ(a.boundary, Boundary::Periodic);
    EXPECT_EQ(a.width, 50);
    EXPECT_EQ(a.height, 20);
    // -1 means that no outside cell is set.
    EXPECT_EQ(a.outside_cell, -1);
    expect_rules(a.cell_types[0], {{"live", {live_count(3, 3)}}, {"live", {live_count(6, 6)}}});
    EXPECT_EQ(check_rules(a), std::vector<RuleWarning>{});
    EXPECT_EQ(loaded("B36/S23", 40, 30).boundary, Boundary::Fixed);
}

TEST(RuleFile, RangesOfEveryCountNeedNoCondition) {
    // Birth 0..8 is every count the 8 neighbours can give, and an empty survival list leaves the
    // same gap 0..8, so both rules apply without a condition.
    const Automaton a = loaded("B012345678/S");
    expect_rules(a.cell_types[0], {{"live", {}}});
    expect_rules(a.cell_types[1], {{"dead", {}}});
    // The diamond of radius 1 has 4 neighbours, so S01234 leaves no gap; with no births either,
    // neither type gets a rule and the grid never changes.
    const Automaton b = loaded("B/S01234V");
    expect_rules(b.cell_types[0], {});
    expect_rules(b.cell_types[1], {});
}

TEST(RuleFile, GenerationsDecayThroughDyingStates) {
    const Automaton a = loaded("34/2/5V");
    ASSERT_EQ(a.cell_types.size(), 5u);
    EXPECT_EQ(a.type_by_name, (std::map<std::string, std::int32_t>{
                                  {"dead", 0}, {"live", 1}, {"dying1", 2}, {"dying2", 3}, {"dying3", 4}}));
    expect_rules(a.cell_types[0], {{"live", {live_count(2, 2, 1, PatternDiamond)}}});
    // Survival 3..4 reaches the diamond's top count of 4, so the only gap is the one below it.
    expect_rules(a.cell_types[1], {{"dying1", {live_count(0, 2, 1, PatternDiamond)}}});
    expect_rules(a.cell_types[2], {{"dying2", {}}});
    expect_rules(a.cell_types[3], {{"dying3", {}}});
    expect_rules(a.cell_types[4], {{"dead", {}}});
    // A gradient: every dying state darker than the one before.
    for (std::size_t t = 3; t < 5; ++t) EXPECT_LT(a.cell_types[t].r + a.cell_types[t].g, a.cell_types[t - 1].r + a.cell_types[t - 1].g);
}

TEST(RuleFile, LargerThanLifeCountsLiveCellsInItsShape) {
    // M0: the ranges as written, the top of the survival range cut to the square's 120 positions.
    const Automaton m0 = loaded("R5,C0,M0,S34..121,B34..45,NM");
    expect_rules(m0.cell_types[0], {{"live", {live_count(34, 45, 5)}}});
    // The square of radius 5 has 11 times 11 positions, 120 without the centre. Survival cut to
    // 34..120 leaves no gap above, so there is one rule instead of two.
    expect_rules(m0.cell_types[1], {{"dead", {live_count(0, 33, 5)}}});
    // M1: the live centre counted itself, so survival is one lower; births are as written.
    const Automaton m1 = loaded("R5,C0,M1,S34..58,B34..45,NM");
    expect_rules(m1.cell_types[0], {{"live", {live_count(34, 45, 5)}}});
    // 58 counted with the centre is 57 neighbours, so survival is 33..57 and the gaps are 0..32
    // and 58..120.
    expect_rules(m1.cell_types[1], {{"dead", {live_count(0, 32, 5)}}, {"dead", {live_count(58, 120, 5)}}});
    const Automaton m1_zero = loaded("R3,C4,M1,S0..5,B7..7,NN");
    // S0..5 with the centre is at most 4 neighbours, and the lower bound cannot go below 0, so the
    // one gap begins at 5. It ends at 24, the neighbours in a diamond of radius 3.
    expect_rules(m1_zero.cell_types[1], {{"dying1", {live_count(5, 24, 3, PatternDiamond)}}});
    expect_rules(m1_zero.cell_types[3], {{"dead", {}}});
}

TEST(RuleFile, GollysCircleIsTheSquareAtRadiusOneAndSaidToDifferBeyond) {
    const RuleStringResult one = parse_rule_string("R1,C0,M0,S2..3,B3..3,NC");
    ASSERT_TRUE(one);
    // At radius 1 a limit of 1 1/2 takes in the corners, at a distance of about 1.41, so Golly's
    // circle is the whole square and there is nothing to report.
    EXPECT_TRUE(rule_file_for(*one.rule, 16, 16).differences.empty());
    const Automaton a = loaded("R1,C0,M0,S2..3,B3..3,NC");
    expect_rules(a.cell_types[0], {{"live", {live_count(3, 3)}}});

    const RuleStringResult three = parse_rule_string("R3,C0,M0,S10..30,B12..20,NC");
    ASSERT_TRUE(three);
    const RuleFileText file = rule_file_for(*three.rule, 16, 16);
    // The 8 positions of the kind (3, 1) make the difference: their squared distance 10 lies under
    // 3.5 squared, 12.25, but over 9, hence 36 against 28.
    ASSERT_EQ(file.differences.size(), 1u);
    EXPECT_EQ(file.differences[0],
              "Golly's circle of radius 3 holds the positions nearer than 3 + 1/2 (36 around the centre); "
              "cellsim's holds those within 3 (28). The counts are kept as the rule gives them, so patterns "
              "will differ.");
    EXPECT_NE(file.xml.find("<!-- Differs from Golly: Golly's circle of radius 3"), std::string::npos);
    const Automaton b = loaded("R3,C0,M0,S10..30,B12..20,NC");
    // Survival up to 30 passes the 28 positions of this circle, so no gap is left above it.
    expect_rules(b.cell_types[1], {{"dead", {live_count(0, 9, 3, PatternCircle)}}});
}

// ----- a few generations of known patterns -----

using Cells = std::set<std::pair<std::int32_t, std::int32_t>>;

// The cells of each type but dead, after `steps` generations from `start` (all live).
std::vector<Cells> run(const std::string& rule, const Cells& start, int steps) {
    Automaton a = loaded(rule);
    a.fill(0);
    for (const auto& [x, y] : start) a.cells.set_cell(x, y, 1);
    for (int i = 0; i < steps; ++i) a.step();
    std::vector<Cells> by_type(a.cell_types.size());
    for (std::int32_t y = 0; y < a.height; ++y)
        for (std::int32_t x = 0; x < a.width; ++x)
            by_type.at(static_cast<std::size_t>(a.cells.get_cell(x, y))).insert({x, y});
    // Dead is type 0 and is dropped, so entry 0 of the result is live, entry 1 is dying1 and so
    // on.
    by_type.erase(by_type.begin());
    return by_type;
}

TEST(RuleFile, KnownPatternsDoWhatTheyDoInTheirRules) {
    const Cells blinker{{7, 6}, {7, 7}, {7, 8}};
    EXPECT_EQ(run("B3/S23", blinker, 1), (std::vector<Cells>{{{6, 7}, {7, 7}, {8, 7}}}));
    EXPECT_EQ(run("23/3", blinker, 2), (std::vector<Cells>{blinker}));
    const Cells glider{{6, 5}, {7, 6}, {5, 7}, {6, 7}, {7, 7}};
    // After four generations the glider has the same shape, moved by (1, 1).
    EXPECT_EQ(run("B3/S23", glider, 4), (std::vector<Cells>{{{7, 6}, {8, 7}, {6, 8}, {7, 8}, {8, 8}}}));
    // HighLife's extra birth on 6: a cell with six live neighbours is born.
    const Cells six{{5, 5}, {6, 5}, {7, 5}, {5, 7}, {6, 7}, {7, 7}};
    // The cell (6, 6) has the three cells above it and the three below it live, and no others.
    EXPECT_TRUE(run("B36/S23", six, 1).front().contains({6, 6}));
    EXPECT_FALSE(run("B3/S23", six, 1).front().contains({6, 6}));

    // Brian's Brain: a live pair dies through its dying state while pairs are born beside it.
    const Cells pair{{7, 7}, {8, 7}};
    // (7, 6) touches both cells of the pair, so it has the two live neighbours a birth needs; (6,
    // 6) touches only one. The pair itself has no count to survive at and moves to dying1.
    EXPECT_EQ(run("B2/S/C3", pair, 1), (std::vector<Cells>{{{7, 6}, {8, 6}, {7, 8}, {8, 8}}, pair}));
    EXPECT_EQ(run("/2/3", pair, 2), (std::vector<Cells>{{{7, 5}, {8, 5}, {6, 7}, {9, 7}, {7, 9}, {8, 9}},
                                                        {{7, 6}, {8, 6}, {7, 8}, {8, 8}}}));
    // Two dying states: the first generation's pair is still dying a generation later.
    EXPECT_EQ(run("B2/S/C4", pair, 2).at(2), pair);

    // Gnarl (Larger than Life, von Neumann, M1): a lone cell survives with itself alone and gives
    // birth to its four neighbours.
    EXPECT_EQ(run("R1,C0,M1,S1..1,B1..1,NN", {{7, 7}}, 1),
              (std::vector<Cells>{{{7, 6}, {6, 7}, {7, 7}, {8, 7}, {7, 8}}}));
    // With M0 the lone cell has a count of 0, below the 1 needed to survive, so only the four
    // births remain.
    EXPECT_EQ(run("R1,C0,M0,S1..1,B1..1,NN", {{7, 7}}, 1),
              (std::vector<Cells>{{{7, 6}, {6, 7}, {8, 7}, {7, 8}}}));
}

}  // namespace
}  // namespace cellsim
