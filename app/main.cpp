// cellsim: a grid of coloured cells driven by an XML rule file.
//   cellsim [RULES.xml]   without a rule file, a dialog asks for one
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/display.hpp"
#include "app/main_loop.hpp"
#include "app/message_box.hpp"
#include "app/session.hpp"
#include "automaton/random.hpp"
#include "files/bitmap_ptr.hpp"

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
constexpr int kNoBackBuffer = 1;

}  // namespace

int main(int argc, char** argv) {
    using namespace cellsim;
    seed_random(static_cast<unsigned>(std::time(nullptr)));
    const WindowSize window = load_window_size();
    if (const int failed = init_display(window)) return failed;
    Automaton automaton(window.width, window.height);
    const std::optional<std::string> rules = first_rule_file(argc, argv);
    if (!rules) return 0;
    if (!load_rules_and_report(automaton, *rules)) return kUnreadableRules;
    const BitmapPtr back_buffer(create_bitmap(window.width, window.height));
    if (!back_buffer) {
        show_message("Not enough memory for the off-screen bitmap.");
        return kNoBackBuffer;
    }
    Session session;
    session.rules_loaded(*rules);
    run_main_loop(automaton, session, back_buffer.get());
    print_run_summary(session.totals);
    return 0;
}
END_OF_MAIN()
