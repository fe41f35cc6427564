// Any bytes as a rule file: loading never crashes, and a loaded rule set can be reported.
#include <cstdint>
#include <cstdlib>

#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cellsim::Automaton automaton(16, 16);
    const cellsim::Outcome outcome =
        cellsim::load_rules_from_bytes(automaton, {reinterpret_cast<const char*>(data), size}, "fuzz.xml");
    if (!outcome) return outcome.message.empty() ? 1 : 0;
    if (automaton.default_cell < 0 && !automaton.cell_types.empty()) std::abort();
    if (rule_report_text(automaton).empty()) std::abort();
    return 0;
}
