#include "app/commands.hpp"

#include <allegro.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/message_box.hpp"
#include "app/title.hpp"
#include "files/formats.hpp"
#include "files/image_save.hpp"
#include "files/png.hpp"
#include "files/random_fill.hpp"
#include "files/rle.hpp"
#include "files/text_grid.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"
#include "rules/rule_string.hpp"
#include "rules/rule_string_set.hpp"
#include "rules/rule_writer.hpp"

namespace cellsim {

namespace {

constexpr std::size_t kPathBufferSize = 560;

// Esc closes a dialog on the key's press; were it still down on the next tick it would end the
// program. Wait (a second at most) until it is let go; key[] follows the keyboard only when
// polled.
void wait_for_escape_release() {
    for (int i = 0; i < 100 && key[KEY_ESC]; ++i) {
        rest(10);
        poll_keyboard();
    }
}

// The keys that answered a box are program keys too (R, S, Q...): wait (a second at most) until
// they are let go.
void wait_for_keys_release() {
    const auto any_down = [] {
        for (int k = 0; k < KEY_MAX; ++k)
            if (key[k]) return true;
        return false;
    };
    for (int i = 0; i < 100 && any_down(); ++i) {
        rest(10);
        poll_keyboard();
    }
}

// The library's box with two or three buttons over the window, answered with the mouse, Return,
// the buttons' letters, or Esc (the last button). Keys pressed before it are not its answer.
int ask(const char* line1, const char* line2, const char* b1, const char* b2, const char* b3,
        int k1, int k2, int k3) {
    clear_keybuf();
    const int answer = b3 ? alert3(line1, line2, nullptr, b1, b2, b3, k1, k2, k3)
                          : alert(line1, line2, nullptr, b1, b2, k1, k2);
    wait_for_keys_release();
    return answer;
}

// ".txt, .bmp, .png or .rle"
std::string extension_words(Offer where) {
    const std::vector<std::string_view> extensions = extensions_offered(where);
    std::string out;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) out += i + 1 == extensions.size() ? " or " : ", ";
        out += extensions[i];
    }
    return out;
}

bool may_write(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string line = name + " already exists.";
    return ask(line.c_str(), "Replace it?", "&Replace", "&Cancel", nullptr, 'r', 'c', 0) == 1;
}

// A rule file or rule string the user chose became the rule set: the session follows it, the
// title notes a grid cut to fit, and the choice goes first in the recent list.
void rules_chosen(const Automaton& automaton, Session& session, const RecentItem& used) {
    if (used.kind == RecentItem::Kind::RuleString)
        session.rule_typed(used.value);
    else
        session.rules_loaded(used.value);
    session.cut_note = cut_note(automaton);
    session.remember(used);
}

}  // namespace

bool say_if_out_of_memory(const Outcome& made) {
    if (made) return false;
    show_error_box(kNoMemoryTitle, made.message + "\n");
    return true;
}

std::string selector_filter(Offer where) {
    std::string out;
    for (std::string_view extension : extensions_offered(where)) {
        for (char c : extension.substr(1)) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        out += ';';
    }
    return out + "/-d";
}

std::optional<std::string> choose_file(const char* title, const char* filter) {
    std::array<char, kPathBufferSize> path_buffer{};
    path_buffer[0] = '.';
    path_buffer[1] = OTHER_PATH_SEPARATOR;
    // Keys pressed in the main loop sit in the library's key buffer; the dialog would type them.
    clear_keybuf();
    const int chosen = file_select_ex(title, path_buffer.data(), filter,
                                      static_cast<int>(path_buffer.size()), 0, 0);
    wait_for_escape_release();
    if (chosen == 0) return std::nullopt;
    return std::string(path_buffer.data());
}

Outcome load_rules_with_report(Automaton& automaton, const std::string& path,
                               RuleErrors errors) {
    std::vector<RuleWarning> warnings;
    const Outcome loaded = load_checked_rules_and_report(automaton, path, kReportPath, warnings);
    print_warnings(path, warnings);
    if (!loaded) {
        const std::string text = loaded.message + (loaded.out_of_memory ? "\n" : "");
        if (errors == RuleErrors::Box) {
            show_error_box(loaded.out_of_memory ? kNoMemoryTitle : kParseErrorTitle, text);
        } else {
            std::fputs(text.c_str(), stderr);
            std::fflush(stderr);
        }
    }
    return loaded;
}

void rule_command(Automaton& automaton, Session& session) {
    const auto path = choose_file(kRulesDialogTitle, kRulesFilter);
    if (path && load_rules_with_report(automaton, *path))
        rules_chosen(automaton, session, {RecentItem::Kind::Rules, *path});
}

void reload_rules_command(Automaton& automaton, Session& session, RuleErrors errors) {
    if (session.rules_path.empty()) return;
    // Looked at before it is read: a fix saved while the error box is open is still a change.
    const RuleFileWatch::State as_read = session.rule_watch.look();
    const Outcome loaded = load_rules_with_report(automaton, session.rules_path, errors);
    if (loaded) {
        session.rules_loaded(session.rules_path, as_read);
        session.cut_note = cut_note(automaton);
    } else {
        session.rule_watch.loaded(as_read);  // no second box until the file changes again
        if (errors == RuleErrors::StderrOnly) session.reload_failed(loaded.message);
    }
}

std::optional<RuleStringProblem> apply_rule_string(Automaton& automaton, Session& session,
                                                   const std::string& text) {
    const RuleStringResult parsed = parse_rule_string(text);
    if (!parsed)
        return RuleStringProblem{"bad rule string at character " +
                                     std::to_string(parsed.position + 1) + ": " + parsed.problem,
                                 parsed.position};
    const RuleStringSet set = rule_set_for(*parsed.rule, automaton.width, automaton.height);
    for (const std::string& difference : set.differences)
        std::fprintf(stderr, "cellsim: warning: %s\n", difference.c_str());
    // Through the loader, as the file cellsim-rule writes would go: the same checks and sizes.
    const std::string canonical = parsed.rule->canonical();
    const Outcome loaded =
        load_rules_from_bytes(automaton, to_xml(set.rules, set.notes), canonical);
    if (!loaded)
        return RuleStringProblem{
            loaded.out_of_memory ? "not enough memory for this rule" : loaded.message, {}};
    write_rule_report(automaton, kReportPath);
    rules_chosen(automaton, session, {RecentItem::Kind::RuleString, canonical});
    return std::nullopt;
}

void typed_rule_command(Automaton& automaton, Session& session) {
    if (auto problem = apply_rule_string(automaton, session, session.entry.text()))
        session.entry.refuse(std::move(problem->text), problem->position);
}

void fill_shares_command(const Automaton& automaton, Session& session) {
    const std::string& text = session.entry.text();
    if (text.empty()) {
        session.fill.choose_shares({});
        return;
    }
    const auto resolved = fill_shares_in(automaton, text);
    if (const auto* message = std::get_if<std::string>(&resolved)) {
        session.entry.refuse(*message);
        return;
    }
    session.fill.choose_shares(text);
}

void grid_loading_command(Automaton& automaton, Session& session) {
    const auto path = choose_file("Please select a grid file to load.", selector_filter(Offer::DesktopLoad).c_str());
    if (path) load_grid_command(automaton, session, *path);
}

void recent_command(Automaton& automaton, Session& session, std::size_t index) {
    if (index >= session.recent.items().size()) return;
    const RecentItem item = session.recent.items()[index];
    switch (item.kind) {
        case RecentItem::Kind::Rules: {
            if (!load_rules_with_report(automaton, item.value)) return;
            rules_chosen(automaton, session, item);
            const auto grid = example_grid_for(item.value);
            if (!grid || !session.grid_offered.insert(item.value).second) return;
            const std::string line =
                "Load " + std::filesystem::path(*grid).filename().string() + " too?";
            if (ask(line.c_str(), "(the grid beside the rule file)", "&Yes", "&No", nullptr, 'y',
                    'n', 0) == 1)
                load_grid_command(automaton, session, *grid);
            return;
        }
        case RecentItem::Kind::Grid:
            load_grid_command(automaton, session, item.value);
            return;
        case RecentItem::Kind::RuleString:
            if (auto problem = apply_rule_string(automaton, session, item.value))
                show_message(problem->text);
            return;
    }
}

void load_grid_command(Automaton& automaton, Session& session, const std::string& path) {
    Outcome loaded;
    session.history.record(ChangeKind::Load, automaton, [&] {
        loaded = load_grid_file(automaton, path, Offer::DesktopLoad);
        return loaded.ok;
    }, 0);
    session.sync_generation();
    if (loaded) {
        session.grid_saved(automaton);
        session.run_start_due = true;
        session.remember({RecentItem::Kind::Grid, path});
        // Said on stderr, and in the title until the next grid or rule file.
        if (!loaded.warning.empty()) std::fprintf(stderr, "%s\n", loaded.warning.c_str());
        session.cut_note = cut_note(automaton, !loaded.warning.empty());
    } else if (loaded.out_of_memory) {
        show_error_box(kNoMemoryTitle, loaded.message + "\n");
    } else {
        show_message(loaded.message);
    }
}

void save_command(const Automaton& automaton, Session& session) {
    const Outcome saved = save_grid_image(automaton, kSavePath);
    if (saved) session.grid_saved(automaton);
    show_message(saved.message);
}

bool save_as_command(const Automaton& automaton, Session& session) {
    const std::string extensions = extension_words(Offer::DesktopSaveAs);
    const auto path = choose_file(("Save the grid as " + extensions).c_str(),
                                  selector_filter(Offer::DesktopSaveAs).c_str());
    if (!path) return false;
    if (!format_for(*path, Offer::DesktopSaveAs)) {
        show_message("Not saved: give the file name one of the extensions " + extensions + ".");
        return false;
    }
    if (!may_write(*path)) return false;
    const Outcome saved = save_grid_file(automaton, *path, Offer::DesktopSaveAs);
    if (!saved) {
        show_message(saved.message);
        return false;
    }
    session.grid_saved(automaton);
    return true;
}

void quit_command(const Automaton& automaton, Session& session) {
    if (!session.unsaved_changes) {
        session.quit = true;
        return;
    }
    // The box would take a held Esc for its own Cancel.
    wait_for_escape_release();
    switch (ask("The grid has changes that are not saved.", "Save them before quitting?",
                "&Save as...", "&Quit", "&Cancel", 's', 'q', 'c')) {
        case 1:
            session.quit = save_as_command(automaton, session);
            break;
        case 2:
            session.quit = true;
            break;
        default:
            break;
    }
}


}  // namespace cellsim
