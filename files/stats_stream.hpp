// Population statistics of runs too long to keep in memory: the CSV table goes to an unnamed
// scratch file as the samples come and is written whole at the end; the chart keeps only the
// samples it can draw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "automaton/population.hpp"
#include "files/chart_svg.hpp"
#include "files/stats.hpp"

namespace cellsim {

// Rows of `width` counts in an unnamed scratch file (O_TMPFILE): nothing is left to remove
// whatever ends the process, and memory holds one buffer.
class SampleRows {
public:
    // The file lies in `folder` (a target's own, so that it takes the target's room), else in
    // the system's temporary folder when `folder` takes no unnamed files.
    SampleRows(std::size_t width, const std::string& folder);
    ~SampleRows();
    SampleRows(const SampleRows&) = delete;
    SampleRows& operator=(const SampleRows&) = delete;

    // False, error() set, when the row cannot be kept; every later call fails the same way.
    bool add(std::span<const std::int64_t> row);
    // Calls `row` for every row in the order added until it returns false; false when the rows
    // could not be read back (or `row` said so).
    bool each(const std::function<bool(std::span<const std::int64_t>)>& row) { return each(0, rows_, row); }
    // The same for `count` rows from row `first`.
    bool each(std::uint64_t first, std::uint64_t count,
              const std::function<bool(std::span<const std::int64_t>)>& row);

    std::size_t width() const { return width_; }
    std::uint64_t rows() const { return rows_; }
    std::error_code error() const { return error_; }

private:
    bool flush();

    std::size_t width_;
    int fd_ = -1;
    std::vector<std::int64_t> buffer_;
    std::uint64_t rows_ = 0;
    std::error_code error_;
};

// --stats as a stream: each sample to a scratch file beside the target, the table (the text
// stats_csv gives) written to the target whole at finish(). The "(no type)" column stands only
// when a sample had such cells, which is known only at the end.
class StatsCsvStream {
public:
    // `extra` names columns after the counts (and "(no type)"), given with every sample.
    StatsCsvStream(const Automaton& automaton, std::string path, std::vector<std::string> extra = {});

    // False, with the reason in error(), when the scratch file fails (a full disk).
    bool add(std::int64_t generation, const Population& population, std::span<const std::int64_t> extra = {});
    // `last_line`, when not empty, follows the rows as a comment ("# ..."), which pandas skips
    // with comment='#'.
    Outcome finish(std::string_view last_line = {});
    // Lines written before the header (comments, each ending in "\n").
    void lead_with(std::string lines) { lead_ = std::move(lines); }
    Outcome error() const;

private:
    std::string path_;
    std::vector<std::string> names_;
    std::vector<std::string> extra_;
    std::string lead_;
    SampleRows rows_;
    bool any_no_type_ = false;
    std::vector<std::int64_t> row_;
};

// The samples a chart of a run from generation `first` to `last` draws: per horizontal pixel of
// the chart, for each line (every type and the cells of no type), the samples of its lowest and
// its highest count, and the first and the last sample. At most 2 x (types + 1) samples a pixel,
// whatever the run's length; stats_svg draws from them what it draws from all the samples.
class ChartSamples {
public:
    ChartSamples(const Automaton& automaton, std::int64_t first, std::int64_t last);

    void add(std::int64_t generation, const Population& population);
    // The kept samples in order, the pixel being filled among them.
    PopulationSeries series() const;
    std::size_t kept() const { return done_.size() + bin_.size(); }

private:
    struct Sample {
        std::int64_t generation;
        std::vector<std::int64_t> counts;  // every type's, then the cells of no type
    };
    void close_bin();

    PopulationSeries empty_;  // the names and colours
    std::int64_t first_, last_;
    std::vector<Sample> done_;
    std::vector<Sample> bin_;
    std::vector<std::size_t> low_, high_;  // per line, into bin_
    std::int64_t column_ = -1;
    bool any_ = false;
};

}  // namespace cellsim
