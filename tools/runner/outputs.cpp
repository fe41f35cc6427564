/*
 * Most functions here hand a path to the file-format layer together with an Offer value, which
 * says in which place of the command line the name was given. Loading a start grid adds checks for
 * RLE patterns, and their findings travel as warnings on a successful Outcome. The combined
 * statistics are written in two passes over the stored rows, the first only to settle the columns.
 * A GIF recording holds its encoder between calls, so open must come before add_frame and finish.
 */
#include "tools/runner/outputs.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "files/chart_svg.hpp"
#include "files/gif.hpp"
#include "files/formats.hpp"
#include "files/rle.hpp"
#include "files/stats.hpp"
#include "files/whole_file.hpp"
#include "automaton/population.hpp"
#include "rules/rule_string.hpp"
#include "io/atomic_file.hpp"

namespace cellsim::runner {

namespace {

// Whether two spellings name one rule: by what they mean where both read as rule strings
// (b3/s23 and B3/S23, 23/3), else letter for letter in any case.
bool same_rule(std::string_view a, std::string_view b) {
    const RuleStringResult ra = parse_rule_string(a);
    const RuleStringResult rb = parse_rule_string(b);
    // One side that doesn't parse is enough to fall through to the letter comparison. The casts to
    // unsigned char there matter, since tolower is undefined for negative char values.
    if (ra && rb) return *ra.rule == *rb.rule;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// A name that matches no format offered for the start grid gives false, so load_start_grid passes
// it to the general loader, which reports the outcome.
bool is_rle_grid(const std::string& path) {
    const FileFormat* format = format_for(path, Offer::RunnerGrid);
    return format != nullptr && format->extension == ".rle";
}

Outcome load_start_grid(Automaton& automaton, const std::string& path, const std::string& rule_string) {
    if (!is_rle_grid(path)) return load_grid_file(automaton, path, Offer::RunnerGrid);
    std::string header_rule;
    Outcome loaded = load_rle_grid(automaton, path, header_rule);
    if (!loaded) return loaded;
    std::vector<std::string> warnings;
    if (!loaded.warning.empty()) warnings.push_back(loaded.warning);
    // Rules are compared only when both are known; an empty one on either side gives no warning.
    if (!header_rule.empty() && !rule_string.empty() && !same_rule(header_rule, rule_string)) {
        warnings.push_back("cellsim-run: warning: " + path + " is a pattern of rule " + header_rule +
                           "; the rule file is " + rule_string);
    }
    // Counted after the load, so it sees the pattern's cells against the rule set's types.
    if (const std::int64_t beyond = count_population(automaton).no_type; beyond > 0) {
        warnings.push_back("cellsim-run: warning: " + path + " has " + std::to_string(beyond) +
                           (beyond == 1 ? " cell" : " cells") + " of a state beyond the rule set's " +
                           std::to_string(automaton.cell_types.size()) + " cell types");
    }
    // The loader's own warning is already first in the list, so it is cleared here to keep it from
    // appearing twice in the joined text.
    loaded.warning.clear();
    for (const std::string& w : warnings) loaded.warning += (loaded.warning.empty() ? "" : "\n") + w;
    return loaded;
}

Outcome save_picture(const Automaton& automaton, const std::string& path, std::int32_t scale, FileNotes notes) {
    return save_grid_file(automaton, path, Offer::RunnerSaveImage, {.scale = scale, .notes = notes});
}

Outcome save_frame(const Automaton& automaton, const std::string& path, std::int32_t scale, FileNotes notes) {
    return save_grid_file(automaton, path, Offer::RunnerFrames, {.scale = scale, .notes = notes});
}

bool uses_image_library(const std::string& path, Offer where) {
    const FileFormat* format = format_for(path, where);
    return format != nullptr && format->image_library;
}

Outcome save_rle(const Automaton& automaton, const std::string& path, const std::string& rule, FileNotes notes) {
    return save_grid_file(automaton, path, Offer::RunnerSaveRle, {.rule = rule, .notes = notes});
}


Outcome write_combined_stats_csv(const Automaton& automaton, SampleRows& rows,
                                 std::span<const RunRows> runs, const std::string& path,
                                 std::string_view parameter_header) {
    const std::vector<std::string> names = type_names(automaton);
    // A row holds the generation, one count per type and the count of cells without a type: 3
    // types make 5 values.
    const std::size_t width = names.size() + 2;
    if (rows.width() != width) return not_saved(path, std::make_error_code(std::errc::invalid_argument));
    bool any_no_type = false;
    // This pass stops at the first row with a nonzero last value. Stopping early also makes each()
    // return false, so only a false result with any_no_type still unset is a read error.
    if (!rows.each([&](std::span<const std::int64_t> row) {
            any_no_type = any_no_type || row.back() != 0;
            return !any_no_type;
        }) && !any_no_type) {
        return not_saved(path, rows.error());
    }
    // With 3 types this is 3, or 4 when the last value is wanted too; row[c + 1] skips the
    // generation.
    const std::size_t columns = names.size() + (any_no_type ? 1 : 0);
    const std::error_code written = replace_file_with(path, [&](FileReplacement& out) {
        std::string text = std::string(parameter_header) + "seed," + stats_csv_header(names, any_no_type);
        const auto put = [&](std::span<const std::int64_t> row, const std::string& seed) {
            text += seed;
            text += std::to_string(row[0]);
            for (std::size_t c = 0; c < columns; ++c) {
                text += ',';
                text += std::to_string(row[c + 1]);
            }
            text += '\n';
            // Text is gathered to about 1 MiB before each write, so memory use doesn't grow with
            // the number of rows.
            if (text.size() < (1 << 20)) return true;
            const bool ok = out.write(text);
            text.clear();
            return ok;
        };
        for (const RunRows& run : runs) {
            // The parameters are joined straight to the seed, so they must bring their own
            // trailing comma: "0.5," and seed 7 give "0.5,7,".
            const std::string seed = run.parameters + std::to_string(run.seed) + ",";
            for (const RowSpan& span : run.spans) {
                if (!rows.each(span.first, span.count,
                               [&](std::span<const std::int64_t> row) { return put(row, seed); }))
                    return false;
            }
        }
        // Writes what is left below the threshold, which is the header alone when there are no
        // rows.
        return out.write(text);
    });
    if (!written) return Outcome::success();
    // A false from the callback can come from reading rows or from writing; the read error, if
    // set, is the one reported.
    return not_saved(path, rows.error() ? rows.error() : written);
}

Outcome write_plot_svg(const ChartSamples& samples, const std::string& path, FileNotes notes) {
    return save_stats_svg(samples.series(), path, notes);
}

struct GifRecording::Encoder {
    Encoder(const std::string& path, GifOptions options) : writer(path, options) {}
    GifWriter writer;
};

GifRecording::GifRecording() = default;
// Defined here, where Encoder is complete, because unique_ptr needs the full type to delete it.
GifRecording::~GifRecording() = default;

Outcome GifRecording::open(const std::string& path, const Automaton&, std::int32_t scale,
                           std::int32_t delay_ms, FileNotes notes) {
    // Milliseconds are rounded to the nearest hundredth of a second: 100 gives 10, 14 gives 1 and
    // 15 gives 2.
    encoder_ = std::make_unique<Encoder>(
        path, GifOptions{.scale = scale,
                         .delay_centiseconds = (delay_ms + 5) / 10,
                         .notes = std::vector<FileNote>(notes.begin(), notes.end())});
    return Outcome::success();
}

Outcome GifRecording::add_frame(const Automaton& automaton) {
    if (!encoder_) return Outcome::failure("no GIF recording is open");
    return encoder_->writer.add_frame(automaton);
}

Outcome GifRecording::finish() {
    if (!encoder_) return Outcome::failure("no GIF recording is open");
    return encoder_->writer.finish();
}

}  // namespace cellsim::runner
