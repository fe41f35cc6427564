#include "rules/rule_loader.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <charconv>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "io/input_file.hpp"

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

// Only presence counts, in the shapes' order whatever the order in the document.
NeighbourhoodPattern pattern_of(XmlElement condition) {
    for (const ShapeInfo& shape : kShapes)
        if (!shape.element.empty() && child_count(condition, shape.element) > 0) return shape.pattern;
    return PatternSquare;
}

bool names_a_shape(std::string_view element_name) {
    constexpr std::string_view prefix = "pattern";
    return element_name.size() >= prefix.size() && same_name(element_name.substr(0, prefix.size()), prefix);
}

NamedPlace place_of(XmlElement element) { return {name_of(element), element.line()}; }

// Each reader notes where its element stood when it is given places to fill.
Condition read_condition(XmlElement element, ConditionPlaces* places) {
    Condition condition;
    for (XmlElement name : children(element, "check_for")) {
        condition.check_for.push_back(name_of(name));
        if (places) places->check_for.push_back(name.line());
    }
    condition.min = integer_of(child(element, "min"));
    condition.max = integer_of(child(element, "max"));
    condition.radius = integer_of(child(element, "radius"));
    condition.pattern = pattern_of(element);
    if (places) {
        places->line = element.line();
        for (XmlElement c : element.children())
            if (names_a_shape(c.name())) places->pattern_elements.push_back({std::string(c.name()), c.line()});
    }
    return condition;
}

Rule read_rule(XmlElement element, RulePlaces* places) {
    Rule rule;
    const XmlElement change_to = child(element, "change_to");
    rule.change_to = name_of(change_to);
    const XmlElement chance = child(element, "chance");
    rule.chance = integer_of(chance, 100);
    // A text that is no probability reads as 0, so the rule never fires, and the checks say so.
    const XmlElement probability = child(element, "probability");
    if (!probability.empty()) rule.probability = probability_from_text(name_of(probability)).value_or(0.0);
    if (places) {
        *places = {element.line(), change_to.line(), {}, {}, {}};
        if (!chance.empty()) places->chance = place_of(chance);
        if (!probability.empty()) places->probability = place_of(probability);
    }
    for (XmlElement condition : children(element, "condition")) {
        ConditionPlaces* where = places ? &places->conditions.emplace_back() : nullptr;
        rule.conditions.push_back(read_condition(condition, where));
    }
    return rule;
}

CellType read_cell_type(XmlElement element, TypePlaces* places) {
    CellType type;
    const XmlElement color = child(element, "color");
    type.r = colour_component(color, "r");
    type.g = colour_component(color, "g");
    type.b = colour_component(color, "b");
    if (places) {
        places->line = element.line();
        const XmlElement name = child(element, "name");
        if (element_text(name)) places->name = place_of(name);
    }
    for (XmlElement rule : children(element, "rule")) {
        RulePlaces* where = places ? &places->rules.emplace_back() : nullptr;
        type.rules.push_back(read_rule(rule, where));
    }
    return type;
}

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

static_assert(kMaxWrappingRadius == 1000, "the text of RadiusTooLargeToWrap names the limit");

// Unlike the other elements, whose odd values the checks only warn about, a boundary that is
// none of the kinds, or a radius too large to wrap, stops the load: either would leave the
// step doing something no one asked for (or work without bound).
std::optional<XmlResult> read_boundary(XmlElement root, RuleSet& set) {
    const XmlElement element = child(root, "boundary");
    if (element.empty()) return std::nullopt;
    const std::string text = name_of(element);
    const auto* found = std::find_if(std::begin(kBoundaries), std::end(kBoundaries),
                                     [&](Boundary b) { return same_name(boundary_name(b), text); });
    if (found == std::end(kBoundaries)) return element.fault(XmlStatus::UnknownBoundary);
    set.boundary = *found;
    if (set.boundary == Boundary::Fixed) return std::nullopt;
    for (XmlElement type : children(root, "cell_type"))
        for (XmlElement rule : children(type, "rule"))
            for (XmlElement condition : children(rule, "condition")) {
                const XmlElement radius = child(condition, "radius");
                if (integer_of(radius) > kMaxWrappingRadius) return radius.fault(XmlStatus::RadiusTooLargeToWrap);
            }
    return std::nullopt;
}

// The special cells start from before: a file that leaves them out keeps them.
RuleSet read_rule_set(SpecialCells before, XmlElement root, RuleFilePlaces* places) {
    RuleSet set;
    set.default_cell = before.default_cell;
    set.outside_cell = before.outside_cell;
    const XmlElement default_cell = child(root, "default_cell");
    const XmlElement outside_cell = child(root, "outside_cell");
    const std::string default_name = name_of(default_cell);
    const std::string outside_name = name_of(outside_cell);
    if (places) {
        *places = RuleFilePlaces{};
        if (!default_cell.empty()) places->default_cell = place_of(default_cell);
        if (!outside_cell.empty()) places->outside_cell = place_of(outside_cell);
        if (const XmlElement boundary = child(root, "boundary"); !boundary.empty()) places->boundary = place_of(boundary);
    }
    set.width = integer_of(child(root, "width"), 32);
    set.height = integer_of(child(root, "height"), 20);

    const std::vector<XmlElement> types = children(root, "cell_type");
    set.cell_types.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        TypePlaces* where = places ? &places->types.emplace_back() : nullptr;
        set.cell_types.push_back(read_cell_type(types[i], where));
        // A later type with a name already taken keeps its index but cannot be named.
        if (std::optional<std::string> name = element_text(child(types[i], "name")))
            set.type_by_name.try_emplace(std::move(*name), static_cast<std::int32_t>(i));
    }
    resolve_special_cells(set, default_name, outside_name);
    return set;
}

}  // namespace

std::optional<double> probability_from_text(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars would also take "inf" and "nan", which are no decimals.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0 && value <= 1)) return std::nullopt;
    return value;
}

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

ParsedRules parse_rules(std::string_view bytes, SpecialCells before, RuleFilePlaces* places,
                        const Parameters& parameters) {
    ParsedRules parsed;
    try {
        const Substitution substituted(bytes, parameters);
        if (const std::optional<Placeholder>& missing = substituted.undefined()) {
            parsed.fault = {XmlStatus::UndefinedParameter, missing->line, missing->column, {}, missing->name};
            return parsed;
        }
        XmlDocument document;
        parsed.fault = parse_xml_root(document, substituted.text(), root_name);
        if (parsed.fault) {
            RuleSet set = read_rule_set(before, document.root(), places);
            if (std::optional<XmlResult> fault = read_boundary(document.root(), set)) {
                parsed.fault = *fault;
                if (places) *places = RuleFilePlaces{};
            } else {
                parsed.rules = std::move(set);
            }
        }
        if (!parsed.fault && parsed.fault.line > 0)
            parsed.fault.column = substituted.original_column(parsed.fault.line, parsed.fault.column);
    } catch (const std::bad_alloc&) {
        parsed.rules.reset();
        parsed.out_of_memory = true;
    }
    return parsed;
}

std::string ParsedRules::message(std::string_view path) const {
    if (out_of_memory) return "Not enough memory to read the rule file '" + std::string(path) + "'.";
    return fault.message(path);
}

RuleFileBytes read_rule_file(const std::string& path) {
    WholeFile file = read_whole_file(path, max_xml_file_bytes);
    switch (file.error) {
        case InputError::None: return {{}, std::move(file.bytes)};
        case InputError::NotRegular: return {{XmlStatus::NotRegularFile, 0, 0, {}}, {}};
        case InputError::TooLarge: return {{XmlStatus::FileTooLarge, 0, 0, {}}, {}};
        case InputError::CannotOpen:
        case InputError::ReadFailed: break;
    }
    return {{XmlStatus::FileNotFound, 0, 0, {}}, {}};
}

namespace {

// The rule set is read whole apart from the automaton, which only takes it by a swap: a load that
// fails or runs out of memory half way changes nothing.
Outcome load_parsed(Automaton& automaton, std::string_view bytes, const std::string& path,
                    RuleFilePlaces* places, const Parameters& parameters = {}) {
    ParsedRules parsed = parse_rules(bytes, {automaton.default_cell, automaton.outside_cell}, places, parameters);
    if (!parsed) {
        return parsed.out_of_memory ? Outcome::no_memory(parsed.message(path))
                                    : Outcome::failure(parsed.message(path));
    }
    parsed.rules->swap_with(automaton);
    return Outcome::success();
}

Outcome load_file(Automaton& automaton, const std::string& path, RuleFilePlaces* places,
                  const Parameters& parameters = {}) {
    try {
        const RuleFileBytes file = read_rule_file(path);
        if (!file.fault) return Outcome::failure(file.fault.message(path));
        return load_parsed(automaton, file.bytes, path, places, parameters);
    } catch (const std::bad_alloc&) {
        return Outcome::no_memory(ParsedRules{{}, {}, true}.message(path));
    }
}

}  // namespace

Outcome load_rules_from_bytes(Automaton& automaton, std::string_view bytes, const std::string& path) {
    return load_parsed(automaton, bytes, path, nullptr);
}

Outcome load_rules_from_bytes(Automaton& automaton, std::string_view bytes, const std::string& path,
                              RuleFilePlaces& places) {
    return load_parsed(automaton, bytes, path, &places);
}

Outcome load_rules(Automaton& automaton, const std::string& path) { return load_file(automaton, path, nullptr); }

Outcome load_rules(Automaton& automaton, const std::string& path, RuleFilePlaces& places,
                   const Parameters& parameters) {
    return load_file(automaton, path, &places, parameters);
}

}  // namespace cellsim
