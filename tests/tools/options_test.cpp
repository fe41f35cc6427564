// The runner's options table: every row parses its own example, every value and combination
// that is wrong is refused with a message that says why, and --help shows every row.
#include "tools/runner/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cellsim::runner {
namespace {

// Splits a command line on spaces (no argument in these tests holds one).
ParsedOptions parse(const std::string& line) {
    // The views in args point into owned, so owned has to stay alive and unchanged until
    // parse_options returns. All words are stored before the first view is made: a push_back that
    // reallocates moves the strings, and views of short ones would dangle.
    std::vector<std::string> owned;
    std::istringstream words(line);
    // The >> operator skips whole stretches of white space, so the empty line gives no arguments
    // at all, and an empty argument cannot be written this way.
    for (std::string word; words >> word;) owned.push_back(word);
    const std::vector<std::string_view> args(owned.begin(), owned.end());
    return parse_options(args);
}

// Turns a parse result into a text that can be compared: get_if gives null when the variant holds
// Options, and the empty string then stands for success. Comparing with "" instead of asking which
// alternative is held makes a failing test print the message.
std::string problem_of(const ParsedOptions& parsed) {
    const auto* problem = std::get_if<std::string>(&parsed);
    return problem ? *problem : "";
}

// Goes through the table itself, so a new row is tested without a change here.
TEST(OptionTable, EveryRowsExampleParsesAndUsesTheRow) {
    for (const OptionRow& row : option_table()) {
        SCOPED_TRACE(std::string(row.name));
        const std::string example(row.example);
        // The added spaces make the search match a whole word, also at either end of the example:
        // "--gif-delay 50" alone would not count as a use of --gif.
        EXPECT_NE((" " + example + " ").find(" " + std::string(row.name) + " "), std::string::npos)
            << "the example does not use its option";
        // The one required rule file is appended here, so an example must not name one itself. It
        // must also carry whatever its option depends on: an example for --scale needs an image
        // output beside it, or the parser refuses the line.
        const ParsedOptions parsed = parse(example + " rules.xml");
        EXPECT_EQ(problem_of(parsed), "");
    }
}

// Checks the rules between a row's fields that the compiler cannot: which of path and take is set,
// and whether a value is described, must agree with the role.
TEST(OptionTable, RowsAreWellFormed) {
    std::vector<std::string_view> names;
    for (const OptionRow& row : option_table()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(row.name.starts_with("--"));
        // At this point names holds only the rows before this one, so the count is 0 unless an
        // earlier row has the same name. Pushing the name first would make each row find itself.
        EXPECT_EQ(std::count(names.begin(), names.end(), row.name), 0) << "two rows of one name";
        names.push_back(row.name);
        EXPECT_FALSE(row.help.empty());
        // A row parses its value in one way: through take, or as a name kept in a field.
        const bool names_a_file = row.role == Role::InputFile || row.role == Role::OutputOnce ||
                                  row.role == Role::OutputPerRun || row.role == Role::FolderPerRun;
        // Comparing two truth values checks both directions: a file role without a path fails, and
        // so does a path on any other role. The next line demands the opposite of take, so each
        // row has exactly one of the two, switches included.
        EXPECT_EQ(row.path != nullptr, names_a_file);
        EXPECT_EQ(row.take != nullptr, !names_a_file);
        // Only a switch goes without a description of its value, and a switch must not have one.
        EXPECT_EQ(row.value.empty(), row.role == Role::Switch);
    }
}

TEST(OptionTable, HelpShowsEveryRowWithinEightyColumns) {
    const std::string help = help_text();
    for (const OptionRow& row : option_table()) {
        // A row without an alias has to open its line after two spaces; a row with one has its
        // long name after the alias and a comma. Searching for the bare name would also accept a
        // mention in another row's text.
        const std::string shown = row.alias.empty() ? "\n  " + std::string(row.name)
                                                    : ", " + std::string(row.name);
        EXPECT_NE(help.find(shown), std::string::npos) << row.name;
        EXPECT_NE(help.find("Example: " + std::string(row.example)), std::string::npos) << row.name;
    }
    std::istringstream lines(help);
    // getline drops the newline, so the limit is 80 characters of text, counted in bytes.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    // The spaces on both sides belong to the search: "  1 " is not found in "  10 " or "  255 ".
    for (std::string_view code : {"  0 ", "  1 ", "  2 ", "  255 "}) {
        EXPECT_NE(help.find(code), std::string::npos) << "exit code" << code;
    }
}

// One accepted command line and the expectations on its result. The check runs only after the line
// has parsed, so it may read the options without asking for a problem first.
struct Good {
    std::string line;
    std::function<void(const Options&)> check;
};

// Covers the defaults, both spellings of a value (--name=value and --name value) and the largest
// values accepted. Several of these limits have a partner in RefusesWithTheReason that lies just
// beyond them.
TEST(ParseOptions, TakesValues) {
    const std::vector<Good> cases = {
        {"r.xml",
         [](const Options& o) {
             // This line gives nothing but the rule file, so the checks that follow pin the
             // defaults.
             EXPECT_EQ(o.rules, "r.xml");
             EXPECT_EQ(o.steps, 0u);
             EXPECT_EQ(o.every, 1u);
             EXPECT_EQ(o.scale, 1);
             EXPECT_EQ(o.gif_delay_ms, 100);
             EXPECT_EQ(o.runs, 1u);
             // For seed, jobs, window and fill this asks whether a value is present, not what it
             // is: a seed of 0 that was given would count as set.
             EXPECT_FALSE(o.seed || o.jobs || o.window || o.fill || o.quiet);
         }},
        {"--window=30x20 r.xml",
         [](const Options& o) { EXPECT_EQ(o.window->width * 1000 + o.window->height, 30020); }},
        {"--window 32767x1 r.xml", [](const Options& o) { EXPECT_EQ(o.window->width, 32767); }},
        {"--seed 4294967295 --steps 18446744073709551615 r.xml",
         [](const Options& o) {
             // These are the largest 32-bit and 64-bit unsigned numbers. Reading either through a
             // signed or narrower type would lose it.
             EXPECT_EQ(*o.seed, 4294967295u);
             EXPECT_EQ(o.steps, 18446744073709551615u);
         }},
        {"--fill tree=0.6,2=0.1 r.xml",
         [](const Options& o) {
             // The shares keep the order in which they were written, and the type stays text: "2"
             // is not turned into an index here. Their sum, 0.7, is within the limit of 1.
             EXPECT_EQ(*o.fill, (std::vector<FillShare>{{"tree", 0.6}, {"2", 0.1}}));
         }},
        {"--save-image END.PNG --scale 64 r.xml",
         [](const Options& o) {
             // The ending is accepted in capitals, and the name is kept as it was typed.
             EXPECT_EQ(*o.save_image, "END.PNG");
             EXPECT_EQ(o.scale, 64);
         }},
        {"--gif a.gif --gif-delay 655350 --every 7 r.xml",
         [](const Options& o) {
             // This is the longest delay accepted; 655351 is refused below.
             EXPECT_EQ(o.gif_delay_ms, 655350);
             EXPECT_EQ(o.every, 7u);
         }},
        {"--runs 3 --jobs 5 --seed 4294967293 --stats s_{seed}.csv --frames f{seed} "
         "--combined-stats all.csv r.xml",
         [](const Options& o) {
             // Three runs from 4294967293 use the seeds up to 4294967295, exactly the largest;
             // starting one higher is refused below. More jobs than runs are allowed, and the
             // names still hold their {seed} after parsing.
             EXPECT_EQ(o.runs, 3u);
             EXPECT_EQ(*o.jobs, 5u);
             EXPECT_EQ(*o.stats, "s_{seed}.csv");
             EXPECT_EQ(*o.frames, "f{seed}");
         }},
        // One run needs no {seed}; one given is still replaced.
        {"--save-text out.txt --stats s_{seed}.csv r.xml",
         [](const Options& o) { EXPECT_EQ(*o.save_text, "out.txt"); }},
        {"-- --odd.xml", [](const Options& o) { EXPECT_EQ(o.rules, "--odd.xml"); }},
        {"--quiet r.xml", [](const Options& o) { EXPECT_TRUE(o.quiet); }},
        // --help and --version answer whatever else the line lacks.
        {"--help", [](const Options& o) { EXPECT_TRUE(o.help); }},
        {"-h a.xml b.xml", [](const Options& o) { EXPECT_TRUE(o.help); }},
        {"--version", [](const Options& o) { EXPECT_TRUE(o.version); }},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedOptions parsed = parse(c.line);
        // This has to be an ASSERT: std::get in the next line throws if the variant holds a
        // message. It also ends the test, so cases after a refused line are not tried.
        ASSERT_EQ(problem_of(parsed), "");
        c.check(std::get<Options>(parsed));
    }
}

// Each pair is a command line and a part of the message it must give. A line about a dependent
// option mostly also names the output that option needs, so that only the value is wrong: --scale
// 65 comes with --save-image a.png.
TEST(ParseOptions, RefusesWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "give exactly one rule file"},
        {"a.xml b.xml", "give exactly one rule file"},
        {"--fast r.xml", "unknown option --fast"},
        {"--stat=a.csv r.xml", "unknown option --stat=a.csv (did you mean --stats?)"},
        {"-x r.xml", "unknown option -x"},
        {"r.xml --grid", "--grid needs a value"},
        {"--steps 1 --steps=2 r.xml", "--steps is given twice"},
        {"--quiet=yes r.xml", "--quiet takes no value"},
        {"--window 0x480 r.xml", "bad value for --window: 0x480 (WxH, each from 1 to 32767)"},
        {"--window 640x32768 r.xml", "bad value for --window: 640x32768"},
        {"--window 640 r.xml", "bad value for --window: 640"},
        {"--seed -1 r.xml", "bad value for --seed: -1 (a whole number from 0)"},
        {"--seed 4294967296 r.xml", "bad value for --seed: 4294967296"},
        {"--steps 1e3 r.xml", "bad value for --steps: 1e3"},
        {"--stats s.csv --every 0 r.xml", "bad value for --every: 0 (a whole number from 1)"},
        {"--save-image a.png --scale 0 r.xml", "bad value for --scale: 0 (a whole number from 1 to 64)"},
        {"--save-image a.png --scale 65 r.xml", "bad value for --scale: 65"},
        {"--gif a.gif --gif-delay 655351 r.xml", "bad value for --gif-delay: 655351"},
        {"--runs 0 r.xml", "bad value for --runs: 0 (a whole number from 1 to 100000)"},
        {"--runs 100001 r.xml", "bad value for --runs: 100001"},
        {"--runs 2 --jobs 0 r.xml", "bad value for --jobs: 0"},
        {"--grid= r.xml", "bad value for --grid:  (an empty name)"},
        {"--fill tree r.xml", "bad value for --fill: tree ('tree' is no TYPE=FRACTION)"},
        {"--fill tree=1.5 r.xml", "(the share of tree is no number from 0 to 1)"},
        {"--fill a=0.5,b=0.6 r.xml", "(the shares add up to more than 1)"},
        // Outputs whose format the name chooses.
        {"--save-image a.jpg r.xml", "bad value for --save-image: a.jpg (the name must end in .bmp .png .pcx .tga)"},
        {"--save-rle a.txt r.xml", "(the name must end in .rle)"},
        {"--stats a.txt r.xml", "(the name must end in .csv)"},
        {"--plot a.png r.xml", "(the name must end in .svg)"},
        {"--gif a.png r.xml", "(the name must end in .gif)"},
        {"--runs 2 --combined-stats a.svg r.xml", "(the name must end in .csv)"},
        // Options that mean something only with others.
        {"--every 5 r.xml", "--every is used only with one of --stats --plot --combined-stats --frames --gif"},
        {"--scale 2 --save-text a.txt r.xml", "--scale is used only with one of --save-image --frames --gif"},
        {"--gif-delay 50 r.xml", "--gif-delay is used only with --gif"},
        {"--jobs 2 r.xml", "--jobs is used only with --runs"},
        {"--fill 1=0.5 --grid g.txt r.xml", "--grid and --fill cannot be given together"},
        // Several runs: per-run names need {seed}, once-only names must not have it.
        {"--runs 2 --save-text a.txt r.xml", "--save-text a.txt would be written by every run: put {seed} in its name"},
        {"--runs 2 --frames f r.xml", "--frames f would be written by every run"},
        {"--runs 2 --stats a.csv r.xml", "put {seed} in its name, or use --combined-stats for one file"},
        {"--report r{seed}.txt r.xml", "--report is written once for all runs: {seed} has no value in its name"},
        {"--runs 2 --combined-stats a{seed}.csv r.xml", "--combined-stats is written once for all runs"},
        {"--seed 4294967294 --runs 3 r.xml", "--seed 4294967294 with --runs 3 goes beyond the largest seed, 4294967295"},
        // Two outputs into one file.
        {"--save-text out.txt --report ./out.txt r.xml", "--report and --save-text both name out.txt"},
        {"--stats d/../s.csv --combined-stats s.csv r.xml", "--stats and --combined-stats both name s.csv"},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        // A line that is wrongly accepted gives the empty string here. No expected text is empty,
        // so the search fails and the case cannot pass unnoticed.
        const std::string problem = problem_of(parse(line));
        EXPECT_NE(problem.find(expected), std::string::npos) << "said: " << problem;
    }
}

// Only the exact mark {seed} is replaced, wherever it stands and however often. A similar word in
// braces or a mark without its closing brace stays as it is, and the largest seed must print as an
// unsigned number, not as -1.
TEST(WithSeed, ReplacesEveryMark) {
    EXPECT_EQ(with_seed("run_{seed}/out_{seed}.txt", 42), "run_42/out_42.txt");
    EXPECT_EQ(with_seed("plain.txt", 42), "plain.txt");
    EXPECT_EQ(with_seed("{seed}", 4294967295u), "4294967295");
    EXPECT_EQ(with_seed("{see}{seed", 1), "{see}{seed");
}

}  // namespace
}  // namespace cellsim::runner
