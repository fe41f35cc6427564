/*
 * Decides after a generation whether a run should stop, and by which condition.
 * parse_stop_condition reads one text, make looks up the cell types and sets up a history if a
 * condition asks for repeats, and check then compares each new grid with those remembered.
 * check_hash does the same from a hash alone, which combined_hash can build from the hashes of
 * separate bands. Distances back are counted in calls and not taken from the generation number, so
 * a caller that wants true periods has to check each generation once and in order.
 */
#include "tools/runner/until.hpp"

#include <algorithm>
#include <cstring>
#include <deque>

#include "tools/runner/fill.hpp"
#include "tools/runner/numbers.hpp"

namespace cellsim::runner {

namespace {

// Kept for cycles as long as the copies of K grids take no more; past it the hashes alone decide.
constexpr std::size_t kCopiesBudget = std::size_t{64} << 20;
constexpr std::uint32_t kMaxCycle = 1000000;

// For a given word each step can be reversed, the multipliers being odd, so two different states
// never merge. The rotation brings high bits down to where the next multiplication can spread
// them.
std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h ^= word * 0x9E3779B97F4A7C15u;
    h = (h << 31 | h >> 33) * 0xBF58476D1CE4E5B9u;
    return h;
}

// Clamped to the storage, so a size below 0 counts as 0 and one beyond the stored cells is cut to
// them.
std::size_t used_columns(const Automaton& a) { return static_cast<std::size_t>(std::clamp(a.width, 0, a.cells.columns())); }
std::size_t used_rows(const Automaton& a) { return static_cast<std::size_t>(std::clamp(a.height, 0, a.cells.rows())); }

}  // namespace

std::variant<StopCondition, std::string> parse_stop_condition(std::string_view text) {
    StopCondition c;
    c.text = std::string(text);
    // The grid has to equal the one just before it, so a history of one is enough.
    if (text == "steady") {
        c.kind = StopCondition::Kind::Steady;
        c.within = 1;
        return c;
    }
    // The prefixes are tried before the comparison signs, so "extinct:a<=3" asks for a type called
    // "a<=3".
    if (text.starts_with("extinct:")) {
        c.kind = StopCondition::Kind::Extinct;
        c.type = std::string(text.substr(8));
        if (c.type.empty()) return std::string("extinct: needs a cell type's name or index");
        return c;
    }
    if (text.starts_with("cycle:")) {
        c.kind = StopCondition::Kind::Cycle;
        const auto within = parse_number<std::uint32_t>(text.substr(6));
        if (!within || *within < 1 || *within > kMaxCycle) {
            return "cycle:K needs K from 1 to " + std::to_string(kMaxCycle);
        }
        c.within = *within;
        return c;
    }
    // A text with both signs is split at its first "<=", since that one is tried first.
    for (const auto& [mark, kind] : {std::pair{std::string_view("<="), StopCondition::Kind::AtMost},
                                     std::pair{std::string_view(">="), StopCondition::Kind::AtLeast}}) {
        const std::size_t at = text.find(mark);
        if (at == std::string_view::npos) continue;
        c.kind = kind;
        c.type = std::string(text.substr(0, at));
        if (c.type.empty()) return std::string("a cell type's name or index before ") + std::string(mark);
        const auto bound = parse_number<std::int64_t>(text.substr(at + 2));
        if (!bound || *bound < 0) return std::string("a whole number of cells from 0 after ") + std::string(mark);
        c.bound = *bound;
        return c;
    }
    return std::string("extinct:TYPE, TYPE<=N, TYPE>=N, steady or cycle:K");
}

namespace {

// A multiplication carries only upwards, so the high half is folded into the low half before and
// after it.
std::uint64_t finished(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    return h ^ (h >> 32);
}

// Columns [0, columns) of rows [first_row, first_row + rows), mixed into h column by column.
std::uint64_t mix_columns(std::uint64_t h, const Automaton& a, std::size_t first_row, std::size_t rows,
                          std::size_t columns) {
    for (std::size_t x = 0; x < columns; ++x) {
        // `rows` is used as a count of bytes below, which is right only while a Cell is one byte.
        const auto* bytes =
            reinterpret_cast<const unsigned char*>(a.cells.column(static_cast<std::int32_t>(x)) + first_row);
        std::size_t y = 0;
        for (; y + 8 <= rows; y += 8) {
            std::uint64_t word;
            // Copied because a band may start at an address not aligned for a 64-bit load.
            std::memcpy(&word, bytes + y, 8);
            h = mix(h, word);
        }
        // Holds the 0 to 7 bytes left over: 10 rows make one full word and a tail of 2 bytes.
        // Seven bytes reach up to bit 55, so the mark in bit 63 never covers a cell.
        std::uint64_t tail = 0;
        for (std::size_t k = 0; y + k < rows; ++k) tail |= std::uint64_t{bytes[y + k]} << (8 * k);
        h = mix(h, tail ^ (std::uint64_t{1} << 63));  // a column's end counts, so columns cannot trade cells
    }
    return h;
}

}  // namespace

std::uint64_t grid_hash(const Automaton& a) {
    const std::size_t rows = used_rows(a);
    // The size goes into the start value, columns above and rows below, so empty grids of 2 by 3
    // and 3 by 2 start differently.
    const std::uint64_t h = 0x243F6A8885A308D3u ^ (used_columns(a) << 32 | rows);
    return finished(mix_columns(h, a, 0, rows, used_columns(a)));
}

// A band from row 0 with all used rows and columns gives the same value as grid_hash. Only
// negative numbers are corrected here; the caller has to keep the band inside the stored cells.
std::uint64_t band_hash(const Automaton& a, std::int32_t first_row, std::int32_t rows, std::int32_t columns) {
    const auto r = static_cast<std::size_t>(std::max(0, rows));
    const auto c = static_cast<std::size_t>(std::max(0, columns));
    const std::uint64_t h = 0x243F6A8885A308D3u ^ (c << 32 | r);
    return finished(mix_columns(h, a, static_cast<std::size_t>(std::max(0, first_row)), r, c));
}

// The order and number of the bands count, and even a single band gives another value than its own
// hash. Results are comparable only between grids divided in the same way.
std::uint64_t combined_hash(std::span<const std::uint64_t> band_hashes) {
    std::uint64_t h = 0x13198A2E03707344u ^ band_hashes.size();
    for (const std::uint64_t band : band_hashes) h = mix(h, band);
    return finished(h);
}

// The last K grids, newest first: their hashes, and their cells when the copies fit the budget,
// so that a matching hash is confirmed cell for cell.
struct StopConditions::History {
    // grids[k] belongs to hashes[k] while copies are kept; otherwise grids stays empty.
    std::uint32_t within = 0;
    bool copies = false;
    std::deque<std::uint64_t> hashes;
    std::deque<std::vector<Cell>> grids;
    // The grid of this generation, read into the memory of the one that left the history last:
    // a generation allocates no whole grid once the history is full.
    std::vector<Cell> now;

    static void copy_cells(const Automaton& a, std::vector<Cell>& out) {
        // clear keeps the capacity, which is what lets the recycled memory be used again.
        out.clear();
        out.reserve(used_columns(a) * used_rows(a));
        for (std::size_t x = 0; x < used_columns(a); ++x) {
            const Cell* column = a.cells.column(static_cast<std::int32_t>(x));
            out.insert(out.end(), column, column + used_rows(a));
        }
    }

    // How many generations back the grid stood as it stands now (1 to within), or 0; then it
    // remembers the grid. `a` is the grid of the hash, which must be given when copies are kept.
    std::uint64_t repeat(std::uint64_t hash, const Automaton* a) {
        if (copies) copy_cells(*a, now);
        std::uint64_t back = 0;
        // The newest comes first, so the shortest distance wins: for grids A, B, A the third call
        // finds B at 1, then A at 2, and returns 2.
        for (std::size_t k = 0; k < hashes.size() && back == 0; ++k) {
            if (hashes[k] == hash && (!copies || grids[k] == now)) back = k + 1;
        }
        // Remembered only after the search, or the grid would match itself.
        hashes.push_front(hash);
        if (hashes.size() > within) hashes.pop_back();
        if (copies) {
            std::vector<Cell> oldest;
            if (!grids.empty() && grids.size() >= within) {
                oldest = std::move(grids.back());
                grids.pop_back();
            }
            grids.push_front(std::move(now));
            now = std::move(oldest);
        }
        return back;
    }
};

// These are defined here, where History is complete, because the owning pointer has to be able to
// delete it.
StopConditions::StopConditions() = default;
StopConditions::~StopConditions() = default;
StopConditions::StopConditions(StopConditions&&) noexcept = default;
StopConditions& StopConditions::operator=(StopConditions&&) noexcept = default;

std::variant<StopConditions, std::string> StopConditions::make(const Automaton& a,
                                                               std::vector<StopCondition> conditions) {
    StopConditions made;
    std::uint32_t within = 0;
    for (const StopCondition& c : conditions) {
        // types_ runs parallel to the conditions, so those without a type also add an entry, a 0
        // that is never read.
        Cell type = 0;
        if (!c.type.empty()) {
            const std::optional<Cell> found = find_cell_type(a, c.type);
            if (!found) return "--until " + c.text + ": no cell type is named or numbered " + c.type;
            type = *found;
        }
        made.types_.push_back(type);
        // One history serves all conditions and is as long as the longest asks: steady with
        // cycle:5 remembers five grids.
        within = std::max(within, c.within);
    }
    made.conditions_ = std::move(conditions);
    if (within > 0) {
        made.history_ = std::make_unique<History>();
        made.history_->within = within;
        // The budget is 67108864 cells: a grid of 1000 by 1000 is copied for up to 67 generations
        // back, and from 68 on only hashes are kept.
        made.history_->copies = used_columns(a) * used_rows(a) * within <= kCopiesBudget;
    }
    return made;
}

// When this is true the checks need a population, since a null one counts as 0 cells and would
// make an extinct condition hold at once.
bool StopConditions::counts_population() const {
    return std::any_of(conditions_.begin(), conditions_.end(), [](const StopCondition& c) {
        return c.kind == StopCondition::Kind::Extinct || c.kind == StopCondition::Kind::AtMost ||
               c.kind == StopCondition::Kind::AtLeast;
    });
}

std::string StopConditions::told(const Stopped& stopped) const {
    // at() throws for an index outside this object's list, so `stopped` should come from the same
    // conditions.
    return "stopped by " + conditions_.at(stopped.condition).text + " at generation " +
           std::to_string(stopped.generation) +
           (stopped.period > 1 ? " (period " + std::to_string(stopped.period) + ")" : "");
}

std::variant<StopConditions, std::string> StopConditions::make_for_hashes(const Automaton& rules,
                                                                          std::vector<StopCondition> conditions) {
    auto made = make(rules, std::move(conditions));
    // With copies off, repeat never touches the null grid that check_hash passes, and equal hashes
    // alone count as a repeat.
    if (auto* c = std::get_if<StopConditions>(&made); c != nullptr && c->history_) c->history_->copies = false;
    return made;
}

std::optional<Stopped> StopConditions::check(std::uint64_t generation, const Automaton& a,
                                             const Population* population) {
    // Done before the conditions are looked at, so the history takes in this grid whichever of
    // them holds.
    const std::uint64_t back = history_ ? history_->repeat(grid_hash(a), &a) : 0;
    return first_that_holds(generation, back, population);
}

// If a steady or cycle condition is present, the object has to come from make_for_hashes, because
// there is no grid here to copy.
std::optional<Stopped> StopConditions::check_hash(std::uint64_t generation, std::uint64_t hash,
                                                  const Population* population) {
    const std::uint64_t back = history_ ? history_->repeat(hash, nullptr) : 0;
    return first_that_holds(generation, back, population);
}

std::optional<Stopped> StopConditions::first_that_holds(std::uint64_t generation, std::uint64_t back,
                                                        const Population* population) const {
    // The order of the list decides when several hold in the same generation.
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
        const StopCondition& c = conditions_[i];
        const auto count = [&] {
            const auto t = static_cast<std::size_t>(types_[i]);
            return population != nullptr && t < population->of_type.size() ? population->of_type[t] : 0;
        };
        bool holds = false;
        switch (c.kind) {
            case StopCondition::Kind::Extinct: holds = count() == 0; break;
            case StopCondition::Kind::AtMost: holds = count() <= c.bound; break;
            case StopCondition::Kind::AtLeast: holds = count() >= c.bound; break;
            case StopCondition::Kind::Steady:
            // Each condition applies its own limit to the shared distance: at 3 back, cycle:5
            // holds and steady does not.
            case StopCondition::Kind::Cycle: holds = back != 0 && back <= c.within; break;
        }
        // The period is 0 for conditions on counts, even if the grid happens to repeat as well.
        if (holds) return Stopped{i, generation, c.within > 0 ? back : 0};
    }
    return std::nullopt;
}

}  // namespace cellsim::runner
