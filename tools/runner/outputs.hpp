// Where the runner meets the file formats: one function per format it reads or writes.
//
// Each call below is the runner's only way to that format.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/formats.hpp"
#include "files/file_notes.hpp"
#include "files/stats_stream.hpp"
#include "tools/runner/series.hpp"

namespace cellsim::runner {

// --grid, in the formats files/formats.hpp offers it. A file that cannot be loaded leaves the
// automaton as it was.
//
// `rule_string` is the rule the rule file was made from (by cellsim-rule), empty when unknown: a
// pattern whose header names another rule, or that has states beyond the rule set's types, loads
// with a warning (Outcome::warning, one line each).
Outcome load_start_grid(Automaton& automaton, const std::string& path, const std::string& rule_string = {});

// Whether --grid names a pattern in RLE, which loads with the rule checks above.
bool is_rle_grid(const std::string& path);

// --save-image, every cell K x K pixels, in the format the table gives the name.
Outcome save_picture(const Automaton& automaton, const std::string& path, std::int32_t scale, FileNotes notes = {});
// Each --frames picture, likewise.
Outcome save_frame(const Automaton& automaton, const std::string& path, std::int32_t scale, FileNotes notes = {});

// Whether reading or writing `path` where `where` names it goes through the image library, which
// must be started first (init_headless_allegro).
bool uses_image_library(const std::string& path, Offer where);

// --save-rle; `rule`, when known, goes into the header.
Outcome save_rle(const Automaton& automaton, const std::string& path, const std::string& rule = {},
                 FileNotes notes = {});

// --stats: a header row of type_names(automaton), then per sample the generation and the count
// of every type, kept in a scratch file as the samples come (files/stats_stream.hpp).
using cellsim::StatsCsvStream;
using cellsim::ChartSamples;
using cellsim::SampleRows;

// --combined-stats: the table --stats writes after a seed column, the runs in the order given,
// each run's rows read from `rows` (sample_row's). The "(no type)" column stands when any run
// had such cells.
// A sweep's parameters come first: parameter_header names their columns ("beta,").
Outcome write_combined_stats_csv(const Automaton& automaton, SampleRows& rows,
                                 std::span<const RunRows> runs, const std::string& path,
                                 std::string_view parameter_header = {});

// --plot: the samples as a line chart, one line per type in its colour.
Outcome write_plot_svg(const ChartSamples& samples, const std::string& path, FileNotes notes = {});

// --gif: an animated GIF made a frame at a time, so that no run keeps its frames in memory.
class GifRecording {
public:
    GifRecording();
    ~GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;

    // Starts the file for pictures of the automaton's used part; `notes` go into its comment.
    Outcome open(const std::string& path, const Automaton& automaton, std::int32_t scale,
                 std::int32_t delay_ms, FileNotes notes = {});
    // One frame: the cells as they are now.
    Outcome add_frame(const Automaton& automaton);
    // Ends the file; a recording not finished leaves no file behind.
    Outcome finish();

private:
    struct Encoder;  // the GIF library's state, defined with the writer
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace cellsim::runner
