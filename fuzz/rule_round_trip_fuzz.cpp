// Any bytes as a rule file: a rule set read from them can be written, and what is written reads
// back as the same rule set and writes as the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/rule_loader.hpp"
#include "rules/rule_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const cellsim::ParsedRules parsed = cellsim::parse_rules({reinterpret_cast<const char*>(data), size});
    if (!parsed) return 0;
    if (cellsim::unwritable(*parsed.rules)) std::abort();
    const std::string xml = cellsim::to_xml(*parsed.rules);
    const cellsim::ParsedRules again = cellsim::parse_rules(xml);
    if (!again || !(*again.rules == *parsed.rules)) std::abort();
    if (cellsim::to_xml(*again.rules) != xml) std::abort();
    return 0;
}
