// The commands that talk to the user: file dialogs, rule loads, grid loads, saves, the question
// before quitting.
#pragma once

#include <optional>
#include <string>

#include "app/session.hpp"
#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/formats.hpp"

namespace cellsim {

inline constexpr const char* kRulesDialogTitle = "Please select a rules file to load.";
inline constexpr const char* kRulesFilter = "XML;/-d";
inline constexpr const char* kParseErrorTitle = "XML Parsing error";
inline constexpr const char* kNoMemoryTitle = "Not enough memory";

// A generation (or edit) that ran out of memory: the box, and the program goes on. True when it
// was shown, which took the keys pressed while it was open.
bool say_if_out_of_memory(const Outcome& made);

// The file selector's filter for the formats offered there: "TXT;BMP;PNG;RLE;/-d", no folders.
std::string selector_filter(Offer where);

// The library's file selector, opened in the current directory every time; nothing when cancelled.
std::optional<std::string> choose_file(const char* title, const char* filter);

// How a rule file that cannot be loaded is told: a box where the user asked for the load (R,
// Ctrl+R, start-up); on stderr only for auto-reload, whose caller puts it in the title, so that
// a running automaton goes on with the rules it had and no box stops it.
enum class RuleErrors { Box, StderrOnly };

// Loads a rule file and writes the report; on a file that cannot be read, or when memory runs
// out, the error box (or stderr alone). The rule set is then the one the automaton had.
Outcome load_rules_with_report(Automaton& automaton, const std::string& path,
                               RuleErrors errors = RuleErrors::Box);

// R: another rule file. The cells stay as they are; a file that cannot be read changes nothing.
void rule_command(Automaton& automaton, Session& session);
// Ctrl+R, and auto-reload (with RuleErrors::StderrOnly: a failure goes into the title as
// well): the current rule file again, the cells kept.
void reload_rules_command(Automaton& automaton, Session& session,
                          RuleErrors errors = RuleErrors::Box);
// Return in the rule entry (T): the entry's text as a rule string becomes the rule set, through
// the converter cellsim-rule uses, for the used part as it is; the cells stay. A string that
// cannot be read opens the entry again saying why, and changes nothing.
void typed_rule_command(Automaton& automaton, Session& session);
// A rule string as the rule set (T, the recent list): what was wrong, and where, when it could
// not be; nothing when it became the rule set.
struct RuleStringProblem {
    std::string text;
    std::optional<std::size_t> position;
};
std::optional<RuleStringProblem> apply_rule_string(Automaton& automaton, Session& session,
                                                   const std::string& text);
// L's load without the dialog: a grid file into the cells, undoably.
void load_grid_command(Automaton& automaton, Session& session, const std::string& path);
// The recent list's item `index`: a rule file loaded (and, asked once, the grid of the same name
// beside it), a grid loaded, or a rule string made the rule set. What fails says so in a box.
void recent_command(Automaton& automaton, Session& session, std::size_t index);
// Return in the fill entry (Ctrl+F): the shares the next random fills use, checked against the
// rule set; an empty entry goes back to the density. Shares that cannot be read, or name no
// type, open the entry again saying why.
void fill_shares_command(const Automaton& automaton, Session& session);
// L: a text or bitmap grid file into the cells.
void grid_loading_command(Automaton& automaton, Session& session);
// S: the grid as savefile.bmp, and a message saying how that went.
void save_command(const Automaton& automaton, Session& session);
// Ctrl+S: a file dialog, then the grid saved in the format the name's extension gives; a file
// that exists is replaced only when the user says so. True when the grid was saved.
bool save_as_command(const Automaton& automaton, Session& session);
// Esc: quits at once when nothing was changed since the grid was last saved or loaded, else
// asks: Save as (then quits once saved), Quit, or Cancel.
void quit_command(const Automaton& automaton, Session& session);

}  // namespace cellsim
