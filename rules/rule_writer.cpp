#include "rules/rule_writer.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "automaton/shapes.hpp"

namespace cellsim {

std::string probability_text(double p) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), p, std::chars_format::general);
    return std::string(text.data(), result.ptr);
}

namespace {

// The name each type can be named by, by index; null for a type without one. The reader gives a
// type at most one name; should a set built in code give it more, the first in order is written.
std::vector<const std::string*> type_names(const RuleSet& rules) {
    std::vector<const std::string*> names(rules.cell_types.size(), nullptr);
    for (const auto& [name, index] : rules.type_by_name)
        if (rules.is_type_index(index) && !names[static_cast<std::size_t>(index)])
            names[static_cast<std::size_t>(index)] = &name;
    return names;
}

// The reader trims white space written as such from the ends of a text and replaces references
// with their byte, so references carry what a literal byte would lose or break.
void append_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool at_end = i == 0 || i + 1 == text.size();
        if (byte == '<') out += "&lt;";
        else if (byte == '>') out += "&gt;";
        else if (byte == '&') out += "&amp;";
        else if (byte < 0x20 || byte >= 0x7F || (byte == ' ' && at_end))
            out += "&#" + std::to_string(byte) + ";";
        else out += static_cast<char>(byte);
    }
}

void append_element(std::string& out, std::string_view name, std::string_view text) {
    out += "<";
    out += name;
    out += ">";
    append_text(out, text);
    out += "</";
    out += name;
    out += ">";
}

void append_number(std::string& out, std::string_view name, std::int64_t value) {
    append_element(out, name, std::to_string(value));
}

// XML comments may hold no "--" and may not end with "-".
void append_comment(std::string& out, std::string text) {
    std::size_t i = 0;
    while ((i = text.find("--", i)) != std::string::npos) text.replace(i, 2, "- -");
    if (!text.empty() && text.back() == '-') text += ' ';
    out += "<!-- " + text + " -->\n";
}

void append_condition(std::string& out, const Condition& condition) {
    out += "<condition>";
    for (const std::string& name : condition.check_for) append_element(out, "check_for", name);
    append_number(out, "min", condition.min);
    append_number(out, "max", condition.max);
    append_number(out, "radius", condition.radius);
    // The square is what a condition naming no shape counts in.
    if (is_shape(condition.pattern) && !shape(condition.pattern).element.empty())
        out += "<" + std::string(shape(condition.pattern).element) + "/>";
    out += "</condition>";
}

void append_rule(std::string& out, const Rule& rule) {
    out += "    <rule>";
    // A rule without change_to reads as one naming the empty name.
    if (!rule.change_to.empty()) append_element(out, "change_to", rule.change_to);
    if (rule.chance != 100) append_number(out, "chance", rule.chance);
    if (rule.probability) append_element(out, "probability", probability_text(*rule.probability));
    for (const Condition& condition : rule.conditions) append_condition(out, condition);
    out += "</rule>\n";
}

void append_type(std::string& out, const CellType& type, const std::string* name, const std::string& note) {
    out += "  <cell_type>\n";
    if (!note.empty()) {
        out += "    ";
        append_comment(out, note);
    }
    if (name) {
        out += "    ";
        append_element(out, "name", *name);
        out += "\n";
    }
    out += "    <color>";
    append_number(out, "r", type.r);
    append_number(out, "g", type.g);
    append_number(out, "b", type.b);
    out += "</color>\n";
    for (const Rule& rule : type.rules) append_rule(out, rule);
    out += "  </cell_type>\n";
}

// A special cell is written by its type's name; left out, it keeps the value it had before.
void append_special_cell(std::string& out, std::string_view element, std::int32_t index,
                         const std::vector<const std::string*>& names) {
    if (index < 0 || static_cast<std::size_t>(index) >= names.size() || !names[static_cast<std::size_t>(index)])
        return;
    out += "  ";
    append_element(out, element, *names[static_cast<std::size_t>(index)]);
    out += "\n";
}

}  // namespace

std::string to_xml(const RuleSet& rules, const XmlNotes& notes) {
    const std::vector<const std::string*> names = type_names(rules);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const std::string& note : notes.header) append_comment(out, note);
    out += "<automaton>\n  ";
    append_number(out, "width", rules.width);
    out += "\n  ";
    append_number(out, "height", rules.height);
    out += "\n";
    // Written only where it wraps: a fixed boundary's file stays as it always was.
    if (rules.boundary != Boundary::Fixed) {
        out += "  <boundary>";
        out += boundary_name(rules.boundary);
        out += "</boundary>\n";
    }
    append_special_cell(out, "default_cell", rules.default_cell, names);
    append_special_cell(out, "outside_cell", rules.outside_cell, names);
    for (std::size_t i = 0; i < rules.cell_types.size(); ++i)
        append_type(out, rules.cell_types[i], names[i], i < notes.types.size() ? notes.types[i] : std::string());
    out += "</automaton>\n";
    return out;
}

std::optional<std::string> unwritable(const RuleSet& rules) {
    const std::vector<const std::string*> names = type_names(rules);
    for (const auto& [name, index] : rules.type_by_name) {
        if (name.empty()) return "the empty name cannot name a type";
        if (!rules.is_type_index(index))
            return "the name \"" + name + "\" stands for " + std::to_string(index) + ", which is no cell type";
        if (names[static_cast<std::size_t>(index)] != &name)
            return "cell type " + std::to_string(index) + " has two names";
    }
    const auto named = [&](std::int32_t index) {
        return rules.is_type_index(index) && names[static_cast<std::size_t>(index)] != nullptr;
    };
    if (!named(rules.default_cell) && rules.default_cell != 0)
        return "default_cell " + std::to_string(rules.default_cell) + " is no cell type with a name";
    if (!named(rules.outside_cell) && rules.outside_cell != -1)
        return "outside_cell " + std::to_string(rules.outside_cell) + " is no cell type with a name";
    for (std::size_t t = 0; t < rules.cell_types.size(); ++t)
        for (const Rule& rule : rules.cell_types[t].rules) {
            if (rule.probability && !(*rule.probability >= 0 && *rule.probability <= 1))
                return "a rule of cell type " + std::to_string(t) + " has probability " +
                       probability_text(*rule.probability) + ", which is not from 0 to 1";
            for (const Condition& condition : rule.conditions)
                if (!is_shape(condition.pattern))
                    return "a condition of cell type " + std::to_string(t) + " has pattern " +
                           std::to_string(static_cast<std::int32_t>(condition.pattern)) + ", which is no shape";
        }
    return std::nullopt;
}

}  // namespace cellsim
