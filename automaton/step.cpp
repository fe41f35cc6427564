// The generation step. The previous generation is turned into rows (transpose.hpp); for each
// grid row, the counts of every distinct thing the rules count are made from running sums
// (tallies.hpp), then one rule pass (rule_passes.hpp) tries the rules on the row and draws
// the random numbers exactly where trying each cell's rules in order draws them. Which pass
// runs, and in which count width, is chosen once a generation by choose_pass() below; the rows
// are shared out among Automaton::threads threads as Generation says.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/tallies.hpp"
#include "automaton/parallel.hpp"
#include "automaton/random.hpp"
#include "automaton/rule_passes.hpp"
#include "automaton/step_plan.hpp"
#include "automaton/transpose.hpp"

namespace cellsim {

namespace {

// Rows first .. last - 1 of columns 0 .. columns - 1, from one grid to the other; nothing where
// either runs out before it starts (a used part of no rows or columns).
void copy_cell_rows(const CellGrid& from, CellGrid& to, std::int32_t columns, std::int32_t first,
                    std::int32_t last) {
    if (last <= first) return;
    for (std::int32_t x = 0; x < columns; ++x)
        std::copy(from.column(x) + first, from.column(x) + last, to.column(x) + first);
}

}  // namespace

void Automaton::snapshot() {
    copy_cell_rows(cells, previous_cells, visited_columns(), 0, visited_rows());
}

// The plain way, one condition at one cell: what every pass below must agree with.
bool Automaton::condition_holds(const Condition& c, std::int32_t x, std::int32_t y) const {
    std::vector<std::int32_t> types;
    types.reserve(c.check_for.size());
    for (const std::string& name : c.check_for) {
        // A name no type bears counts no cell: leaving it out has that effect.
        if (auto it = type_by_name.find(name); it != type_by_name.end()) types.push_back(it->second);
    }
    const std::int32_t n = count_matches(std::move(types), x, y, c.pattern, c.radius);
    return c.min <= n && n <= c.max;
}

namespace {

// Buffers as large as the grid or one of its rows, kept from one generation to the next: a step
// makes them anew only when the grid or the rule set grows. What a step still allocates every
// time is sized by the rule set: the plan, the passes' tables by rule, and each tally's
// running sums (a few rows of the grid's width, or for the diamond up to 2r + 4 of them).
struct Band {
    std::vector<std::int32_t> counts;         // one row per tally, and a spare
    std::vector<std::int16_t> narrow_counts;  // the same where every count fits 16 bits
    passes::Scratch scratch;

    template <typename N>
    std::vector<N>& count_buffer() {
        if constexpr (sizeof(N) == 2) return narrow_counts;
        else return counts;
    }
};

// Bands of rows a thread: see Generation::run().
constexpr std::int32_t kBandsPerThread = 2;

// Left to choose (Automaton::threads 0), the step times whether sharing a generation pays. It
// does not always: waking the threads and starting every band's running sums anew cost about as
// much as a quick generation (Larger than Life on 640x480 takes 0.2 to 1 ms, and ran at 0.6-0.8
// of its one-thread speed on two), and far less than a slow one (a rule file with chances, 1.9
// times as fast on two). Each round of kRound generations begins with a block of kBlock on one
// thread and one on all, and runs the rest on whichever was faster; a new grid size, rule count
// or random mode begins a new round. The grid is the same either way: only the time differs.
class ThreadTiming {
public:
    struct Trial {
        std::int32_t threads = 1;
        bool timed = false;
    };

    Trial next(std::uint64_t kind, std::int32_t cores) {
        if (kind != kind_ || at_ >= kRound) {
            kind_ = kind;
            at_ = 0;
            fastest_[0] = fastest_[1] = std::numeric_limits<double>::infinity();
        }
        const std::uint32_t at = at_++;
        if (cores <= 1) return {1, false};
        // The first generation of each block only moves the rows into the caches its threads
        // will use, and is not timed: right after one the other way it takes up to twice as long.
        if (at < kBlock) return {1, at > 0};
        if (at < 2 * kBlock) return {cores, at > kBlock};
        return {fastest_[1] < fastest_[0] ? cores : 1, false};
    }

    void took(const Trial& trial, double seconds) {
        double& fastest = fastest_[trial.threads > 1 ? 1 : 0];
        fastest = std::min(fastest, seconds);
    }

private:
    static constexpr std::uint32_t kBlock = 4;   // generations of each kind of trial
    static constexpr std::uint32_t kRound = 128; // the trials cost at most 4 slow generations in 128
    std::uint64_t kind_ = 0;
    std::uint32_t at_ = kRound;
    double fastest_[2] = {};
};

}  // namespace

struct StepWorkspace::Parts {
    Workers workers;
    ThreadTiming timing;
    std::vector<Cell> previous;  // the previous generation's used part, row by row
    std::vector<Cell> next;      // the new generation, row by row
    tallies::TallyBuffers tallies;
    std::vector<Band> bands;     // one per thread, whichever band of rows it takes
    // Which rules hold at every cell of the grid, where the rows are found on several threads and
    // the numbers then drawn on one.
    std::vector<std::uint32_t> masks;
};

StepWorkspace::StepWorkspace() = default;
StepWorkspace::~StepWorkspace() = default;
StepWorkspace::StepWorkspace(const StepWorkspace&) {}
StepWorkspace& StepWorkspace::operator=(const StepWorkspace&) { return *this; }
StepWorkspace::StepWorkspace(StepWorkspace&&) noexcept = default;
StepWorkspace& StepWorkspace::operator=(StepWorkspace&&) noexcept = default;

StepWorkspace::Parts& StepWorkspace::parts() {
    if (!parts_) parts_ = std::make_unique<Parts>();
    return *parts_;
}

namespace {

using Workspace = StepWorkspace::Parts;

// The rule passes (rule_passes.hpp), from the one that takes the fewest rule sets to the one
// that takes any.
enum class RulePass { FusedCertain, CertainRows, Masks, CellByCell, PerCell };

// The one place that decides how a generation runs; the first line that applies wins. narrow:
// the counts all fit 16 bits, and are kept so (the row loops then read half as much).
RulePass choose_pass(const plan::StepPlan& plan, bool narrow, RandomMode mode) {
    // Every chance certain: the numbers drawn decide nothing, so the rules run over whole rows
    // and the generator is moved on once, at the end, by as many numbers as the cells drew.
    if (plan.all_certain()) {
        // A few rules of at most one condition: one loop tries them all (about 7% cheaper on a
        // busy Larger than Life rule set than a loop per rule).
        const bool fused = narrow ? passes::FusedCertainPass<std::int16_t>::fits(plan)
                                  : passes::FusedCertainPass<std::int32_t>::fits(plan);
        return fused ? RulePass::FusedCertain : RulePass::CertainRows;
    }
    // Per cell, no number depends on the order: each row's are made at once, rule by rule.
    switch (mode) {
        case RandomMode::Sequential: break;
        case RandomMode::PerCell: return RulePass::PerCell;
    }
    // Up to kMaskRules rules per type: which rules hold is found over whole rows, in loops
    // without branches, and numbers are drawn only at the cells where one holds.
    if (plan.most_rules() <= passes::kMaskRules) return RulePass::Masks;
    // More: the plain pass, each cell's rules one at a time.
    return RulePass::CellByCell;
}

// A generation in phases over bands of rows, taken by the threads in turn, joined between phases:
// 1. the previous generation turned into rows, and the count tallies' images of those rows;
// 2. each band's counts and rule pass, and its rows of the new generation turned back;
// where the numbers come from the C library's sequence and some cells draw, 2 finds only which
// rules hold at each cell, and then
// 3. one thread draws the numbers for those cells in visiting order and writes what they decide,
// 4. the bands turn their rows back.
// The bands never touch one another's rows of the new generation, and read the shared images
// only once all are made, so the result is the same for any number of them.
class Generation {
public:
    // writing: set once the generation may have written to a.cells, by which time every cell it
    // began from is in a.previous_cells.
    Generation(Automaton& a, Workspace& ws, bool& writing)
        : a_(a), ws_(ws), writing_(writing), plan_(plan::StepPlan::of(a)),
          width_(a.visited_columns()),
          height_(a.visited_rows()) {}

    void run() {
        if (width_ <= 0 || height_ <= 0 || plan_.rules.empty()) return a_.snapshot();
        if (a_.threads > 0) return run_on(a_.threads);
        const ThreadTiming::Trial trial = ws_.timing.next(kind(), all_cores());
        if (!trial.timed) return run_on(trial.threads);
        const auto began = std::chrono::steady_clock::now();
        run_on(trial.threads);
        ws_.timing.took(trial, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }

private:
    // What the timing of threads starts anew for.
    std::uint64_t kind() const {
        std::uint64_t k = static_cast<std::uint64_t>(static_cast<std::uint32_t>(width_));
        k = k * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(height_);
        k = k * 0x9E3779B97F4A7C15ULL + plan_.rules.size();
        return k * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(a_.random_mode);
    }

    void run_on(std::int32_t threads) {
        const auto cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        // A cell's rules tried one at a time, drawing as they go, take the rows in order on one
        // thread from the counts on: then the counting gets the whole budget.
        workers_ = std::clamp(threads, 1, height_);
        if (choose_pass(plan_, false, a_.random_mode) == RulePass::CellByCell) workers_ = 1;
        ws_.previous.resize(cells);
        ws_.next.resize(cells);
        tallies::Tallies tallies(a_, plan_, ws_.previous, width_, height_, ws_.tallies, workers_);
        workers_ = tallies.readers();
        // A few bands a thread, so that a thread kept waiting for a processor leaves its share to
        // the others; not many, since each band starts its running sums anew.
        bands_ = workers_ == 1 ? 1 : std::min(height_, workers_ * kBandsPerThread);
        if (ws_.bands.size() < static_cast<std::size_t>(workers_)) ws_.bands.resize(static_cast<std::size_t>(workers_));
        ws_.workers.in_pieces(workers_, bands_, [&](std::int32_t, std::int32_t band) {
            const RowRange r = rows_of(band);
            // Each band copies its own rows of the grid: the thread that wrote them last
            // generation has them in its caches.
            copy_cell_rows(a_.cells, a_.previous_cells, width_, r.first, r.last);
            to_row_order(a_.previous_cells, width_, r.first, r.last, ws_.previous.data());
            // Rows of the images below the grid's read no cell: the last band makes them.
            tallies.make_images(r.first, band == bands_ - 1 ? tallies.image_rows() : r.last);
        });
        tallies.make_exact_counters(a_);
        writing_ = true;
        const bool narrow = tallies.narrow();
        const RulePass pass = choose_pass(plan_, narrow, a_.random_mode);
        if (narrow) visit_rows<std::int16_t>(pass, tallies);
        else visit_rows<std::int32_t>(pass, tallies);
    }

    RowRange rows_of(std::int32_t band) const { return band_rows(height_, bands_, band); }

    passes::Row row(std::int32_t y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        // Per cell, a rank of a grid split across processes draws by the whole grid's rows.
        return {ws_.previous.data() + at, ws_.next.data() + at, width_, a_.first_row + y};
    }

    template <typename N>
    passes::CountRows<N> count_rows(Band& band, const tallies::Tallies& tallies) const {
        std::vector<N>& buffer = band.count_buffer<N>();
        buffer.resize(static_cast<std::size_t>(tallies.size() + 1) * static_cast<std::size_t>(width_));
        return {buffer.data(), width_, tallies.size()};
    }

    template <typename N>
    void visit_rows(RulePass pass, tallies::Tallies& tallies) {
        switch (pass) {
            case RulePass::FusedCertain:
                return each_band<N>(tallies, [this](const passes::CountRows<N>& counts, Band&) {
                    return *passes::FusedCertainPass<N>::of(plan_, counts);
                });
            case RulePass::CertainRows:
                return each_band<N>(tallies, [this](const passes::CountRows<N>& counts, Band& band) {
                    return passes::CertainRowsPass<N>(plan_, counts, band.scratch);
                });
            case RulePass::Masks:
                if (workers_ > 1) return masks_then_draws<N>(tallies);
                return each_band<N>(tallies, [this](const passes::CountRows<N>& counts, Band& band) {
                    return passes::MaskPass<N>(plan_, counts, band.scratch, a_.random_state);
                });
            case RulePass::CellByCell:
                return each_band<N>(tallies, [this](const passes::CountRows<N>& counts, Band&) {
                    return passes::CellByCellPass<N>(plan_, counts, a_.random_state);
                });
            case RulePass::PerCell:
                return each_band<N>(tallies, [this](const passes::CountRows<N>& counts, Band& band) {
                    return passes::PerCellPass<N>(plan_, counts, band.scratch, {a_.random_seed, a_.generation});
                });
        }
    }

    // Every band runs the pass made by make_pass over its rows, from its counts to its rows of the
    // new generation in the grid.
    template <typename N, typename MakePass>
    void each_band(tallies::Tallies& tallies, const MakePass& make_pass) {
        std::vector<std::uint64_t> drawn(static_cast<std::size_t>(bands_), 0);
        ws_.workers.in_pieces(workers_, bands_, [&](std::int32_t worker, std::int32_t b) {
            Band& band = ws_.bands[static_cast<std::size_t>(worker)];
            const RowRange r = rows_of(b);
            const passes::CountRows<N> counts = count_rows<N>(band, tallies);
            auto pass = make_pass(counts, band);
            // Rows of the new generation start as copies of the old, and the pass writes the
            // cells that change; unless it writes every cell.
            if constexpr (!decltype(pass)::kWritesEveryCell) copy_rows(r);
            tallies::Tallies::Reader reader = tallies.reader(worker, r.first, r.last);
            std::uint64_t sum = 0;
            for (std::int32_t y = r.first; y < r.last; ++y) {
                reader.fill(y, band.count_buffer<N>().data());
                sum += pass.row(row(y));
            }
            drawn[static_cast<std::size_t>(b)] = sum;
            to_column_order(ws_.next.data(), width_, r.first, r.last, a_.cells);
        });
        // What the certain passes' cells drew, for the whole generation at once: a long skip of
        // the generator is a jump, far cheaper than making every number. Per cell, the sequence
        // is not used at all.
        std::uint64_t total = 0;
        for (const std::uint64_t d : drawn) total += d;
        switch (a_.random_mode) {
            case RandomMode::Sequential: a_.random_state.skip(total); break;
            case RandomMode::PerCell: break;
        }
    }

    // The C library's sequence with cells that draw, on several threads: which rules hold is found
    // in bands, then the numbers are drawn in visiting order on this thread alone.
    template <typename N>
    void masks_then_draws(tallies::Tallies& tallies) {
        const auto row_length = static_cast<std::size_t>(width_);
        ws_.masks.resize(row_length * static_cast<std::size_t>(height_));
        ws_.workers.in_pieces(workers_, bands_, [&](std::int32_t worker, std::int32_t b) {
            Band& band = ws_.bands[static_cast<std::size_t>(worker)];
            const RowRange r = rows_of(b);
            const passes::CountRows<N> counts = count_rows<N>(band, tallies);
            passes::MaskPass<N> pass(plan_, counts, band.scratch, a_.random_state);
            copy_rows(r);
            tallies::Tallies::Reader reader = tallies.reader(worker, r.first, r.last);
            for (std::int32_t y = r.first; y < r.last; ++y) {
                reader.fill(y, band.count_buffer<N>().data());
                pass.holding(row(y), ws_.masks.data() + static_cast<std::size_t>(y) * row_length);
            }
        });
        // The draws read only the masks and the tables by rule, not the counts.
        passes::MaskPass<N> pass(plan_, count_rows<N>(ws_.bands[0], tallies), ws_.bands[0].scratch, a_.random_state);
        for (std::int32_t y = 0; y < height_; ++y)
            pass.draw(row(y), ws_.masks.data() + static_cast<std::size_t>(y) * row_length);
        ws_.workers.in_pieces(workers_, bands_, [&](std::int32_t, std::int32_t b) {
            const RowRange r = rows_of(b);
            to_column_order(ws_.next.data(), width_, r.first, r.last, a_.cells);
        });
    }

    void copy_rows(const RowRange& r) {
        const auto row_length = static_cast<std::ptrdiff_t>(width_);
        std::copy(ws_.previous.begin() + r.first * row_length, ws_.previous.begin() + r.last * row_length,
                  ws_.next.begin() + r.first * row_length);
    }

    Automaton& a_;
    Workspace& ws_;
    bool& writing_;
    plan::StepPlan plan_;
    std::int32_t width_, height_;  // the visited part: used and stored
    std::int32_t workers_ = 1;  // threads
    std::int32_t bands_ = 1;    // of rows, taken by the threads in turn
};

}  // namespace

void Automaton::step() {
    bool writing = false;
    try {
        Generation(*this, workspace.parts(), writing).run();
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the cells go back to the generation's start, whole.
        if (writing)
            copy_cell_rows(previous_cells, cells, visited_columns(), 0, visited_rows());
        throw;
    }
    ++generation;
}

}  // namespace cellsim
