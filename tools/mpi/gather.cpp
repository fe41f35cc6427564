/*
 * Brings the bands' results together: counts and hashes through collective MPI calls, saved grids
 * as messages to rank 0, which alone touches the output file. All ranks have to call the same
 * function at the same point, because each call waits for its counterpart on the others. Only a
 * band's own rows are read, never its halo. The two saving functions pass rank 0's state through
 * root_says before any cells are sent and again at the end.
 */
#include "tools/mpi/gather.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <vector>

#include "files/text_grid.hpp"
#include "files/whole_file.hpp"
#include "io/atomic_file.hpp"
#include "tools/mpi/start.hpp"
#include "tools/runner/outputs.hpp"
#include "tools/runner/until.hpp"

namespace cellsim::mpi {

namespace {

using runner::exit_file_failed;
using runner::exit_no_memory;
using runner::exit_ok;

// A text grid goes to rank 0 in pieces of about this size, so that no rank holds its band as text.
constexpr std::size_t kTextPiece = std::size_t{1} << 20;

// How many cells of the band hold each value (as unsigned bytes), summed over all ranks on
// rank 0, or on every rank.
std::array<std::int64_t, 256> value_counts(const Automaton& a, const Part& part, bool everywhere) {
    const Band& band = part.band();
    // Two tables take alternate rows, so a run of equal cells does not keep adding to the counter
    // it has just written. They are summed below.
    std::array<std::array<std::int64_t, 256>, 2> tables{};
    for (std::int32_t x = 0; x < part.columns(); ++x) {
        const auto* cell = reinterpret_cast<const std::uint8_t*>(a.cells.column(x) + band.above);
        std::int32_t y = 0;
        for (; y + 2 <= band.rows; y += 2) {
            ++tables[0][cell[y]];
            ++tables[1][cell[y + 1]];
        }
        // The last row of an odd band: with 5 rows the loop takes 0 to 3 in pairs and leaves row
        // 4.
        if (y < band.rows) ++tables[0][cell[y]];
    }
    std::array<std::int64_t, 256> mine{}, all{};
    for (std::size_t v = 0; v < 256; ++v) mine[v] = tables[0][v] + tables[1][v];
    // The ranks must agree on everywhere, or they would meet in different collective calls. After
    // the reduce, the sums are on rank 0 alone and all stays zero elsewhere.
    if (everywhere) MPI_Allreduce(mine.data(), all.data(), 256, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
    else MPI_Reduce(mine.data(), all.data(), 256, MPI_INT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
    return all;
}

// The first counts, one per cell type and at most 128, become of_type; all other cells are
// no_type. With 3 types and counts of 50, 30 and 15, five cells of value 7 make no_type 5.
Population population_of(const Automaton& a, const std::array<std::int64_t, 256>& values) {
    Population p;
    p.of_type.assign(a.cell_types.size(), 0);
    std::int64_t cells = 0;
    for (std::int64_t n : values) cells += n;
    std::copy_n(values.begin(), std::min<std::size_t>(a.cell_types.size(), 128), p.of_type.begin());
    p.no_type = cells - p.total();
    return p;
}

}  // namespace

std::optional<Population> gather_population(const Automaton& a, const Part& part) {
    const std::array<std::int64_t, 256> values = value_counts(a, part, false);
    // Comes after the counting, since every rank has to join the reduce even though only rank 0
    // gets a result.
    if (!part.world().root()) return std::nullopt;
    return population_of(a, values);
}

Population population_everywhere(const Automaton& a, const Part& part) {
    return population_of(a, value_counts(a, part, true));
}

std::uint64_t grid_hash_everywhere(const Automaton& a, const Part& part) {
    const Band& band = part.band();
    const std::uint64_t mine = runner::band_hash(a, band.above, band.rows, part.columns());
    std::vector<std::uint64_t> all(static_cast<std::size_t>(part.world().ranks));
    // Each hash lands at its rank's index, so they are combined from the top band to the bottom
    // one, in the same order on every rank.
    MPI_Allgather(&mine, 1, MPI_UINT64_T, all.data(), 1, MPI_UINT64_T, MPI_COMM_WORLD);
    return runner::combined_hash(all);
}

std::string saved_text_problem(const Automaton& rules, std::int32_t window_width,
                               std::int32_t window_height) {
    // A window larger than the usual limit raises that limit for its side. Negative rule sizes
    // count as 0.
    return text_grid_size_problem(std::max(0, rules.width), std::max(0, rules.height),
                                  std::max(max_saved_text_side, window_width),
                                  std::max(max_saved_text_side, window_height));
}

// The file is filled from top to bottom: a size line, rank 0's own band, the other bands by
// ascending rank, then rows of zeros. The other ranks send their text in pieces and close with an
// empty message.
int save_text(const Automaton& a, const Automaton& rules, const Part& part, const std::string& path,
              std::int32_t window_width, std::int32_t window_height) {
    const World& world = part.world();
    const Band& band = part.band();
    const std::int32_t columns = std::max(0, rules.width), rows = std::max(0, rules.height);
    // Worked out from values all ranks share, so they all leave here together and none is left
    // waiting for a message.
    if (const std::string problem = saved_text_problem(rules, window_width, window_height);
        !problem.empty()) {
        tell_root(world, not_saved_message(path, problem));
        return exit_file_failed;
    }
    std::optional<FileReplacement> out;
    int opened = exit_ok;
    if (world.root()) {
        out.emplace(path);
        if (!*out) {
            tell_root(world, not_saved_message(path, reason(out->error())));
            opened = exit_file_failed;
        }
    }
    // The other ranks wait here to hear whether the file opened; otherwise they would send pieces
    // that nobody receives.
    if (const int code = root_says(opened); code != exit_ok) return code;

    // The band's rows, a piece at a time; `deliver` takes each piece.
    auto each_piece = [&](auto&& deliver) {
        std::string text;
        // A cell is one byte, so its number takes at most four characters, as in -128, and
        // to_chars has room enough.
        char number[8];
        for (std::int32_t y = band.first; y < band.first + band.rows; ++y) {
            for (std::int32_t x = 0; x < columns; ++x) {
                if (x > 0) text += ' ';
                // Columns beyond those the part holds are written as 0: a grid 10 wide with 6
                // columns held gets four zeros at the end of each row.
                const int value = x < part.columns() ? *part.at(a, x, y) : 0;
                text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
            }
            text += '\n';
            // Tested after whole rows only, so a piece can pass kTextPiece by up to one row and
            // always ends with a line break.
            if (text.size() >= kTextPiece) {
                deliver(text);
                text.clear();
            }
        }
        // An empty rest must not be delivered: rank 0 would take it for the end of the band and
        // then miscount the messages that follow. A band without rows sends just its end marker.
        if (!text.empty()) deliver(text);
    };
    if (!world.root()) {
        each_piece([](const std::string& piece) {
            MPI_Send(piece.data(), static_cast<int>(piece.size()), MPI_CHAR, 0, kTextTag,
                     MPI_COMM_WORLD);
        });
        MPI_Send(nullptr, 0, MPI_CHAR, 0, kTextTag, MPI_COMM_WORLD);  // the band's end
        return root_says(exit_ok);
    }

    // Rank 0 takes every piece, also after a write failed, so that no rank waits for it.
    bool written = out->write(std::to_string(columns) + " " + std::to_string(rows) + "\n");
    each_piece([&](const std::string& piece) { written = written && out->write(piece); });
    std::string piece;
    for (int from = 1; from < world.ranks; ++from) {
        while (true) {
            MPI_Status status;
            // Pieces differ in length, so the size is looked up before the buffer is made to fit.
            // The receive names the same sender and tag and therefore gets the probed message.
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
    // The size line has promised rows lines, but the bands cover only the stored ones. With 100
    // rows and a window 80 high, 20 lines of zeros follow.
    if (stored_rows < rows && written) {
        std::string zeros;
        for (std::int32_t x = 0; x < columns; ++x) zeros += x > 0 ? " 0" : "0";
        zeros += '\n';
        for (std::int32_t y = stored_rows; y < rows && written; ++y) written = out->write(zeros);
    }
    // Only a complete text is committed; after a failed write the reason is taken from the file
    // instead.
    const std::error_code error = written ? out->commit() : out->error();
    int code = exit_ok;
    if (!written || error) {
        tell_root(world, not_saved_message(path, reason(error)));
        code = exit_file_failed;
    }
    return root_says(code);
}

// Rank 0 collects the whole visited grid in a second automaton before drawing, so for a while it
// needs memory for that as well as for its own band.
int save_image(const Automaton& a, const Automaton& rules, const Part& part, const std::string& path,
               std::int32_t scale, std::int32_t visited_rows, FileNotes notes) {
    const World& world = part.world();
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
    // Settled before any band is sent, so that no rank sends cells to a rank 0 that has no room
    // for them.
    if (const int code = root_says(ready); code != exit_ok) return code;
    const Band& band = part.band();
    if (!world.root()) {
        // Has to skip in the same cases as the receiving loop below, or rank 0 would wait for a
        // message that never comes.
        if (columns > 0 && band.rows > 0) {
            // The sender's columns lie local_rows apart and the receiver's visited_rows apart.
            // Each side describes its own layout, and both name the same number of cells in the
            // same order.
            const RowBlock mine(columns, band.rows, band.local_rows);
            MPI_Send(a.cells.column(0) + band.above, 1, mine.type(), 0, kBandTag, MPI_COMM_WORLD);
        }
        return root_says(exit_ok);
    }
    copy_rule_set(rules, *whole);
    for (std::int32_t x = 0; x < columns; ++x)
        std::copy_n(a.cells.column(x) + band.above, band.rows, whole->cells.column(x));
    for (int from = 1; from < world.ranks; ++from) {
        // A radius of 0 will do, since only first and rows are used and neither depends on the
        // halo. Ten rows over three ranks give bands of 4, 3 and 3 rows starting at 0, 4 and 7.
        const Band theirs = band_of(from, world.ranks, visited_rows, rules.height, 0);
        if (columns == 0 || theirs.rows == 0) continue;
        const RowBlock block(columns, theirs.rows, visited_rows);
        MPI_Recv(whole->cells.column(0) + theirs.first, 1, block.type(), from, kBandTag,
                 MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    int code = exit_ok;
    if (const Outcome saved = runner::save_picture(*whole, path, scale, notes); !saved) {
        tell_root(world, saved.message);
        code = code_of(saved);
    }
    return root_says(code);
}

}  // namespace cellsim::mpi
