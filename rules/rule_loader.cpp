#include "rules/rule_loader.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "rules/rule_report.hpp"
#include "rules/xml_reader.hpp"

namespace cellsim {

namespace {

constexpr std::string_view root_name = "automaton";

// Elements that the loader needs but finds missing or without text: a name becomes the empty
// name (which no type bears), a number 0.
std::string name_of(XmlElement element) { return element_text(element).value_or(std::string{}); }

std::int32_t integer_of(XmlElement element, std::int32_t when_absent = 0) {
    const std::optional<std::string> text = element_text(element);
    return text ? integer_from_text(*text) : when_absent;
}

std::uint8_t colour_component(XmlElement color, std::string_view name) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(integer_of(child(color, name))));
}

// Only presence counts, in this fixed order whatever the order in the document.
NeighbourhoodPattern pattern_of(XmlElement condition) {
    static constexpr std::array<std::pair<std::string_view, NeighbourhoodPattern>, 6> patterns{{
        {"pattern_diamond", PatternDiamond},
        {"pattern_circle", PatternCircle},
        {"pattern_cross", PatternCross},
        {"pattern_x", PatternX},
        {"pattern_horizontal", PatternHorizontal},
        {"pattern_vertical", PatternVertical},
    }};
    for (const auto& [name, pattern] : patterns)
        if (child_count(condition, name) > 0) return pattern;
    return PatternSquare;
}

Condition read_condition(XmlElement element) {
    Condition condition;
    for (XmlElement name : children(element, "check_for")) condition.check_for.push_back(name_of(name));
    condition.min = integer_of(child(element, "min"));
    condition.max = integer_of(child(element, "max"));
    condition.radius = integer_of(child(element, "radius"));
    condition.pattern = pattern_of(element);
    return condition;
}

Rule read_rule(XmlElement element) {
    Rule rule;
    rule.change_to = name_of(child(element, "change_to"));
    rule.chance = integer_of(child(element, "chance"), 100);
    for (XmlElement condition : children(element, "condition"))
        rule.conditions.push_back(read_condition(condition));
    return rule;
}

CellType read_cell_type(XmlElement element) {
    CellType type;
    const XmlElement color = child(element, "color");
    type.r = colour_component(color, "r");
    type.g = colour_component(color, "g");
    type.b = colour_component(color, "b");
    for (XmlElement rule : children(element, "rule")) type.rules.push_back(read_rule(rule));
    return type;
}

// Everything a rule file sets, read apart from the automaton so that a load that runs out of
// memory half way leaves the automaton as it was.
struct RuleSet {
    std::vector<CellType> cell_types;
    std::map<std::string, std::int32_t> type_by_name;
    std::int32_t default_cell = 0;
    std::int32_t outside_cell = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool is_type_index(std::int32_t value) const {
        return value >= 0 && static_cast<std::size_t>(value) < cell_types.size();
    }
};

// The names of default_cell and outside_cell become indices once every type is known. A name no
// type bears still leaves values the rest of the program can use: blank cells need a type to
// draw and save, so default_cell falls back to type 0; outside_cell becomes -1, which matches no
// type.
void resolve_special_cells(RuleSet& set, const std::string& default_name,
                           const std::string& outside_name) {
    if (!default_name.empty()) {
        if (auto it = set.type_by_name.find(default_name); it != set.type_by_name.end())
            set.default_cell = it->second;
        else if (!set.is_type_index(set.default_cell))
            set.default_cell = 0;
    }
    if (!outside_name.empty()) {
        auto it = set.type_by_name.find(outside_name);
        set.outside_cell = it != set.type_by_name.end() ? it->second : -1;
    }
}

// The special cells start from the automaton's: a file that leaves them out keeps them.
RuleSet read_rule_set(const Automaton& automaton, XmlElement root) {
    RuleSet set;
    set.default_cell = automaton.default_cell;
    set.outside_cell = automaton.outside_cell;
    const std::string default_name = name_of(child(root, "default_cell"));
    const std::string outside_name = name_of(child(root, "outside_cell"));
    set.width = integer_of(child(root, "width"), 32);
    set.height = integer_of(child(root, "height"), 20);

    const std::vector<XmlElement> types = children(root, "cell_type");
    set.cell_types.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        set.cell_types.push_back(read_cell_type(types[i]));
        // A later type with a name already taken keeps its index but cannot be named.
        if (std::optional<std::string> name = element_text(child(types[i], "name")))
            set.type_by_name.try_emplace(std::move(*name), static_cast<std::int32_t>(i));
    }
    resolve_special_cells(set, default_name, outside_name);
    return set;
}

// Moves only: nothing here can fail.
void install(Automaton& automaton, RuleSet&& set) noexcept {
    automaton.cell_types = std::move(set.cell_types);
    automaton.type_by_name = std::move(set.type_by_name);
    automaton.default_cell = set.default_cell;
    automaton.outside_cell = set.outside_cell;
    automaton.width = set.width;
    automaton.height = set.height;
}

Outcome no_memory_for(const std::string& path) {
    return Outcome::no_memory("Not enough memory to read the rule file '" + path + "'.");
}

}  // namespace

std::int32_t integer_from_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;  // the magnitude of INT32_MIN
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit);
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min(magnitude, std::int64_t{INT32_MAX}));
}

Outcome load_rules_from_bytes(Automaton& automaton, std::string_view bytes, const std::string& path) {
    try {
        XmlDocument document;
        const XmlResult result = parse_xml_root(document, bytes, root_name);
        if (!result) return Outcome::failure(result.message(path));
        install(automaton, read_rule_set(automaton, document.root()));
        return Outcome::success();
    } catch (const std::bad_alloc&) {
        return no_memory_for(path);
    }
}

Outcome load_rules(Automaton& automaton, const std::string& path) {
    try {
        XmlDocument document;
        const XmlResult result = open_xml_root(document, path, root_name);
        if (!result) return Outcome::failure(result.message(path));
        install(automaton, read_rule_set(automaton, document.root()));
        return Outcome::success();
    } catch (const std::bad_alloc&) {
        return no_memory_for(path);
    }
}

Outcome load_rule_set(Automaton& automaton, const std::string& rules_path,
                      const std::string& report_path) {
    Outcome loaded = load_rules(automaton, rules_path);
    // The report is a courtesy: a report that cannot be written stops nothing.
    if (loaded && !report_path.empty()) write_rule_report(automaton, report_path);
    return loaded;
}

}  // namespace cellsim
