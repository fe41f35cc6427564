// Any bytes as a rule string: reading never crashes; a rule it reads spells itself back the same
// way, and its rule file loads, with nothing in it the rule checks would warn of.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "rules/rule_checks.hpp"
#include "rules/rule_string_set.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const cellsim::RuleStringResult parsed = cellsim::parse_rule_string({reinterpret_cast<const char*>(data), size});
    if (!parsed) {
        if (parsed.problem.empty() || parsed.position > size) std::abort();  // every fault has a place
        return 0;
    }
    const cellsim::RuleStringResult again = cellsim::parse_rule_string(parsed.rule->canonical());
    if (!again || !(*again.rule == *parsed.rule)) std::abort();
    cellsim::Automaton automaton(8, 8);
    cellsim::RuleFilePlaces places;
    const cellsim::RuleFileText file = cellsim::rule_file_for(*parsed.rule, 8, 8);
    if (!cellsim::load_rules_from_bytes(automaton, file.xml, "fuzz.xml", places)) std::abort();
    // A torus narrower than a neighbourhood is legal and rightly warned of ("counted once for
    // each position of the shape that lands on it"); any other torus has nothing to warn of.
    const cellsim::RuleString& rule = *parsed.rule;
    const bool narrow = rule.on_torus() && 2 * std::int64_t{rule.radius} + 1 > std::min(rule.torus_width, rule.torus_height);
    if (!narrow && !cellsim::check_rules(automaton, places).empty()) std::abort();
    return 0;
}
