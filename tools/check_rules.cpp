/*
 * Turns the arguments into one rule file, a strict flag and a set of parameters, loads the rules
 * with those parameters, and prints what the rule checks find to stderr. Problems with the
 * arguments leave through one helper that prints the usage, and a failed load ends the run before
 * any check. The places filled in while loading are handed on to the checks, so loading has to
 * come first.
 */
#include "tools/check_rules.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "automaton/automaton.hpp"
#include "files/settings.hpp"
#include "rules/parameters.hpp"
#include "rules/rule_checks.hpp"

namespace cellsim {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_usage = 2;
constexpr int exit_warnings = 3;  // with --strict
constexpr int exit_rules_unreadable = 255;

constexpr const char* kCheckUsage = "usage: cellsim-run --check [--strict] [--define NAME=VALUE...] RULES.xml\n";

}  // namespace

bool asks_for_check(const std::vector<std::string_view>& args) {
    return std::find(args.begin(), args.end(), "--check") != args.end();
}

int run_checks(const std::vector<std::string_view>& args) {
    bool strict = false;
    std::vector<std::string_view> files;
    // A rule file with ${name} placeholders is checked with the values a run would give them.
    Parameters parameters;
    // Returns the exit code as well as printing, so that each refusal below is a single return
    // statement.
    const auto usage = [](const std::string& problem) {
        std::fprintf(stderr, "cellsim-run: %s\n%s", problem.c_str(), kCheckUsage);
        return exit_usage;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--check") continue;
        if (arg == "--strict") {
            strict = true;
        } else if (arg == "--define" || arg.starts_with("--define=")) {
            std::string_view text;
            // Only the option's own prefix is cut: --define=A=1 leaves A=1 for read_definition.
            if (arg != "--define") text = arg.substr(std::string_view("--define=").size());
            else if (i + 1 < args.size()) text = args[++i];
            else return usage("--define needs a value");
            std::string why;
            std::optional<Definition> d = read_definition(text, why);
            // A repeated name fills why although d is valid, so the next line has to test both. It
            // also has to precede the emplace, after which every name would be found.
            if (d && parameters.contains(d->name)) why = d->name + " is defined twice";
            if (!d || !why.empty()) return usage("bad value for --define: " + std::string(text) + " (" + why + ")");
            parameters.emplace(std::move(d->name), std::move(d->value));
        } else if (arg.starts_with("--")) {
            // Reached by any other argument with two dashes; one with a single dash falls through
            // and counts as a file.
            return usage("--check takes no option " + std::string(arg));
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 1) return usage("give exactly one rule file");
    const std::string path(files.front());
    Automaton automaton(1, 1);  // the rules alone: no grid is read or run
    RuleFilePlaces places;
    if (const Outcome loaded = load_rules(automaton, path, places, parameters); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return exit_rules_unreadable;
    }
    std::vector<RuleWarning> warnings = check_rules(automaton, places);
    // Against the window a run started here would have.
    const WindowSize window = read_window_size("./settings.ini");
    // Put in front, this warning is printed first, and it counts for --strict like the others.
    if (auto cut = window_warning(automaton, window.width, window.height)) {
        warnings.insert(warnings.begin(), std::move(*cut));
    }
    print_warnings(path, warnings);
    std::fprintf(stderr, "%s: %zu warning%s\n", path.c_str(), warnings.size(), warnings.size() == 1 ? "" : "s");
    // Two warnings give 0 without --strict and 3 with it.
    return strict && !warnings.empty() ? exit_warnings : exit_ok;
}

}  // namespace cellsim
