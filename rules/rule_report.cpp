/*
 * Writes an automaton's size and rules out as indented plain text and stores that text as a file.
 * The text grows from the top down: size and boundary first, then nested writers for cell type,
 * rule and condition, which share one ReportText and append to it in call order. The file step
 * takes the finished string, so no disk work starts before the whole report has been built.
 */
#include "rules/rule_report.hpp"

#include <charconv>
#include <new>
#include <string>

#include "automaton/automaton.hpp"
#include "io/atomic_file.hpp"
#include "rules/rule_writer.hpp"

namespace cellsim {

namespace {

// Builds the report's lines; every line ends with "\n" and numbers are plain signed decimals.
class ReportText {
public:
    ReportText& operator<<(std::string_view s) {
        text_.append(s);
        return *this;
    }
    ReportText& operator<<(std::int64_t n) {
        // The longest 64-bit value, -9223372036854775808, has 20 characters, so to_chars cannot
        // run out of room and its error code needs no check.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        text_.append(digits, end);
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

void write_condition(ReportText& out, const Condition& condition) {
    for (const std::string& name : condition.check_for) out << "\t\t\tCond-Type: " << name << "\n";
    out << "\t\t\tNumber: " << condition.min << "-" << condition.max << "\n";
    out << "\t\t\tRadius: " << condition.radius << "\n";
    // The cast picks the integer overload, so the pattern appears as its enumerator's number and
    // not as a name.
    out << "\t\t\tPattern: " << static_cast<std::int64_t>(condition.pattern) << "\n";
}

void write_rule(ReportText& out, const Rule& rule) {
    out << "\t\tChange-To: " << rule.change_to << "\n";
    out << "\t\tChance: " << rule.chance << "\n";
    if (rule.probability) out << "\t\tProbability: " << probability_text(*rule.probability) << "\n";
    out << "\t\tConditions:" << "\n";
    for (const Condition& condition : rule.conditions) write_condition(out, condition);
}

void write_cell_type(ReportText& out, std::size_t index, const CellType& type) {
    out << "Cell Type " << static_cast<std::int64_t>(index) << "\n";
    // Widening the components to 64 bits prints them as numbers, for example 255,0,16.
    out << "\tColor: " << std::int64_t{type.r} << "," << std::int64_t{type.g} << "," << std::int64_t{type.b}
        << "\n";
    out << "\tRules:" << "\n";
    for (const Rule& rule : type.rules) write_rule(out, rule);
}

}  // namespace

std::string rule_report_text(const Automaton& automaton) {
    ReportText out;
    out << "Size: " << automaton.width << "x" << automaton.height << "\n";
    // A line only where the boundary wraps, so that a report of any other file stays as it was.
    if (automaton.boundary != Boundary::Fixed) out << "Boundary: " << boundary_name(automaton.boundary) << "\n";
    for (std::size_t i = 0; i < automaton.cell_types.size(); ++i)
        write_cell_type(out, i, automaton.cell_types[i]);
    return out.text();
}

// The try covers the whole body, so memory running out while the text is built is reported like
// memory running out during the write.
Outcome write_rule_report(const Automaton& automaton, const std::string& path) try {
    if (const std::error_code error = replace_file(path, rule_report_text(automaton))) {
        return Outcome::failure("Unable to write the rule report '" + path + "' (" + reason(error) +
                                ").");
    }
    return Outcome::success();
} catch (const std::bad_alloc&) {
    return Outcome::no_memory("Not enough memory to write the rule report '" + path + "'.");
}

}  // namespace cellsim
