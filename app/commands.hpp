// The commands that talk to the user: file dialogs, rule loads, grid loads, saves.
#pragma once

#include <optional>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

inline constexpr const char* kRulesDialogTitle = "Please select a rules file to load.";
inline constexpr const char* kRulesFilter = "XML;/-d";
inline constexpr const char* kParseErrorTitle = "XML Parsing error";
inline constexpr const char* kNoMemoryTitle = "Not enough memory";

// The library's file selector, opened in the current directory every time; nothing when cancelled.
std::optional<std::string> choose_file(const char* title, const char* filter);

// Loads a rule file and writes the report; on a file that cannot be read, or when memory runs
// out, the error box. The rule set is then the one the automaton had.
Outcome load_rules_and_report(Automaton& automaton, const std::string& path);

// R: another rule file. The cells stay as they are; a file that cannot be read changes nothing.
void rule_command(Automaton& automaton);
// L: a text or bitmap grid file into the cells; a file that cannot be loaded, or memory that
// runs out, leaves them as they were and says so.
void grid_loading_command(Automaton& automaton);
// S: the grid as savefile.bmp, and a message saying how that went.
void save_command(const Automaton& automaton);
// Space: one generation; when memory runs out, a box, and the grid stays as it was.
void step_command(Automaton& automaton);

}  // namespace cellsim
