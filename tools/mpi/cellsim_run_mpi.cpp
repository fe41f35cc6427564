// cellsim-run-mpi: one run of cellsim-run with its grid split into bands of rows, one per MPI
// rank (tools/mpi/bands.hpp), so that a grid larger than one machine's memory can run.
//
// Every rank parses the same command line and loads the same rule file; rank 0 alone checks
// the outputs, reads settings.ini, picks the seed and writes files. Anything that can fail on
// one rank only (memory, a grid file, a generation, a save) is agreed on by all ranks before
// they go on, so that a failure ends the run everywhere instead of leaving a rank waiting.
#include <mpi.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/generation.hpp"
#include "automaton/parallel.hpp"
#include "files/grid_pixels.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/settings.hpp"
#include "files/text_grid.hpp"
#include "io/atomic_file.hpp"
#include "io/input_file.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"
#include "tools/mpi/bands.hpp"
#include "tools/runner/destinations.hpp"
#include "tools/runner/ensemble.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/outputs.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/series.hpp"
#include "tools/runner/wording.hpp"

namespace cellsim::mpi {

namespace {

using runner::exit_file_failed;
using runner::exit_no_memory;
using runner::exit_ok;
using runner::exit_rules_unreadable;
using runner::exit_usage;
using runner::Options;

constexpr const char* kProgram = "cellsim-run-mpi";
constexpr int kTextTag = 1;
constexpr int kBandTag = 2;
// A text grid goes to rank 0 in pieces of about this size, so that no rank holds its band as text.
constexpr std::size_t kTextPiece = std::size_t{1} << 20;

struct World {
    int rank = 0;
    int ranks = 1;
    int ranks_here = 1;  // on this machine, sharing its processors
    bool root() const { return rank == 0; }
};

// The largest code any rank calls for: every rank ends with it.
int agree(int code) {
    int worst = 0;
    MPI_Allreduce(&code, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return worst;
}

int code_of(const Outcome& outcome) {
    if (outcome) return exit_ok;
    return outcome.out_of_memory ? exit_no_memory : exit_file_failed;
}

// What one rank alone found wrong, named by its rank.
void tell_rank(const World& world, const std::string& message) {
    std::fprintf(stderr, "%s: rank %d: %s\n", kProgram, world.rank, message.c_str());
}

void tell_root(const World& world, const std::string& message) {
    if (world.root()) std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// A step every rank takes, which may fail on some: the code they all end with. What failed is
// told once when rank 0 failed too (the same input fails alike everywhere), else by each rank
// that failed.
int settle(const World& world, int code, const std::string& message) {
    int root_code = code;
    MPI_Bcast(&root_code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (code != exit_ok && (world.root() || root_code == exit_ok)) {
        if (world.ranks > 1)
            tell_rank(world, message);
        else
            tell_root(world, message);
    }
    return agree(code);
}

// What one rank read of a file: whether it could, how many bytes, and their CRC-32. Ranks of
// other machines (or other working folders) may reach other files by one name.
struct FileDigest {
    std::uint64_t read = 0;  // 1 when the whole file was read
    std::uint64_t size = 0;
    std::uint64_t crc = 0;
    bool operator==(const FileDigest&) const = default;
};

FileDigest digest_of(const std::string& path) {
    InputFile file = InputFile::open(path);
    if (!file) return {};
    FileDigest digest;
    uLong crc = crc32_z(0, Z_NULL, 0);
    std::vector<char> buffer(std::size_t{1} << 16);
    while (true) {
        const std::ptrdiff_t count = file.read(buffer);
        if (count < 0) return {};
        if (count == 0) break;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()),
                      static_cast<z_size_t>(count));
        digest.size += static_cast<std::uint64_t>(count);
    }
    digest.read = 1;
    digest.crc = crc;
    return digest;
}

// "rank 2", "ranks 1 and 3", "ranks 1, 2 and 3".
std::string ranks_named(const std::vector<int>& ranks) {
    std::string text = ranks.size() == 1 ? "rank " : "ranks ";
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (i > 0) text += i + 1 == ranks.size() ? " and " : ", ";
        text += std::to_string(ranks[i]);
    }
    return text;
}

// Every rank loads the rule file (and the grid file) itself: a rank that reads other bytes than
// rank 0 would step another rule set with a mixed grid as the result, or wait for halo rows of
// another depth. Refused before anything is loaded, naming the ranks; a file some rank cannot
// read at all is left to the loaders, which say why.
int check_same_files(const World& world, const Options& options) {
    if (world.ranks == 1) return exit_ok;
    constexpr int kFields = 3;
    const std::array<const std::string*, 2> paths{&options.rules,
                                                  options.grid ? &*options.grid : nullptr};
    std::array<std::uint64_t, 2 * kFields> mine{};
    for (std::size_t f = 0; f < paths.size(); ++f) {
        if (!paths[f]) continue;
        const FileDigest d = digest_of(*paths[f]);
        std::copy_n(std::array{d.read, d.size, d.crc}.begin(), kFields, mine.begin() + f * kFields);
    }
    std::vector<std::uint64_t> all(world.root() ? mine.size() * world.ranks : 0);
    MPI_Gather(mine.data(), static_cast<int>(mine.size()), MPI_UINT64_T, all.data(),
               static_cast<int>(mine.size()), MPI_UINT64_T, 0, MPI_COMM_WORLD);
    int code = exit_ok;
    if (world.root()) {
        auto digest = [&](int rank, std::size_t f) {
            const std::uint64_t* at =
                all.data() + static_cast<std::size_t>(rank) * mine.size() + f * kFields;
            return FileDigest{at[0], at[1], at[2]};
        };
        for (std::size_t f = 0; f < paths.size(); ++f) {
            if (!paths[f]) continue;
            std::vector<int> others;
            bool every_read = true;
            for (int rank = 0; rank < world.ranks; ++rank) {
                every_read = every_read && digest(rank, f).read == 1;
                if (digest(rank, f) != digest(0, f)) others.push_back(rank);
            }
            if (!every_read || others.empty()) continue;
            tell_root(world, (f == 0 ? "the rule file " : "--grid ") + *paths[f] + ": " +
                                 ranks_named(others) + " read other bytes than rank 0; every "
                                 "rank must read the same file");
            code = exit_usage;
        }
    }
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return code;
}

// --window, which may exceed the 32767 cells a side of one process: taken out of the arguments
// before the runner's parser sees them.
struct WindowArgument {
    std::optional<std::array<std::int32_t, 2>> size;
    std::string problem;
};

std::optional<std::int32_t> side_from(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < 1) return std::nullopt;
    return value;
}

WindowArgument take_window(std::vector<std::string_view>& args) {
    WindowArgument found;
    std::vector<std::string_view> rest;
    bool ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::optional<std::string_view> value;
        if (!ended && arg == "--window") {
            if (i + 1 == args.size()) {
                found.problem = "--window needs a value";
                return found;
            }
            value = args[++i];
        } else if (!ended && arg.starts_with("--window=")) {
            value = arg.substr(9);
        } else {
            if (arg == "--") ended = true;
            rest.push_back(arg);
            continue;
        }
        if (found.size) {
            found.problem = "--window is given twice";
            return found;
        }
        const std::size_t x = value->find('x');
        const auto width = side_from(value->substr(0, x));
        const auto height =
            x == std::string_view::npos ? std::nullopt : side_from(value->substr(x + 1));
        if (!width || !height) {
            found.problem = "--window " + std::string(*value) + ": WxH, each from 1 to 2147483647";
            return found;
        }
        found.size = std::array{*width, *height};
    }
    args = std::move(rest);
    return found;
}

bool ends_with_lower(const std::string& path, std::string_view ending) {
    if (path.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = path[path.size() - ending.size() + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) return false;
    }
    return true;
}

// Options of cellsim-run that one split grid cannot honour; what to say, or empty.
std::string refused_option(const Options& o) {
    if (o.runs != 1 || o.jobs)
        return "--runs and --jobs are cellsim-run's: each run there is one process, here one run "
               "is many";
    if (o.combined_stats)
        return "--combined-stats belongs to --runs, which cellsim-run-mpi does not take";
    if (o.frames) return "--frames is not supported across ranks; use cellsim-run";
    if (o.gif) return "--gif is not supported across ranks; use cellsim-run";
    if (o.save_rle) return "--save-rle is not supported across ranks; use --save-text";
    if (!o.until.empty() || o.summary || o.clusters || o.manifest || o.provenance || o.progress_every) {
        return "--until, --summary, --clusters, --manifest, --provenance and --progress are not "
               "supported across ranks yet; use cellsim-run";
    }
    if (o.save_image && !ends_with_lower(*o.save_image, ".png")) {
        return "--save-image " + *o.save_image + ": only .png pictures are written across ranks";
    }
    if (o.grid &&
        !(o.grid->ends_with(".txt") || o.grid->ends_with(".png") || o.grid->ends_with(".rle"))) {
        return "--grid " + *o.grid + ": across ranks a start grid is a .txt, .png or .rle file";
    }
    return {};
}

std::int32_t largest_radius(const Automaton& a) {
    std::int32_t radius = 0;
    for (const CellType& type : a.cell_types)
        for (const Rule& rule : type.rules)
            for (const Condition& c : rule.conditions) radius = std::max(radius, c.radius);
    return radius;
}

void copy_rule_set(const Automaton& from, Automaton& to) {
    to.cell_types = from.cell_types;
    to.type_by_name = from.type_by_name;
    to.default_cell = from.default_cell;
    to.outside_cell = from.outside_cell;
    to.width = from.width;
    to.height = from.height;
}

// Rows of a column-major grid as one MPI datatype: `rows` rows of `columns` columns, each
// column `stride` cells long. Freed with the object.
class RowBlock {
  public:
    RowBlock(std::int32_t columns, std::int32_t rows, std::int32_t stride) {
        MPI_Type_vector(columns, rows, stride, MPI_SIGNED_CHAR, &type_);
        MPI_Type_commit(&type_);
    }
    ~RowBlock() { MPI_Type_free(&type_); }
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    MPI_Datatype type() const { return type_; }

  private:
    MPI_Datatype type_ = MPI_DATATYPE_NULL;
};

// One rank's part of the run.
class Part {
  public:
    Part(const World& world, const Band& band, std::int32_t columns)
        : world_(world), band_(band), columns_(columns) {
        const std::int32_t depth = std::max(band_.halo_above, band_.halo_below);
        if (depth > 0 && columns_ > 0) halo_.emplace(columns_, depth, band_.local_rows);
    }

    const Band& band() const { return band_; }
    std::int32_t columns() const { return columns_; }

    // The band's grid row y (band().first <= y < band().first + band().rows), cell x.
    static Cell* at(Automaton& a, const Band& band, std::int32_t x, std::int32_t y) {
        return a.cells.column(x) + (y - band.first_local_row());
    }

    // Replaces the halo rows with the neighbours' band rows, as they are now.
    void exchange_halos(Automaton& a) const {
        if (!halo_) return;
        const std::int32_t depth = std::max(band_.halo_above, band_.halo_below);
        const RowBlock& block = *halo_;
        const int up = band_.halo_above > 0 ? world_.rank - 1 : MPI_PROC_NULL;
        const int down = band_.halo_below > 0 ? world_.rank + 1 : MPI_PROC_NULL;
        Cell* base = a.cells.column(0);
        const std::int32_t top = band_.above, end = band_.above + band_.rows;
        // Downwards: the band's last rows to the rank below, the rank above's into the top halo.
        Cell* send_down = down != MPI_PROC_NULL ? base + (end - depth) : base;
        Cell* into_top = up != MPI_PROC_NULL ? base + (top - depth) : base;
        MPI_Sendrecv(send_down, down != MPI_PROC_NULL ? 1 : 0, block.type(), down, kBandTag,
                     into_top, up != MPI_PROC_NULL ? 1 : 0, block.type(), up, kBandTag,
                     MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // Upwards: the band's first rows to the rank above, the rank below's into the bottom halo.
        Cell* send_up = up != MPI_PROC_NULL ? base + top : base;
        Cell* into_bottom = down != MPI_PROC_NULL ? base + end : base;
        MPI_Sendrecv(send_up, up != MPI_PROC_NULL ? 1 : 0, block.type(), up, kBandTag, into_bottom,
                     down != MPI_PROC_NULL ? 1 : 0, block.type(), down, kBandTag, MPI_COMM_WORLD,
                     MPI_STATUS_IGNORE);
    }

    // How many cells of the band hold each value (as unsigned bytes), summed over all ranks on
    // rank 0.
    std::array<std::int64_t, 256> population(const Automaton& a) const {
        std::array<std::array<std::int64_t, 256>, 2> tables{};
        for (std::int32_t x = 0; x < columns_; ++x) {
            const auto* cell =
                reinterpret_cast<const std::uint8_t*>(a.cells.column(x) + band_.above);
            std::int32_t y = 0;
            for (; y + 2 <= band_.rows; y += 2) {
                ++tables[0][cell[y]];
                ++tables[1][cell[y + 1]];
            }
            if (y < band_.rows) ++tables[0][cell[y]];
        }
        std::array<std::int64_t, 256> mine{}, all{};
        for (std::size_t v = 0; v < 256; ++v) mine[v] = tables[0][v] + tables[1][v];
        MPI_Reduce(mine.data(), all.data(), 256, MPI_INT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
        return all;
    }

  private:
    const World& world_;
    Band band_;
    std::int32_t columns_;          // the columns a generation visits
    std::optional<RowBlock> halo_;  // the halo's rows, as sent and received
};

// The population as count_population() gives it for the whole grid.
Population population_of(const Automaton& a, const std::array<std::int64_t, 256>& values) {
    Population p;
    p.of_type.assign(a.cell_types.size(), 0);
    std::int64_t cells = 0;
    for (std::int64_t n : values) cells += n;
    std::copy_n(values.begin(), std::min<std::size_t>(a.cell_types.size(), 128), p.of_type.begin());
    p.no_type = cells - p.total();
    return p;
}

// --fill over the band: as runner::random_fill draws it, one number per cell of the visited
// part, row by row from the top; the ranks above drew the rows before this band.
Outcome fill_start(Automaton& a, const Part& part, const std::vector<runner::TypeShare>& shares,
                   std::uint64_t seed, Outcome started) {
    const Band& band = part.band();
    const std::int32_t columns = part.columns();
    runner::FillDraws draws(shares, to_cell(a.default_cell), seed);
    draws.skip(static_cast<std::uint64_t>(band.first) * static_cast<std::uint64_t>(columns));
    for (std::int32_t y = band.first; y < band.first + band.rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) *Part::at(a, band, x, y) = draws.next();
    return started;
}

// The start: every cell default_cell, then the band's rows of --grid or --fill.
Outcome set_start(Automaton& a, const Part& part, const Options& options,
                  const std::vector<runner::TypeShare>& shares, std::uint64_t seed,
                  std::int32_t visited_rows) {
    const Band& band = part.band();
    const std::int32_t columns = part.columns();
    a.fill(to_cell(a.default_cell));
    if (options.grid) {
        // Each rank reads the file up to its band's last row and keeps its band; a pattern is
        // still placed in the whole grid's rows, as one process places it.
        const std::string& path = *options.grid;
        const std::int32_t rows = band.first + band.rows;
        LoadedGrid loaded;
        Outcome read;
        try {
            if (path.ends_with(".txt")) {
                TextGridResult r = read_text_grid_file(path, columns, rows);
                read = r.outcome;
                loaded = std::move(r.cells);
            } else if (path.ends_with(".png")) {
                ImageGridResult r = read_png_grid_file(path, columns, rows, a.cell_types);
                read = r.outcome;
                loaded = std::move(r.cells);
            } else {
                RleResult r =
                    read_rle_file(path, columns, visited_rows, to_cell(a.default_cell), rows);
                read = r.outcome;
                loaded = std::move(r.cells);
            }
        } catch (const std::bad_alloc&) {
            return Outcome::no_memory("Not enough memory to load the grid file '" + path + "'.");
        }
        if (!read) return read;
        for (std::int32_t y = band.first; y < std::min(rows, loaded.rows); ++y)
            for (std::int32_t x = 0; x < std::min(columns, loaded.columns); ++x)
                *Part::at(a, band, x, y) = loaded.at(x, y);
        // Every rank knows the file's size; the cut is told as one process tells it, against
        // the whole grid's rows rather than those of this band.
        LoadedGrid whole;
        whole.columns = columns;
        whole.rows = visited_rows;
        whole.file_columns = loaded.file_columns;
        whole.file_rows = loaded.file_rows;
        Outcome started = Outcome::success();
        started.warning = cut_warning(path, whole);
        if (options.fill) return fill_start(a, part, shares, seed, started);
        return started;
    }
    if (options.fill) return fill_start(a, part, shares, seed, Outcome::success());
    return Outcome::success();
}

// Why the used part cannot be saved as a text grid: the ranks save one as large as the window's
// storage, or as large as cellsim-run saves, whichever is larger.
std::string saved_text_problem(const Automaton& rules, std::int32_t window_width,
                               std::int32_t window_height) {
    return text_grid_size_problem(std::max(0, rules.width), std::max(0, rules.height),
                                  std::max(max_saved_text_side, window_width),
                                  std::max(max_saved_text_side, window_height));
}

// --save-text: rank 0 writes the file as the other ranks send it their rows as text, rank after
// rank, so that no rank ever holds more than a piece of it. Returns the code every rank ends
// with.
int save_text(Automaton& a, const Automaton& rules, const Part& part, const World& world,
              const std::string& path, std::int32_t window_width, std::int32_t window_height) {
    const Band& band = part.band();
    const std::int32_t columns = std::max(0, rules.width), rows = std::max(0, rules.height);
    if (const std::string problem = saved_text_problem(rules, window_width, window_height);
        !problem.empty()) {
        tell_root(world, "FILE NOT SAVED: " + path + " (" + problem + ")");
        return exit_file_failed;
    }
    std::optional<FileReplacement> out;
    int opened = exit_ok;
    if (world.root()) {
        out.emplace(path);
        if (!*out) {
            tell_root(world, "FILE NOT SAVED: " + path + " (" + reason(out->error()) + ")");
            opened = exit_file_failed;
        }
    }
    MPI_Bcast(&opened, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (opened != exit_ok) return opened;

    // The band's rows, a piece at a time; `deliver` takes each piece.
    auto each_piece = [&](auto&& deliver) {
        std::string text;
        char number[8];
        for (std::int32_t y = band.first; y < band.first + band.rows; ++y) {
            for (std::int32_t x = 0; x < columns; ++x) {
                if (x > 0) text += ' ';
                const int value = x < part.columns() ? *Part::at(a, band, x, y) : 0;
                text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
            }
            text += '\n';
            if (text.size() >= kTextPiece) {
                deliver(text);
                text.clear();
            }
        }
        if (!text.empty()) deliver(text);
    };
    if (!world.root()) {
        each_piece([](const std::string& piece) {
            MPI_Send(piece.data(), static_cast<int>(piece.size()), MPI_CHAR, 0, kTextTag,
                     MPI_COMM_WORLD);
        });
        MPI_Send(nullptr, 0, MPI_CHAR, 0, kTextTag, MPI_COMM_WORLD);  // the band's end
        int code = exit_ok;
        MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
        return code;
    }

    // Rank 0 takes every piece, also after a write failed, so that no rank waits for it.
    bool written = out->write(std::to_string(columns) + " " + std::to_string(rows) + "\n");
    each_piece([&](const std::string& piece) { written = written && out->write(piece); });
    std::string piece;
    for (int from = 1; from < world.ranks; ++from) {
        while (true) {
            MPI_Status status;
            MPI_Probe(from, kTextTag, MPI_COMM_WORLD, &status);
            int size = 0;
            MPI_Get_count(&status, MPI_CHAR, &size);
            piece.resize(static_cast<std::size_t>(size));
            MPI_Recv(piece.data(), size, MPI_CHAR, from, kTextTag, MPI_COMM_WORLD,
                     MPI_STATUS_IGNORE);
            if (size == 0) break;
            written = written && out->write(piece);
        }
    }
    // Rows beyond the window's storage read 0, as in one process.
    const std::int32_t stored_rows = std::clamp(rules.height, 0, window_height);
    if (stored_rows < rows && written) {
        std::string zeros;
        for (std::int32_t x = 0; x < columns; ++x) zeros += x > 0 ? " 0" : "0";
        zeros += '\n';
        for (std::int32_t y = stored_rows; y < rows && written; ++y) written = out->write(zeros);
    }
    const std::error_code error = written ? out->commit() : out->error();
    int code = exit_ok;
    if (!written || error) {
        tell_root(world, "FILE NOT SAVED: " + path + " (" + reason(error) + ")");
        code = exit_file_failed;
    }
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return code;
}

// --save-image (.png): the bands gathered into one grid on rank 0, written as cellsim-run
// writes it. A picture is at most 32768 pixels a side, so the grid fits one machine.
int save_image(Automaton& a, const Automaton& rules, const Part& part, const World& world,
               const std::string& path, std::int32_t scale, std::int32_t visited_rows) {
    const std::int32_t columns = part.columns();
    std::optional<Automaton> whole;
    int ready = exit_ok;
    if (world.root()) {
        try {
            whole.emplace(columns, visited_rows);
        } catch (const std::bad_alloc&) {
            tell_rank(world, "not enough memory to gather the grid for " + path);
            ready = exit_no_memory;
        }
    }
    MPI_Bcast(&ready, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (ready != exit_ok) return ready;
    const Band& band = part.band();
    if (!world.root()) {
        if (columns > 0 && band.rows > 0) {
            const RowBlock mine(columns, band.rows, band.local_rows);
            MPI_Send(a.cells.column(0) + band.above, 1, mine.type(), 0, kBandTag, MPI_COMM_WORLD);
        }
        int code = exit_ok;
        MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
        return code;
    }
    copy_rule_set(rules, *whole);
    for (std::int32_t x = 0; x < columns; ++x)
        std::copy_n(a.cells.column(x) + band.above, band.rows, whole->cells.column(x));
    for (int from = 1; from < world.ranks; ++from) {
        const Band theirs = band_of(from, world.ranks, visited_rows, rules.height, 0);
        if (columns == 0 || theirs.rows == 0) continue;
        const RowBlock block(columns, theirs.rows, visited_rows);
        MPI_Recv(whole->cells.column(0) + theirs.first, 1, block.type(), from, kBandTag,
                 MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    int code = exit_ok;
    if (const Outcome saved = runner::save_picture(*whole, path, scale); !saved) {
        tell_root(world, saved.message);
        code = code_of(saved);
    }
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return code;
}

std::string summary_line(std::int64_t cells, std::uint64_t steps, double seconds, unsigned seed,
                         int ranks) {
    const double cell_generations = static_cast<double>(cells) * static_cast<double>(steps);
    char time[96];
    std::snprintf(time, sizeof time, " in %.3f s (seed %u, %s): ", seconds, seed,
                  runner::counted(static_cast<std::uint64_t>(ranks), "rank").c_str());
    std::string line = runner::counted(steps, "generation") + " of " +
                       runner::counted(static_cast<std::uint64_t>(cells), "cell") + time;
    if (cell_generations > 0) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.2f ns per cell-generation",
                      seconds * 1e9 / cell_generations);
        line += rate;
    } else {
        line += "no cell-generations";
    }
    return line;
}

std::string usage() {
    return std::string("Usage: mpirun -np N ") + kProgram +
           " [OPTION...] RULES.xml\nThe options are cellsim-run's (see cellsim-run --help); "
           "more than one rank needs --random per-cell.\n";
}

int run(const World& world, std::vector<std::string_view> args) {
    const WindowArgument window_argument = take_window(args);
    const runner::ParsedOptions parsed =
        window_argument.problem.empty() ? runner::parse_options(args) : window_argument.problem;
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        if (world.root())
            std::fprintf(stderr, "%s: %s\n%s", kProgram, problem->c_str(), usage().c_str());
        return exit_usage;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help || options.version) {
        if (world.root())
            std::fputs((options.help ? usage() : runner::version_text()).c_str(), stdout);
        return exit_ok;
    }
    if (const std::string refused = refused_option(options); !refused.empty()) {
        tell_root(world, refused);
        return exit_usage;
    }
    if (world.ranks > 1 && options.random != RandomMode::PerCell) {
        tell_root(world,
                  std::to_string(world.ranks) +
                      " ranks need --random per-cell: in the sequential mode every cell's numbers "
                      "depend on all cells drawn before it, which only one process can follow");
        return exit_usage;
    }

    if (const int code = check_same_files(world, options); code != exit_ok) return code;

    // Rank 0's choices: the seed, the window, whether the outputs can be written.
    std::array<std::int64_t, 4> settled{};
    if (world.root()) {
        const unsigned seed = options.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
        std::array<std::int32_t, 2> window{};
        if (window_argument.size) {
            window = *window_argument.size;
        } else {
            const WindowSize read = read_window_size("./settings.ini");
            window = {read.width, read.height};
        }
        int writable = exit_ok;
        if (const Outcome checked = runner::check_destinations(options, seed); !checked) {
            tell_root(world, checked.message);
            writable = exit_usage;
        }
        settled = {seed, window[0], window[1], writable};
    }
    MPI_Bcast(settled.data(), 4, MPI_INT64_T, 0, MPI_COMM_WORLD);
    if (settled[3] != exit_ok) return static_cast<int>(settled[3]);
    const auto seed = static_cast<unsigned>(settled[0]);
    const auto window_width = static_cast<std::int32_t>(settled[1]);
    const auto window_height = static_cast<std::int32_t>(settled[2]);

    // The rule set, on every rank from the same file; only its size is known before it.
    Automaton rules(0, 0);
    std::vector<RuleWarning> warnings;
    const Outcome loaded = load_checked_rules(rules, options.rules, warnings);
    const int load_code = loaded                 ? exit_ok
                          : loaded.out_of_memory ? exit_no_memory
                                                 : exit_rules_unreadable;
    if (const int code = settle(world, load_code, loaded.message); code != exit_ok) return code;
    // Read into an automaton of no window (the bands come later): the cut is judged against the
    // window every rank shares, not against that empty one.
    if (const auto empty = window_warning(rules, rules.window_width(), rules.window_height());
        empty && !warnings.empty() && warnings.front().text == empty->text)
        warnings.erase(warnings.begin());
    if (auto cut = window_warning(rules, window_width, window_height))
        warnings.insert(warnings.begin(), std::move(*cut));
    if (world.root()) print_warnings(options.rules, warnings);
    if (options.save_text) {
        const std::string problem = saved_text_problem(rules, window_width, window_height);
        if (!problem.empty()) {
            tell_root(world, "cannot write --save-text " + *options.save_text + ": " + problem);
            return exit_usage;
        }
    }
    if (options.report) {
        int code = exit_ok;
        if (world.root()) {
            if (const Outcome written = write_rule_report(rules, *options.report); !written) {
                tell_root(world, written.message.empty() ? "FILE NOT SAVED: " + *options.report
                                                         : written.message);
                code = exit_file_failed;
            }
        }
        MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
        if (code != exit_ok) return code;
    }
    std::vector<runner::TypeShare> shares;
    if (options.fill) {
        auto resolved = runner::resolve_fill(rules, *options.fill);
        if (const auto* problem = std::get_if<std::string>(&resolved)) {
            tell_root(world, "--fill: " + *problem + " in " + options.rules);
            return exit_usage;
        }
        shares = std::move(std::get<std::vector<runner::TypeShare>>(resolved));
    }

    const std::int32_t columns = std::clamp(rules.width, 0, window_width);
    const std::int32_t visited_rows = std::clamp(rules.height, 0, window_height);
    // One rank holds the whole grid and needs no halo, whatever the radius.
    const std::int32_t radius = world.ranks > 1 ? largest_radius(rules) : 0;
    const std::int32_t shallowest = visited_rows / world.ranks;
    if (world.ranks > 1 && shallowest == 0) {
        tell_root(world, std::to_string(world.ranks) + " ranks are more than the grid's " +
                             runner::counted(static_cast<std::uint64_t>(visited_rows), "row") +
                             ": every rank needs a row of its own");
        return exit_usage;
    }
    if (world.ranks > 1 && shallowest < radius) {
        tell_root(world, "the rule set reads " +
                             runner::counted(static_cast<std::uint64_t>(radius), "row") +
                             " away (its largest radius), deeper than the bands of " +
                             runner::counted(static_cast<std::uint64_t>(shallowest), "row") +
                             " that " + std::to_string(world.ranks) + " ranks make of the grid's " +
                             std::to_string(visited_rows) + " rows; run it on at most " +
                             runner::counted(static_cast<std::uint64_t>(
                                                 std::max(1, visited_rows / std::max(radius, 1))),
                                             "rank"));
        return exit_usage;
    }
    if (options.save_image) {
        // Gathered on rank 0 only at the end: a picture that cannot be made is refused now.
        const std::int64_t wide = std::int64_t{columns} * options.scale,
                           high = std::int64_t{visited_rows} * options.scale;
        if (wide < 1 || high < 1 || wide > max_image_side || high > max_image_side) {
            tell_root(world, "--save-image " + *options.save_image + ": an image of " +
                                 std::to_string(wide) + " x " + std::to_string(high) +
                                 " pixels cannot be made (at most " +
                                 std::to_string(max_image_side) + " a side)");
            return exit_usage;
        }
    }
    const Band band = band_of(world.rank, world.ranks, visited_rows, rules.height, radius);
    const Part part(world, band, columns);

    std::optional<Automaton> made;
    try {
        made.emplace(columns, band.local_rows);
    } catch (const std::bad_alloc&) {
    }
    const std::string no_band = "not enough memory for a band of " + std::to_string(columns) +
                                " x " + std::to_string(band.local_rows) + " cells (rows " +
                                std::to_string(band.first) + " to " +
                                std::to_string(band.first + band.rows - 1) + " and their halos)";
    if (const int code = settle(world, made ? exit_ok : exit_no_memory, no_band); code != exit_ok)
        return code;
    Automaton& a = *made;
    copy_rule_set(rules, a);
    a.height = band.local_height;
    a.first_row = band.first_local_row();

    const Outcome started = set_start(a, part, options, shares, seed, visited_rows);
    if (const int code = settle(world, code_of(started), started.message); code != exit_ok)
        return code;
    if (world.root() && !started.warning.empty()) std::fprintf(stderr, "%s\n", started.warning.c_str());

    a.seed(seed);
    // The machine's processors shared among its ranks (more threads than processors only wait);
    // a rank alone on its machine leaves the step to choose, as cellsim-run does.
    a.threads = options.threads.value_or(
        world.ranks_here <= 1 ? 0 : std::max(1, all_cores() / world.ranks_here));
    a.random_mode = options.random;
    a.generation = 0;

    const bool counting = options.stats || options.plot;
    runner::Series samples(a.cell_types.size());
    auto sample = [&](std::uint64_t generation) {
        const std::array<std::int64_t, 256> values = part.population(a);
        if (world.root()) samples.add(generation, population_of(a, values));
    };
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(Clock::now() - began).count();
    };
    {
        runner::Progress progress(world.root() && !options.quiet && isatty(STDERR_FILENO),
                                  [&](std::uint64_t done, double s) {
                                      char rate[64];
                                      std::snprintf(rate, sizeof rate, ", %.1f generations/s",
                                                    s > 0 ? static_cast<double>(done) / s : 0.0);
                                      return "generation " + std::to_string(done) + " of " +
                                             std::to_string(options.steps) + rate;
                                  });
        if (counting) sample(0);
        for (std::uint64_t k = 1; k <= options.steps; ++k) {
            part.exchange_halos(a);
            const Outcome done = next_generation(a);
            if (!done) tell_rank(world, "generation " + std::to_string(k) + ": " + done.message);
            if (const int code = agree(code_of(done)); code != exit_ok) return code;
            if (counting && runner::is_sampled(k, options.every, options.steps)) sample(k);
            progress.update(k, seconds());
        }
    }
    const double took = seconds();

    // Every output is tried, also after one failed: a long run should lose as little as it can.
    int code = exit_ok;
    auto keep = [&code](int c) { code = std::max(code, c); };
    if (world.root()) {
        if (options.stats) {
            if (const Outcome w = runner::write_stats_csv(a, samples, *options.stats); !w) {
                tell_root(world, w.message);
                keep(code_of(w));
            }
        }
        if (options.plot) {
            if (const Outcome w = runner::write_plot_svg(a, samples, *options.plot); !w) {
                tell_root(world, w.message);
                keep(code_of(w));
            }
        }
    }
    if (options.save_image)
        keep(save_image(a, rules, part, world, *options.save_image, options.scale, visited_rows));
    if (options.save_text)
        keep(save_text(a, rules, part, world, *options.save_text, window_width, window_height));
    code = agree(code);
    if (code == exit_ok && world.root() && !options.quiet) {
        const std::string line = summary_line(std::int64_t{columns} * visited_rows, options.steps,
                                              took, seed, world.ranks);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return code;
}

}  // namespace

}  // namespace cellsim::mpi

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    cellsim::mpi::World world;
    MPI_Comm_rank(MPI_COMM_WORLD, &world.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &world.ranks);
    MPI_Comm here = MPI_COMM_NULL;
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, world.rank, MPI_INFO_NULL, &here);
    MPI_Comm_size(here, &world.ranks_here);
    MPI_Comm_free(&here);
    // What the engine cannot turn into a message ends the run with its own exit code.
    cellsim::end_with_code_when_memory_runs_out(cellsim::runner::exit_no_memory,
                                              cellsim::remove_temporary_files_now);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const int code = cellsim::mpi::run(world, args);
    MPI_Finalize();
    return code;
}
