/*
 * Builds the window's title, and works out a cell count and a note on a cut grid. window_title
 * calls neither of the helpers here: the count comes in as an argument and the note is read from
 * the session. Each optional part brings its own " - ", so leaving one out needs no other change.
 */
#include "app/title.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/edits.hpp"
#include "automaton/population.hpp"

namespace cellsim {

std::string window_title(const Session& session, double generations_per_second,
                         std::optional<std::int64_t> population) {
    if (session.rules_path.empty() && session.rule_string.empty()) return kProgramName;
    // A rule file wins over a typed rule string when both are set, and its folders are left out.
    std::string title = session.rules_path.empty()
                            ? session.rule_string
                            : std::filesystem::path(session.rules_path).filename().string();
    title += " - generation " + std::to_string(session.generation);
    if (population) title += " - population " + std::to_string(*population);
    if (session.running) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", generations_per_second);
        title += std::string(" - running ") + rate + " gen/s";
    } else {
        title += " - paused";
    }
    title += " (speed " + session.speed.label() + ")";
    if (session.auto_reload) title += " - auto-reload";
    // The reason goes to the panel and stderr: the library keeps only 127 characters of a title.
    if (!session.reload_error.empty()) title += " - RULES NOT RELOADED";
    if (!session.cut_note.empty()) title += " - " + session.cut_note;
    if (const std::string note = edit_note(session); !note.empty()) title += " - " + note;
    if (!session.recording.empty()) title += " - recording " + session.recording;
    // The name comes last, so it is the first thing lost when the title is too long for the
    // library.
    return title + " - " + kProgramName;
}

std::int64_t non_default_cells(const Automaton& automaton) {
    return non_default_cells(automaton, count_population(automaton));
}

std::int64_t non_default_cells(const Automaton& automaton, const Population& counted) {
    std::int64_t defaults = 0;
    // A default_cell outside the counted types deducts nothing, and the result is then the full
    // total.
    if (automaton.default_cell >= 0 &&
        static_cast<std::size_t>(automaton.default_cell) < counted.of_type.size())
        defaults = counted.of_type[static_cast<std::size_t>(automaton.default_cell)];
    return counted.total() - defaults;
}

std::string cut_note(const Automaton& automaton, bool grid_file_cut) {
    // The two axes are cut apart from each other: a grid of 800x300 in a window of 640x480 gives
    // "640x300".
    const std::int32_t columns = std::min(automaton.width, automaton.window_width());
    const std::int32_t rows = std::min(automaton.height, automaton.window_height());
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    // Tested first, so a cut grid file is the one named even if the rule file's grid is too large
    // as well.
    if (grid_file_cut) return "grid file cut to " + size;
    if (automaton.width > columns || automaton.height > rows) return "rule file cut to " + size;
    return {};
}

}  // namespace cellsim
