// cellsim-rule: a rule string of Golly's outer-totalistic families as a cellsim rule file.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/whole_file.hpp"
#include "rules/rule_string_set.hpp"
#include "rules/rule_writer.hpp"

namespace cellsim {
namespace {

constexpr int exit_ok = 0;
constexpr int exit_not_written = 1;
constexpr int exit_usage = 2;  // bad options or a rule string that cannot be read

constexpr const char* usage_line = "usage: cellsim-rule [--size WxH] [-o FILE] RULE\n";

constexpr const char* help_text =
    "\n"
    "Writes the cellsim rule file of a rule string to standard output, or whole to FILE.\n"
    "\n"
    "  Life-like         B3/S23, or S/B as 23/3; V at the end for the von Neumann neighbourhood\n"
    "  Generations       B2/S/C3 (or B2/S/3), or S/B/C as /2/3; V as above\n"
    "  Larger than Life  R5,C0,M1,S34..58,B34..45,NM  (NM Moore, NN von Neumann, NC circular;\n"
    "                    C0 to C2 mean two states; M1 counts the centre), or r,bmin,bmax,smin,smax\n"
    "  :T<W>,<H> at the end of any of them: a torus of W x H cells (:T<N> for N x N); the file\n"
    "                    has that size and <boundary>periodic</boundary>\n"
    "\n"
    "  --size WxH   the grid in cells (default 640x480, the runner's default window; cellsim-run\n"
    "               needs --window at least as large)\n"
    "  -o FILE      write FILE, replacing it whole, instead of standard output\n"
    "\n"
    "Cell type n is state n: dead, live, dying1, dying2, ... Where cellsim's shapes cannot give\n"
    "the rule exactly (Golly's circle from radius 2 on), a warning says what differs, here and in\n"
    "the file. Exit codes: 0 written, 1 the file could not be written, 2 bad options or rule string.\n";

// Filled by parse_options and then only read by run. Without an output name the rule file goes to
// standard output.
struct Options {
    std::int32_t width = 640;
    std::int32_t height = 480;
    // Tells a size the user typed from the default, so that a torus rule conflicts only with an
    // explicit --size.
    bool size_given = false;
    std::optional<std::string> output;
    std::string rule;
};

// One side of the grid, from 1 to 32767, or nothing when the text is not exactly such a number.
std::optional<std::int32_t> side(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so ptr != end rejects trailing text
    // such as "64a". A number too large for 32 bits is reported through ec.
    if (text.empty() || ec != std::errc{} || ptr != end || value < 1 || value > 32767) return std::nullopt;
    return value;
}

bool take_size(Options& o, std::string_view text) {
    // Splits at the first x. In "640x480x2" the second part is "480x2", which side refuses.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto w = side(text.substr(0, x));
    const auto h = side(text.substr(x + 1));
    // Both sides are checked before anything is stored, so a bad value leaves the options as they
    // were.
    if (!w || !h) return false;
    o.width = *w;
    o.height = *h;
    o.size_given = true;
    return true;
}

// The options, or what is wrong with them.
std::optional<std::string> parse_options(const std::vector<std::string_view>& args, Options& o) {
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Only long options can carry their value after '='. "--size=100x80" becomes a name and a
        // value, while "-o=file" stays whole and is reported as unknown.
        if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
            name = arg.substr(0, arg.find('='));
            value = arg.substr(arg.find('=') + 1);
        }
        const bool is_size = name == "--size";
        const bool is_output = name == "-o" || name == "--output";
        if (!is_size && !is_output) {
            // A rule string never starts with '-', so anything that does is a mistaken option.
            if (arg.starts_with("-") && arg.size() > 1) return "unknown option " + std::string(arg);
            positional.push_back(arg);
            continue;
        }
        if (!value) {
            if (i + 1 == args.size()) return std::string(name) + " needs a value";
            // Moves past the value so that the loop does not read it again as an option or a rule.
            // It is taken as it stands, even when it starts with '-'.
            value = args[++i];
        }
        if (is_size && !take_size(o, *value)) return "bad value for --size: " + std::string(*value);
        if (is_output) {
            if (value->empty()) return "bad value for " + std::string(name) + ": an empty file name";
            o.output = std::string(*value);
        }
    }
    // Checked after the loop, so options may come before or after the rule string.
    if (positional.size() != 1) return "give exactly one rule string";
    o.rule = std::string(positional.front());
    return std::nullopt;
}

// Parses the rule, settles its size, builds the rule set and writes it as XML. Each failure
// returns its exit code before any output is written, except when the writing itself fails.
int run(const Options& o) {
    const RuleStringResult parsed = parse_rule_string(o.rule);
    if (!parsed) {
        // position counts from 0 and the message from 1. The %*s pads by position, so at position
        // 3 the caret stands under the fourth character, after the same two-space indent as the
        // rule.
        std::fprintf(stderr, "cellsim-rule: bad rule string at character %zu: %s\n  %s\n  %*s^\n",
                     parsed.position + 1, parsed.problem.c_str(), o.rule.c_str(),
                     static_cast<int>(parsed.position), "");
        return exit_usage;
    }
    const RuleString& rule = *parsed.rule;
    // Giving the torus size again through --size is accepted. Without --size the default 640x480
    // is not held against the torus.
    if (rule.on_torus() && o.size_given && (rule.torus_width != o.width || rule.torus_height != o.height)) {
        std::fprintf(stderr, "cellsim-rule: the torus of %dx%d and --size %dx%d differ; give one of them\n",
                     rule.torus_width, rule.torus_height, o.width, o.height);
        return exit_usage;
    }
    const RuleStringSet set = rule_set_for(rule, o.width, o.height);
    // Differences are warnings on standard error: they stay out of the XML on standard output and
    // do not change the exit code.
    for (const std::string& difference : set.differences)
        std::fprintf(stderr, "cellsim-rule: warning: %s\n", difference.c_str());
    const std::string xml = to_xml(set.rules, set.notes);
    if (!o.output) {
        std::fwrite(xml.data(), 1, xml.size(), stdout);
        // Output may still sit in the buffer, so it is flushed here, where a failure can still
        // become the exit code.
        return std::fflush(stdout) == 0 ? exit_ok : exit_not_written;
    }
    const Outcome written = write_whole_file(*o.output, xml);
    if (!written) {
        std::fprintf(stderr, "cellsim-rule: %s\n", written.message.c_str());
        return exit_not_written;
    }
    return exit_ok;
}

}  // namespace
}  // namespace cellsim

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Help is looked for before any parsing, so it is shown even when other arguments are wrong,
    // and it ends with the success code.
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(cellsim::usage_line, stdout);
            std::fputs(cellsim::help_text, stdout);
            return cellsim::exit_ok;
        }
    }
    cellsim::Options options;
    // A returned text means failure. It is printed with the short usage line, and options is then
    // not used.
    if (const auto problem = cellsim::parse_options(args, options)) {
        std::fprintf(stderr, "cellsim-rule: %s\n%s", problem->c_str(), cellsim::usage_line);
        return cellsim::exit_usage;
    }
    return cellsim::run(options);
}
