/*
 * Turns a parsed rule string into a rule set with one cell type per state, along with the notes
 * and the Golly differences that go with it. A SetBuilder serves one rule: its constructor settles
 * the grid, the shape and the highest reachable count, and build() then makes the states in
 * numeric order, so that a type's index is its state number. Birth ranges become the dead type's
 * rules directly, while survival ranges are inverted into gaps, because a live cell needs a rule
 * only to change. The canonical rule string travels as a header comment through to_xml, and
 * rule_string_note finds it again by the same prefix.
 */
#include "rules/rule_string_set.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "automaton/shapes.hpp"
#include "rules/rule_checks.hpp"

namespace cellsim {

namespace {

// The note a rule file keeps of its rule string, so that a pattern saved with it can say its rule.
constexpr std::string_view kRuleNote = "rule = ";

NeighbourhoodPattern shape_of(const RuleString& rule) {
    switch (rule.neighbourhood) {
        case Neighbourhood::Moore: return PatternSquare;
        case Neighbourhood::VonNeumann: return PatternDiamond;
        // Golly's circle of radius 1 holds all eight neighbours.
        case Neighbourhood::Circular: return rule.radius == 1 ? PatternSquare : PatternCircle;
    }
    // Reached only by a value outside the enumeration; the switch itself covers every enumerator.
    return PatternSquare;
}

std::string_view family_name(RuleFamily f) {
    switch (f) {
        case RuleFamily::LifeLike: return "Life-like";
        case RuleFamily::Generations: return "Generations";
        case RuleFamily::LargerThanLife: return "Larger than Life";
    }
    return "";
}

// Counts limited to [0, top]; ranges that lie beyond it vanish.
std::vector<CountRange> clamped(const std::vector<CountRange>& ranges, std::int32_t shift, std::int32_t top) {
    std::vector<CountRange> out;
    for (const CountRange& r : ranges) {
        const CountRange moved{std::max(0, r.min + shift), std::min(top, r.max + shift)};
        if (moved.min <= moved.max) out.push_back(moved);
    }
    return out;
}

// The complement of the ranges within [0, top]. It relies on them being sorted, disjoint and
// already clamped. With top 8, the range 2..3 gives 0..1 and then, since next is 4, 4..8. No
// ranges at all give 0..top, and a range 0..top gives no gap.
std::vector<CountRange> gaps(const std::vector<CountRange>& ranges, std::int32_t top) {
    std::vector<CountRange> out;
    std::int32_t next = 0;
    for (const CountRange& r : ranges) {
        if (r.min > next) out.push_back({next, r.min - 1});
        next = r.max + 1;
    }
    if (next <= top) out.push_back({next, top});
    return out;
}

// A state of the rule: its type, and what the file says of it.
struct State {
    CellType type;
    std::string note;
};

class SetBuilder {
public:
    // The size passed in is ignored on a torus, whose own size is part of the rule.
    SetBuilder(const RuleString& rule, std::int32_t width, std::int32_t height)
        : rule_(rule), shape_(shape_of(rule)), top_(count_positions(shape_, rule.radius)) {
        set_.rules.width = rule.on_torus() ? rule.torus_width : width;
        set_.rules.height = rule.on_torus() ? rule.torus_height : height;
        if (rule.on_torus()) set_.rules.boundary = Boundary::Periodic;
    }

    // Call it once: the finished set is moved out of the builder at the end.
    RuleStringSet build() {
        // Must come before the header is written below, which copies the differences into it.
        note_differences();
        std::vector<State> states;
        states.push_back(dead_state());
        states.push_back(live_state());
        for (std::int32_t k = 1; k <= rule_.states - 2; ++k) states.push_back(dying_state(k));

        RuleSet& rules = set_.rules;
        for (std::size_t n = 0; n < states.size(); ++n) {
            // Name and type are added under the same index, so a change_to naming "dying1" leads
            // to type 2.
            rules.type_by_name.emplace(state_name(static_cast<std::int32_t>(n)), static_cast<std::int32_t>(n));
            rules.cell_types.push_back(std::move(states[n].type));
            set_.notes.types.push_back(std::move(states[n].note));
        }
        rules.default_cell = 0;
        // A torus reads no position beyond the grid.
        if (!rule_.on_torus()) rules.outside_cell = 0;
        set_.notes.header.push_back(description());
        // A header entry of its own, because rule_string_note expects the prefix right after the
        // comment's opening.
        set_.notes.header.push_back(std::string(kRuleNote) + rule_.canonical());
        for (const std::string& d : set_.differences) set_.notes.header.push_back("Differs from Golly: " + d);
        return std::move(set_);
    }

private:
    static std::string state_name(std::int32_t n) {
        return n == 0 ? "dead" : n == 1 ? "live" : "dying" + std::to_string(n - 1);
    }

    std::string description() const {
        // The five spaces that begin each continuation line match the width of "<!-- ", so the
        // text lines up in the written file.
        std::string text = rule_.canonical() + ": " + std::string(family_name(rule_.family)) + ", " +
                           std::to_string(rule_.states) + " states, counted in the " +
                           std::string(shape(shape_).words) + " of radius " + std::to_string(rule_.radius) +
                           " (" + std::to_string(top_) +
                           " neighbours). Made by cellsim-rule.\n"
                           "     Type n is state n. dead: one rule per birth range, to live. live: one rule per "
                           "gap\n     between survival ranges, to " + after_live() +
                           "; in no gap it stays live.";
        if (rule_.states > 2) text += " dyingN: to the next state, the last to dead.";
        if (rule_.centre_counts)
            text += "\n     M1: cellsim never counts the centre, so the survival counts here are one lower than "
                    "the rule's.";
        return text;
    }

    std::string after_live() const { return rule_.states > 2 ? "dying1" : "dead"; }

    void note_differences() {
        // Tests the shape rather than the neighbourhood: a circle of radius 1 has become the
        // square by now and has nothing to report.
        if (shape_ != PatternCircle) return;
        // One less, since golly_neighbourhood includes the centre and top_ is compared as a count
        // of neighbours.
        const std::int32_t golly = golly_neighbourhood(Neighbourhood::Circular, rule_.radius) - 1;
        set_.differences.push_back(
            "Golly's circle of radius " + std::to_string(rule_.radius) + " holds the positions nearer than " +
            std::to_string(rule_.radius) + " + 1/2 (" + std::to_string(golly) +
            " around the centre); cellsim's holds those within " + std::to_string(rule_.radius) + " (" +
            std::to_string(top_) + "). The counts are kept as the rule gives them, so patterns will differ.");
    }

    // One rule per range; a range of every count needs no condition.
    std::vector<Rule> rules_for(const std::vector<CountRange>& ranges, const std::string& target) const {
        std::vector<Rule> rules;
        for (const CountRange& r : ranges) {
            Rule& rule = rules.emplace_back();
            rule.change_to = target;
            // With radius 1 in the square, 0..8 would hold for any surroundings, so the rule is
            // left unconditional.
            if (!(r.min == 0 && r.max == top_))
                rule.conditions.push_back({{"live"}, r.min, r.max, rule_.radius, shape_});
        }
        return rules;
    }

    static std::string counts_text(const std::vector<CountRange>& ranges) {
        std::string text;
        for (const CountRange& r : ranges) {
            if (!text.empty()) text += ", ";
            text += r.min == r.max ? std::to_string(r.min) : std::to_string(r.min) + " to " + std::to_string(r.max);
        }
        return text;
    }

    static CellType coloured(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::vector<Rule> rules) {
        return {r, g, b, std::move(rules)};
    }

    State dead_state() const {
        const std::vector<CountRange> birth = clamped(rule_.birth, 0, top_);
        return {coloured(0, 0, 0, rules_for(birth, "live")),
                birth.empty() ? "state 0: never born" : "state 0: born with " + counts_text(birth) + " live neighbours"};
    }

    // Ranges are shifted before they are inverted. For M1, S34..58 becomes 33..57, leaving the
    // gaps 0..32 and 58..top_. A survival count of 0 under M1 shifts to 0..-1 and vanishes, as a
    // live cell that counts itself never sees 0. Without any survival range the single gap is
    // 0..top_, so the cell changes unconditionally.
    State live_state() const {
        const std::vector<CountRange> survival = clamped(rule_.survival, rule_.centre_counts ? -1 : 0, top_);
        const std::vector<CountRange> death = gaps(survival, top_);
        return {coloured(255, 255, 0, rules_for(death, after_live())),
                survival.empty() ? "state 1: never survives, turns " + after_live()
                                 : "state 1: survives with " + counts_text(survival) +
                                       " live neighbours, else turns " + after_live()};
    }

    // From orange to dark red, as the cell fades.
    State dying_state(std::int32_t k) const {
        // k runs from 1 to last, and dying state k is state k + 1 of the rule.
        const std::int32_t last = rule_.states - 2;
        // A single dying state would divide 0 by 0 here, so it simply takes the first colour. With
        // four states, k = 1 gives t = 0 and the colour 255,128,0; k = 2 gives t = 1 and 100,0,0.
        const double t = last == 1 ? 0.0 : static_cast<double>(k - 1) / (last - 1);
        // The successor is state k + 2: with four states, dying1 turns into state_name(3),
        // "dying2", and dying2 turns dead.
        const std::string next = k == last ? "dead" : state_name(k + 2);
        Rule rule;
        rule.change_to = next;
        return {coloured(static_cast<std::uint8_t>(std::lround(255 - 155 * t)),
                         static_cast<std::uint8_t>(std::lround(128 * (1 - t))), 0, {rule}),
                "state " + std::to_string(k + 1) + ": turns " + next + " whatever its neighbours"};
    }

    // Held by reference, so the rule must outlive the builder. The order of the members matters
    // too: top_ is computed from shape_, which has to be initialised first.
    const RuleString& rule_;
    NeighbourhoodPattern shape_;
    std::int32_t top_;  // the highest count of live neighbours
    RuleStringSet set_;
};

}  // namespace

RuleStringSet rule_set_for(const RuleString& rule, std::int32_t width, std::int32_t height) {
    return SetBuilder(rule, width, height).build();
}

// The differences appear twice: as header comments inside the text, and as a list for the caller.
RuleFileText rule_file_for(const RuleString& rule, std::int32_t width, std::int32_t height) {
    RuleStringSet set = rule_set_for(rule, width, height);
    return {to_xml(set.rules, set.notes), std::move(set.differences)};
}

// Returns the text between the prefix and the comment's end without parsing it as a rule. A
// missing prefix or an unclosed comment gives an empty string. If there is no root element, find
// returns npos and the whole text is searched.
std::string rule_string_note(std::string_view xml) {
    // Only before the root element, where the writer puts its header comments.
    const std::string_view head = xml.substr(0, xml.find("<automaton"));
    // Has to match what append_comment writes before a note, the single space included.
    const std::string mark = "<!-- " + std::string(kRuleNote);
    const std::size_t at = head.find(mark);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + mark.size();
    const std::size_t end = head.find(" -->", from);
    if (end == std::string_view::npos) return {};
    return std::string(head.substr(from, end - from));
}

}  // namespace cellsim
