// Writing a rule set as a rule file: what parse_rules reads back as the same rule set. One line per
// rule, so that a file made here reads as well as it parses; each element has its own small writer
// in rule_writer.cpp, in the order the file gives them, so a new element is one more call there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "automaton/rule_set.hpp"

namespace cellsim {

// Comments that say where a file came from; they change nothing that is read back.
struct XmlNotes {
    std::vector<std::string> header;  // one comment each before the root element
    std::vector<std::string> types;   // one comment at the head of each type, by index; "" for none
};

// The rule file of a rule set. Names and texts that XML would read otherwise (markup characters,
// bytes outside printable ASCII, white space at their ends) are written as references.
std::string to_xml(const RuleSet& rules, const XmlNotes& notes = {});

// Why the rule file of this set would read back as another set, or nothing when it reads back the
// same (parse_rules with the special cells of a fresh automaton). Every set parse_rules gives can
// be written; a set built in code may not: a type with two names, a name that is empty or names
// no type, a special cell that is neither a named type nor its default, a value that is no shape.
std::optional<std::string> unwritable(const RuleSet& rules);

// A probability as the rule file and the report write it: the shortest decimal that reads back
// as the same number, as printf's %g would show it ("0.0001", "1e-05").
std::string probability_text(double p);

}  // namespace cellsim
