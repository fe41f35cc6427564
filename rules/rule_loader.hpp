// Reading a rule file into the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// Reads a rule file into the automaton's rule set and used size. A file that cannot be read
// leaves the automaton as it was; the outcome's message is the text the user is shown. Only a
// regular file of at most max_xml_file_bytes is read; running out of memory is an outcome too
// (out_of_memory set), the automaton again as it was.
Outcome load_rules(Automaton& automaton, const std::string& path);

// load_rules, then the rule report written to report_path (none when that is empty). The report
// is written only for a file that was read; failing to write it is no failure of the load.
Outcome load_rule_set(Automaton& automaton, const std::string& rules_path,
                      const std::string& report_path);

// load_rules for a document already in memory; path only names the file in the message.
Outcome load_rules_from_bytes(Automaton& automaton, std::string_view bytes, const std::string& path);

// Reads an integer as the C library's atoi does (blanks, an optional sign, then decimal digits up
// to the first other character; no digit gives 0). Values beyond 32 bits stop at the nearest limit.
std::int32_t integer_from_text(std::string_view text);

}  // namespace cellsim
