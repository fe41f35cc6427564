#include "app/commands.hpp"

#include <allegro.h>

#include <array>

#include "app/message_box.hpp"
#include "automaton/generation.hpp"
#include "files/grid_file.hpp"
#include "files/image_save.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"

namespace cellsim {

namespace {

constexpr std::size_t kPathBufferSize = 560;

// Esc closes a dialog on the key's press; were it still down on the next tick it would end the
// program. Wait (a second at most) until it is let go.
void wait_for_escape_release() {
    for (int i = 0; i < 100 && key[KEY_ESC]; ++i) rest(10);
}

}  // namespace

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

Outcome load_rules_and_report(Automaton& automaton, const std::string& path) {
    const Outcome loaded = load_rule_set(automaton, path, kReportPath);
    if (!loaded) {
        show_error_box(loaded.out_of_memory ? kNoMemoryTitle : kParseErrorTitle,
                       loaded.message + (loaded.out_of_memory ? "\n" : ""));
    }
    return loaded;
}

void rule_command(Automaton& automaton) {
    if (const auto path = choose_file(kRulesDialogTitle, kRulesFilter))
        load_rules_and_report(automaton, *path);
}

void grid_loading_command(Automaton& automaton) {
    const auto path = choose_file("Please select a grid file to load.", "TXT;BMP;/-d");
    if (!path) return;
    const Outcome loaded = load_grid(automaton, *path);
    if (loaded.out_of_memory) {
        show_error_box(kNoMemoryTitle, loaded.message + "\n");
    } else if (!loaded) {
        show_message(loaded.message);
    }
}

void save_command(const Automaton& automaton) {
    show_message(save_grid_image(automaton, kSavePath).message);
}

void step_command(Automaton& automaton) {
    const Outcome stepped = next_generation(automaton);
    if (!stepped) show_error_box(kNoMemoryTitle, stepped.message + "\n");
}

}  // namespace cellsim
