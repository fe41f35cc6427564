#include "tools/check_rules.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "automaton/automaton.hpp"
#include "files/settings.hpp"
#include "rules/rule_checks.hpp"

namespace cellsim {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_usage = 2;
constexpr int exit_warnings = 3;  // with --strict
constexpr int exit_rules_unreadable = 255;

}  // namespace

bool asks_for_check(const std::vector<std::string_view>& args) {
    return std::find(args.begin(), args.end(), "--check") != args.end();
}

int run_checks(const std::vector<std::string_view>& args) {
    bool strict = false;
    std::vector<std::string_view> files;
    for (std::string_view arg : args) {
        if (arg == "--check") continue;
        if (arg == "--strict") strict = true;
        else if (arg.starts_with("--")) {
            std::fprintf(stderr, "cellsim-run: --check takes no option %.*s\n"
                                 "usage: cellsim-run --check [--strict] RULES.xml\n",
                         static_cast<int>(arg.size()), arg.data());
            return exit_usage;
        } else files.push_back(arg);
    }
    if (files.size() != 1) {
        std::fputs("cellsim-run: give exactly one rule file\nusage: cellsim-run --check [--strict] RULES.xml\n", stderr);
        return exit_usage;
    }
    const std::string path(files.front());
    Automaton automaton(1, 1);  // the rules alone: no grid is read or run
    RuleFilePlaces places;
    if (const Outcome loaded = load_rules(automaton, path, places); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return exit_rules_unreadable;
    }
    std::vector<RuleWarning> warnings = check_rules(automaton, places);
    // Against the window a run started here would have.
    const WindowSize window = read_window_size("./settings.ini");
    if (auto cut = window_warning(automaton, window.width, window.height)) {
        warnings.insert(warnings.begin(), std::move(*cut));
    }
    print_warnings(path, warnings);
    std::fprintf(stderr, "%s: %zu warning%s\n", path.c_str(), warnings.size(), warnings.size() == 1 ? "" : "s");
    return strict && !warnings.empty() ? exit_warnings : exit_ok;
}

}  // namespace cellsim
