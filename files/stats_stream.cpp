/*
 * Holds the statistics of a run without keeping every sample in memory. For the CSV, samples go as
 * fixed-width rows of 64-bit integers through a buffer into a temporary file and become text only
 * in the finishing step, because the column for cells of no type depends on whether any sample had
 * some. For the chart, samples are thinned as they arrive to the ones that set a low or a high
 * within their chart column, plus the run's first and newest.
 */
#include "files/stats_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "files/whole_file.hpp"
#include "io/atomic_file.hpp"

namespace cellsim {

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// Reads errno, so call it straight after the failing call, before another one can change it.
std::error_code last_error() { return {errno, std::generic_category()}; }

int unnamed_file(const std::string& folder) {
    for (const std::string& where : {folder, std::filesystem::temp_directory_path().string()}) {
        // O_TMPFILE makes a file with no directory entry, so the system frees it once the
        // descriptor closes, even if the process dies.
        const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = (std::filesystem::temp_directory_path() / "cellsim-samples-XXXXXX").string();
    // mkostemp writes the chosen name over the Xs in place, so the unlink below gets the real
    // path.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

std::string folder_of(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    // A bare "run.csv" has no parent path and means the current folder.
    return parent.empty() ? "." : parent;
}

}  // namespace

// A width of at least 1 keeps the division by width_ in each() valid. A failure to open is not
// thrown but kept in error_, and add() and each() then return false.
SampleRows::SampleRows(std::size_t width, const std::string& folder) : width_(std::max<std::size_t>(width, 1)) {
    fd_ = unnamed_file(folder);
    if (fd_ < 0) error_ = last_error();
}

SampleRows::~SampleRows() {
    if (fd_ >= 0) ::close(fd_);
}

bool SampleRows::flush() {
    const auto* bytes = reinterpret_cast<const char*>(buffer_.data());
    std::size_t left = buffer_.size() * sizeof(std::int64_t);
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd_, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            error_ = n < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool SampleRows::add(std::span<const std::int64_t> row) {
    if (error_) return false;
    buffer_.insert(buffer_.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(row.size(), width_)));
    // Short rows are filled with zeros and long ones cut above, so row n starts at n * width_ * 8
    // bytes in the file, which each() relies on.
    buffer_.resize(buffer_.size() + (width_ - std::min(row.size(), width_)), 0);
    ++rows_;
    // With 4 numbers (32 bytes) to a row, the buffer goes to the file after 32768 rows.
    if (buffer_.size() * sizeof(std::int64_t) >= kBufferBytes) return flush();
    return true;
}

bool SampleRows::each(std::uint64_t first, std::uint64_t count,
                      const std::function<bool(std::span<const std::int64_t>)>& row) {
    // Rows still in the buffer must reach the file before it is read back.
    if (error_ || !flush()) return false;
    // Compared by subtraction, since first + count could overflow.
    if (first > rows_ || count > rows_ - first) return false;
    // Room for as many whole rows as fit the buffer size, and for one row when a single row is
    // larger than that.
    std::vector<std::int64_t> chunk(std::max<std::size_t>(1, kBufferBytes / sizeof(std::int64_t) / width_) * width_);
    auto at = static_cast<off_t>(first * width_ * sizeof(std::int64_t));
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, chunk.size() / width_));
        const std::size_t bytes = want * width_ * sizeof(std::int64_t);
        std::size_t got = 0;
        while (got < bytes) {
            // pread leaves the file position alone, so rows added after a read are still written
            // at the end.
            const ssize_t n = ::pread(fd_, reinterpret_cast<char*>(chunk.data()) + got, bytes - got, at + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The file ending before the rows counted in rows_ have been read is an error too,
                // though errno says nothing.
                error_ = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        at += static_cast<off_t>(bytes);
        for (std::size_t r = 0; r < want; ++r) {
            // The callback can stop the reading; that returns false but leaves error_ unset.
            if (!row(std::span(chunk).subspan(r * width_, width_))) return false;
        }
        done += want;
    }
    return true;
}

StatsCsvStream::StatsCsvStream(const Automaton& automaton, std::string path, std::vector<std::string> extra)
    : path_(std::move(path)), names_(type_names(automaton)), extra_(std::move(extra)),
      rows_(names_.size() + 2 + extra_.size(), folder_of(path_)) {}

bool StatsCsvStream::add(std::int64_t generation, const Population& population, std::span<const std::int64_t> extra) {
    // Zeroed first, so types or extras the caller leaves out read as 0. With 3 types and 2 extras
    // the row has 7 slots: generation in 0, types in 1 to 3, no type in 4, extras in 5 and 6.
    row_.assign(names_.size() + 2 + extra_.size(), 0);
    row_[0] = generation;
    for (std::size_t t = 0; t < names_.size() && t < population.of_type.size(); ++t) row_[t + 1] = population.of_type[t];
    row_[names_.size() + 1] = population.no_type;
    for (std::size_t k = 0; k < extra_.size() && k < extra.size(); ++k) row_[names_.size() + 2 + k] = extra[k];
    any_no_type_ = any_no_type_ || population.no_type != 0;
    return rows_.add(row_);
}

Outcome StatsCsvStream::error() const {
    if (!rows_.error()) return Outcome::success();
    return not_saved(path_, rows_.error());
}

Outcome StatsCsvStream::finish(std::string_view last_line) {
    if (Outcome failed = error(); !failed) return failed;
    // The no-type count is stored right after the types, so including it only takes one more step
    // of the column loop.
    const std::size_t counts = names_.size() + (any_no_type_ ? 1 : 0);
    const std::error_code written = replace_file_with(path_, [&](FileReplacement& out) {
        std::string text = lead_ + stats_csv_header(names_, any_no_type_);
        if (!extra_.empty()) {
            // Takes off the header's line break so that the extra names continue the same line.
            text.pop_back();
            for (const std::string& name : extra_) text += ',' + csv_field(name);
            text += '\n';
        }
        const bool rows = rows_.each([&](std::span<const std::int64_t> row) {
            text += std::to_string(row[0]);
            for (std::size_t c = 0; c < counts; ++c) {
                text += ',';
                text += std::to_string(row[c + 1]);
            }
            for (std::size_t k = 0; k < extra_.size(); ++k) {
                text += ',';
                text += std::to_string(row[names_.size() + 2 + k]);
            }
            text += '\n';
            // Text is passed on in pieces of about kBufferBytes, so the whole table is never held
            // in memory.
            if (text.size() < kBufferBytes) return true;
            const bool ok = out.write(text);
            text.clear();
            return ok;
        });
        if (!last_line.empty()) text += "# " + std::string(last_line) + '\n';
        return rows && out.write(text);
    });
    if (!written) return Outcome::success();
    // When reading the rows back failed, rows_ knows the cause, so its error goes before the one
    // from replacing the file.
    const std::error_code why = rows_.error() ? rows_.error() : written;
    return not_saved(path_, why);
}

ChartSamples::ChartSamples(const Automaton& automaton, std::int64_t first, std::int64_t last)
    : empty_(automaton), first_(first), last_(std::max(last, first + 1)) {}

// Thins the open bin after each sample, so it never holds more than a low and a high per line, the
// newest and the run's first. Samples of one column must arrive together, since a change of column
// closes the bin.
void ChartSamples::add(std::int64_t generation, const Population& population) {
    const std::int64_t column = chart_column(first_, last_, generation);
    if (column != column_) {
        close_bin();
        column_ = column;
    }
    Sample sample{generation, population.of_type};
    sample.counts.resize(empty_.names().size());
    // Cells of no type become one more line after the types; series() takes them off the end
    // again.
    sample.counts.push_back(population.no_type);
    const std::size_t lines = sample.counts.size();
    bin_.push_back(std::move(sample));
    const std::size_t newest = bin_.size() - 1;
    if (newest == 0) {
        // The first sample of a bin is both low and high of every line; this also replaces the
        // indexes left from the bin before.
        low_.assign(lines, 0);
        high_.assign(lines, 0);
    } else {
        // Strictly lower or higher: of equal counts the earliest stays, as the chart takes it.
        for (std::size_t j = 0; j < lines; ++j) {
            if (bin_[newest].counts[j] < bin_[low_[j]].counts[j]) low_[j] = newest;
            if (bin_[newest].counts[j] > bin_[high_[j]].counts[j]) high_[j] = newest;
        }
    }
    // The newest stays while it may be the last sample; the run's very first stays always.
    std::vector<bool> keep(bin_.size(), false);
    keep[newest] = true;
    if (!any_) keep[0] = true;
    for (std::size_t j = 0; j < lines; ++j) keep[low_[j]] = keep[high_[j]] = true;
    // Maps old positions to new ones, as low_ and high_ are indexes into bin_. If a line counts 5,
    // 7, 6, 9 in a later bin, and no other line needs the middle two, the 9 moves from 3 to 1 and
    // high_ follows it.
    std::vector<std::size_t> moved(bin_.size());
    std::size_t to = 0;
    for (std::size_t from = 0; from < bin_.size(); ++from) {
        if (!keep[from]) continue;
        moved[from] = to;
        if (to != from) bin_[to] = std::move(bin_[from]);
        ++to;
    }
    bin_.resize(to);
    for (std::size_t j = 0; j < lines; ++j) {
        low_[j] = moved[low_[j]];
        high_[j] = moved[high_[j]];
    }
}

// Here the newest sample gets no special place: another one follows it, so it stays only as a low
// or a high, or as the run's first.
void ChartSamples::close_bin() {
    if (bin_.empty()) return;
    std::vector<bool> keep(bin_.size(), false);
    if (!any_) keep[0] = true;
    for (std::size_t j = 0; j < low_.size(); ++j) keep[low_[j]] = keep[high_[j]] = true;
    for (std::size_t i = 0; i < bin_.size(); ++i)
        if (keep[i]) done_.push_back(std::move(bin_[i]));
    bin_.clear();
    // From now on the first sample of a bin is no longer the first of the run.
    any_ = true;
}

PopulationSeries ChartSamples::series() const {
    PopulationSeries out = empty_;
    const std::size_t types = empty_.names().size();
    // The closed bins come before the open one, which keeps the order of arrival and lets the
    // series be taken in mid-run.
    for (const auto* part : {&done_, &bin_}) {
        for (const Sample& s : *part) {
            out.add(s.generation, Population{{s.counts.begin(), s.counts.begin() + static_cast<std::ptrdiff_t>(types)},
                                             s.counts.back()});
        }
    }
    return out;
}

}  // namespace cellsim
