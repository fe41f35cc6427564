// cellsim: a grid of coloured cells driven by an XML rule file.
//   cellsim [RULES.xml]   without a rule file, a dialog asks for one
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/display.hpp"
#include "app/main_loop.hpp"
#include "app/message_box.hpp"
#include "app/session.hpp"
#include "app/title.hpp"
#include "automaton/generation.hpp"
#include "files/bitmap_ptr.hpp"
#include "io/atomic_file.hpp"
#include "io/input_file.hpp"

namespace {

std::optional<std::string> first_rule_file(int argc, char** argv) {
    if (argc > 1) return std::string(argv[1]);
    return cellsim::choose_file(cellsim::kRulesDialogTitle, cellsim::kRulesFilter);
}

// For a user who ran the automaton from a terminal, and for the speed benchmark.
void print_run_summary(const cellsim::RunTotals& totals) {
    if (totals.generations == 0) return;
    const double seconds = std::chrono::duration<double>(totals.running).count();
    const double per_second = seconds > 0 ? 1 / seconds : 0.0;
    std::fprintf(stderr,
                 "cellsim: %lld generations in %.3f s of running: %.1f generations/s, %.1f frames/s\n",
                 static_cast<long long>(totals.generations), seconds,
                 static_cast<double>(totals.generations) * per_second,
                 static_cast<double>(totals.frames) * per_second);
}

constexpr int kUnreadableRules = 255;
constexpr int kNoMemory = 1;  // as when no window can be opened: the program cannot start

// Everything after the window: the grid, the first rule file, the main loop.
int run(int argc, char** argv, cellsim::WindowSize window, unsigned seed) {
    using namespace cellsim;
    std::optional<Automaton> automaton;
    try {
        automaton.emplace(window.width, window.height);
        automaton->random_mode = load_random_mode();
        automaton->seed(seed);
    } catch (const std::bad_alloc&) {
        show_error_box(kNoMemoryTitle, "Not enough memory for a window of " +
                                           std::to_string(window.width) + " x " +
                                           std::to_string(window.height) + " cells.\n");
        return kNoMemory;
    }
    const std::optional<std::string> rules = first_rule_file(argc, argv);
    if (!rules) return 0;
    if (const Outcome loaded = load_rules_with_report(*automaton, *rules); !loaded) {
        return loaded.out_of_memory ? kNoMemory : kUnreadableRules;
    }
    const BitmapPtr back_buffer(create_bitmap(window.width, window.height));
    if (!back_buffer) {
        show_message("Not enough memory for the off-screen bitmap.");
        return kNoMemory;
    }
    Session session;
    session.rules_palette = load_rules_palette();
    session.recent_path = std::string(".") + OTHER_PATH_SEPARATOR + kRecentPath;
    // A list that cannot be read starts empty: it only saves a few dialogs.
    constexpr std::uint64_t kRecentMaxBytes = 64 * 1024;
    if (const WholeFile kept = read_whole_file(session.recent_path, kRecentMaxBytes);
        kept.error == InputError::None)
        session.recent = RecentList::parse(kept.bytes);
    session.rules_loaded(*rules);
    session.remember({RecentItem::Kind::Rules, *rules});
    session.grid_saved(*automaton);  // the grid as the rule file leaves it holds no work to lose
    session.cut_note = cut_note(*automaton);
    run_main_loop(*automaton, session, back_buffer.get());
    print_run_summary(session.totals);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cellsim;
    end_with_code_when_memory_runs_out(kNoMemory, remove_temporary_files_now);
    const auto seed = static_cast<unsigned>(std::time(nullptr));
    const WindowSize window = load_window_size();
    const std::vector<int> signals = ending_signals();
    if (const int failed = init_display(window)) return failed;
    end_on_signals(signals);
    try {
        return run(argc, argv, window, seed);
    } catch (const std::bad_alloc&) {
        // Loads, saves and generations say so and go on; this is whatever else ran out.
        show_error_box(kNoMemoryTitle, "Not enough memory to go on.\n");
        return kNoMemory;
    }
}
END_OF_MAIN()
