// The generation step. Neighbour counts come from running sums over the previous generation
// (count_rows.hpp), computed one grid row at a time for every distinct thing the rules count;
// then one sequential pass over the row tries the rules and draws the random numbers exactly
// where the rule-by-rule algorithm draws them.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "automaton/automaton.hpp"
#include "automaton/count_rows.hpp"
#include "automaton/exact_counter.hpp"
#include "automaton/random.hpp"
#include "automaton/step_plan.hpp"
#include "automaton/vector_clones.hpp"

namespace cellsim {

void Automaton::snapshot() {
    const std::int32_t columns = std::min(width, cells.columns());
    const std::int32_t rows = std::min(height, cells.rows());
    for (std::int32_t x = 0; x < columns; ++x)
        std::copy_n(cells.column(x), rows, previous_cells.column(x));
}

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

using i64 = std::int64_t;

// Buffers kept from one generation to the next, so that a step allocates nothing once warm.
struct Workspace {
    std::vector<Cell> previous;  // the previous generation's used part, row-major
    std::vector<std::vector<std::int16_t>> images;
    std::vector<rows::SumStorage> storage;  // one per count key
    std::vector<std::int32_t> counts;  // one row per count key
    std::vector<std::int16_t> narrow_counts;  // the same where every count fits 16 bits
    std::vector<std::uint32_t> masks, holds;  // per cell of a row: rules that hold
    std::vector<std::uint8_t> done;           // per cell of a row: a rule has fired
    std::vector<Cell> next;                   // the new generation, row-major
};

Workspace& workspace() {
    static thread_local Workspace w;
    return w;
}

// dst[j * dst_stride + i] = src[i * src_stride + j] for i < rows, j < cols: turns a grid
// stored column by column into one stored row by row, and back. 16 x 16 tiles in registers
// where the processor has SSE2 (every x86-64), scalar at the edges and elsewhere.
void transpose(const Cell* src, std::size_t src_stride, Cell* dst, std::size_t dst_stride,
               std::int32_t rows, std::int32_t cols) {
    constexpr std::int32_t kTile = 16;
    auto scalar = [&](std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1) {
        for (std::int32_t i = i0; i < i1; ++i)
            for (std::int32_t j = j0; j < j1; ++j)
                dst[static_cast<std::size_t>(j) * dst_stride + static_cast<std::size_t>(i)] =
                    src[static_cast<std::size_t>(i) * src_stride + static_cast<std::size_t>(j)];
    };
    const std::int32_t full_rows = rows - rows % kTile, full_cols = cols - cols % kTile;
#if defined(__SSE2__)
    for (std::int32_t i0 = 0; i0 < full_rows; i0 += kTile) {
        for (std::int32_t j0 = 0; j0 < full_cols; j0 += kTile) {
            // Four perfect shuffles of the 16 rows transpose the tile.
            __m128i x[kTile], y[kTile];
            for (std::int32_t i = 0; i < kTile; ++i)
                x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                    src + static_cast<std::size_t>(i0 + i) * src_stride + static_cast<std::size_t>(j0)));
            for (int round = 0; round < 4; ++round) {
                for (int i = 0; i < kTile / 2; ++i) {
                    y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + kTile / 2]);
                    y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + kTile / 2]);
                }
                std::copy(y, y + kTile, x);
            }
            for (std::int32_t j = 0; j < kTile; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(
                    dst + static_cast<std::size_t>(j0 + j) * dst_stride + static_cast<std::size_t>(i0)), x[j]);
        }
    }
#else
    scalar(0, full_rows, 0, full_cols);
#endif
    scalar(0, full_rows, full_cols, cols);
    scalar(full_rows, rows, 0, cols);
}

void copy_rows_major(const CellGrid& grid, std::int32_t width, std::int32_t height,
                     std::vector<Cell>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    transpose(grid.column(0), static_cast<std::size_t>(grid.rows()), out.data(),
              static_cast<std::size_t>(width), width, height);
}

// Largest |u| of a list's image (see count_rows.hpp).
i64 largest_value(const plan::TypeList& list) {
    i64 most = list.outside;
    for (auto [value, weight] : list.weights) most = std::max<i64>(most, std::abs(i64{weight} - list.outside));
    return most;
}

CELLSIM_VECTOR_CLONES void build_image(const plan::TypeList& list, const std::vector<Cell>& previous,
                 std::int32_t width, std::int32_t height, std::vector<std::int16_t>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto none = static_cast<std::int16_t>(-list.outside);
    std::array<std::int16_t, 256> table{};
    table.fill(none);
    for (auto [value, weight] : list.weights)
        table[static_cast<std::uint8_t>(value)] = static_cast<std::int16_t>(weight - list.outside);
    // A few listed types are compared for, whole rows at a time; many go through the table.
    const bool compare = list.weights.size() <= 4;
    // Row 0 and column 0 read as the outside cell: u is 0 there.
    std::fill(out.begin(), out.begin() + width, std::int16_t{0});
    for (std::int32_t y = 1; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const Cell* from = previous.data() + at;
        std::int16_t* to = out.data() + at;
        if (compare) {
            std::fill(to, to + width, none);
            for (auto [value, weight] : list.weights) {
                const auto type = static_cast<Cell>(value);
                const auto add = static_cast<std::int16_t>(weight);
                for (std::int32_t x = 0; x < width; ++x)
                    to[x] = static_cast<std::int16_t>(to[x] + (from[x] == type ? add : 0));
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x) to[x] = table[static_cast<std::uint8_t>(from[x])];
        }
        to[0] = 0;
    }
}

// One certain rule applied across a row, in a single loop without branches: cells of type v
// where the conditions hold and no earlier rule fired draw a number; if the rule fires they
// are done, and take its target if it writes one.
// Where a condition holds, for counts of type N: count - min <= span, taken unsigned (see
// PlannedCondition), or nowhere when no count of type N lies in the range.
template <typename N>
struct CountRange {
    using Unsigned = std::make_unsigned_t<N>;
    Unsigned min = 0, span = 0;
    bool empty = false;

    explicit CountRange(const plan::PlannedCondition& c) {
        const std::int32_t lo = std::max<std::int32_t>(c.min, std::numeric_limits<N>::min());
        const std::int32_t hi = std::min<std::int32_t>(c.max, std::numeric_limits<N>::max());
        empty = lo > hi;
        min = static_cast<Unsigned>(lo);
        span = static_cast<Unsigned>(static_cast<Unsigned>(hi) - min);
    }

    static bool within(N n, Unsigned min, Unsigned span) {
        return static_cast<Unsigned>(static_cast<Unsigned>(n) - min) <= span;
    }
};

template <typename N>
struct RowRule {
    struct Bounds {
        const N* n = nullptr;
        std::make_unsigned_t<N> min = 0, span = 0;
    };

    const Cell* row;
    std::int32_t width;
    Cell v;
    std::array<Bounds, 2> bounds;
    const std::uint32_t* holds;  // the conditions' verdicts, where there are more than two
    std::uint8_t* done;
    Cell* result;
    Cell target;

    template <bool kFires, bool kWrites>
    std::uint32_t run(int conditions) const {
        switch (conditions) {
            case 0: return loop<0, kFires, kWrites>();
            case 1: return loop<1, kFires, kWrites>();
            case 2: return loop<2, kFires, kWrites>();
            default: return loop<-1, kFires, kWrites>();
        }
    }

    template <int kConditions, bool kFires, bool kWrites>
    CELLSIM_VECTOR_CLONES std::uint32_t loop() const {
        const Cell* cells = row;
        const std::int32_t n = width;
        const Cell type = v, to = target;
        const Bounds b0 = bounds[0], b1 = bounds[1];
        const std::uint32_t* verdicts = holds;
        std::uint8_t* finished = done;
        Cell* out = result;
        std::uint32_t draws = 0;
        // Draws are summed a chunk at a time in bytes: widening every verdict to a 32-bit sum
        // costs more than the rule itself.
        constexpr std::int32_t kChunk = 224;  // at most 255 draws, a multiple of the vector width
        for (std::int32_t start = 0; start < n; start += kChunk) {
            const std::int32_t end = std::min(n, start + kChunk);
            std::uint8_t part = 0;
            for (std::int32_t x = start; x < end; ++x) {
                auto h = static_cast<std::uint8_t>((cells[x] == type) & (finished[x] == 0));
                if constexpr (kConditions >= 1)
                    h &= static_cast<std::uint8_t>(CountRange<N>::within(b0.n[x], b0.min, b0.span));
                if constexpr (kConditions >= 2)
                    h &= static_cast<std::uint8_t>(CountRange<N>::within(b1.n[x], b1.min, b1.span));
                if constexpr (kConditions < 0) h &= static_cast<std::uint8_t>(verdicts[x]);
                part = static_cast<std::uint8_t>(part + h);
                if constexpr (kWrites) out[x] = h ? to : out[x];
                if constexpr (kFires) finished[x] = static_cast<std::uint8_t>(finished[x] | h);
            }
            draws += part;
        }
        return draws;
    }
};

// A few certain rules of at most one condition each, all tried in one pass over a row: the
// cell, its counts and its result are read and written once, not once a rule.
template <typename N>
struct FusedRules {
    static constexpr int kMost = 4;
    using Unsigned = std::make_unsigned_t<N>;

    struct Rule {
        Cell type = 0;
        Cell target = 0;
        bool fires = false;   // chance 100 or more (else 0 or less: draws, never fires)
        bool writes = false;  // fires and names a type
        const N* n = nullptr;
        Unsigned min = 0, span = 0;  // see CountRange
    };

    std::array<Rule, kMost> rules{};
    int count = 0;

    // Applies the rules to a row; returns the numbers its cells draw.
    std::uint32_t run(const Cell* row, std::int32_t width, Cell* result) const {
        switch (count) {
            case 1: return loop<1>(row, width, result);
            case 2: return loop<2>(row, width, result);
            case 3: return loop<3>(row, width, result);
            default: return loop<4>(row, width, result);
        }
    }

    template <int kRules>
    CELLSIM_VECTOR_CLONES std::uint32_t loop(const Cell* row, std::int32_t width, Cell* result) const {
        // Locals throughout: the byte stores below may alias anything not held in a register.
        std::array<Cell, kRules> type{}, target{};
        std::array<std::uint8_t, kRules> fires{}, writes{};
        std::array<const N*, kRules> n{};
        std::array<Unsigned, kRules> min{}, span{};
        for (int i = 0; i < kRules; ++i) {
            type[i] = rules[i].type;
            target[i] = rules[i].target;
            fires[i] = rules[i].fires;
            writes[i] = rules[i].writes;
            n[i] = rules[i].n;
            min[i] = rules[i].min;
            span[i] = rules[i].span;
        }
        // Draws summed in bytes a chunk at a time: at most 255 in a chunk.
        constexpr std::int32_t kChunk = std::max(32, 255 / kRules / 32 * 32);
        std::uint32_t draws = 0;
        for (std::int32_t start = 0; start < width; start += kChunk) {
            const std::int32_t end = std::min(width, start + kChunk);
            std::uint8_t part = 0;
            for (std::int32_t x = start; x < end; ++x) {
                const Cell cell = row[x];
                Cell out = cell;
                std::uint8_t done = 0;
                for (int i = 0; i < kRules; ++i) {
                    // Integer arithmetic throughout: the vectoriser gives up on bools here.
                    const auto offset = static_cast<Unsigned>(static_cast<Unsigned>(n[i][x]) - min[i]);
                    const auto h = static_cast<std::uint8_t>(
                        static_cast<std::uint8_t>(cell == type[i]) & static_cast<std::uint8_t>(offset <= span[i]) &
                        static_cast<std::uint8_t>(done ^ 1));
                    part = static_cast<std::uint8_t>(part + h);
                    const auto change = static_cast<Cell>(-static_cast<int>(h & writes[i]));
                    out = static_cast<Cell>(out ^ ((out ^ target[i]) & change));
                    done = static_cast<std::uint8_t>(done | (h & fires[i]));
                }
                result[x] = out;
            }
            draws += part;
        }
        return draws;
    }
};

// The count row of one key: by running sums where the used part lies in the allocation and the
// sums fit, else by the exact counter cell by cell (slower, but bounded whatever the radius).
class KeyRows {
public:
    KeyRows(const Automaton& a, const plan::TypeList& list, const plan::CountKey& key,
            const rows::ListImage* image, rows::SumStorage& storage)
        : key_(key) {
        if (!image) {
            exact_ = std::make_unique<ExactCounter>(a, list.types, true);
            return;
        }
        const i64 largest = largest_value(list);
        sums_ = rows::make_shape_sums(*image, key.pattern, key.radius, static_cast<std::int32_t>(largest),
                                      storage);
        const i64 cells = i64{image->width} * image->height;
        const i64 positions = rows::shape_positions(key.pattern, key.radius);
        const i64 outside_part = i64{list.outside} * positions;
        // The sums lie within +-cells * largest_value(list) < 2^31 (checked by the caller).
        if (outside_part - cells * list.outside > INT32_MAX) {
            saturated_ = true;
            return;
        }
        outside_part_ = outside_part;
        // A position counts at most the most any value (or the outside cell) is listed.
        i64 most = list.outside;
        for (auto [value, weight] : list.weights) most = std::max<i64>(most, weight);
        narrow_ = rows::narrow_sums(key.pattern, key.radius, largest) && positions * most <= INT16_MAX;
    }

    // Every count fits 16 bits: the row can be filled narrow.
    bool narrow() const { return narrow_; }

    void fill(std::int32_t y, std::int32_t width, std::int16_t* out) {
        sums_->fill(y, out);
        if (outside_part_ == 0) return;
        const auto outside = static_cast<std::int16_t>(outside_part_);
        for (std::int32_t x = 0; x < width; ++x) out[x] = static_cast<std::int16_t>(out[x] + outside);
    }

    void fill(std::int32_t y, std::int32_t width, std::int32_t* out) {
        if (exact_) {
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = exact_->count(x, y, key_.pattern, key_.radius);
            return;
        }
        if (saturated_) {
            std::fill(out, out + width, INT32_MAX);
            return;
        }
        sums_->fill(y, out);
        if (outside_part_ == 0) return;
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<std::int32_t>(std::min<i64>(outside_part_ + out[x], INT32_MAX));
    }

private:
    plan::CountKey key_;
    std::unique_ptr<ExactCounter> exact_;
    std::unique_ptr<rows::ShapeSums> sums_;
    i64 outside_part_ = 0;  // outside * positions: what positions beyond the grid would count
    bool saturated_ = false;
    bool narrow_ = false;
};

class Generation {
public:
    Generation(Automaton& a, Workspace& ws)
        : a_(a), ws_(ws), plan_(plan::StepPlan::of(a)),
          width_(std::min(a.width, a.cells.columns())),
          height_(std::min(a.height, a.cells.rows())) {}

    void run() {
        if (width_ <= 0 || height_ <= 0 || plan_.rules.empty()) return;
        copy_rows_major(a_.previous_cells, width_, height_, ws_.previous);
        prepare_keys();
        const std::size_t row_length = static_cast<std::size_t>(width_);
        ws_.masks.resize(row_length);
        ws_.holds.resize(row_length);
        ws_.done.resize(row_length);
        const bool certain = std::all_of(plan_.rules.begin(), plan_.rules.end(), [](const plan::PlannedRule& r) {
            return r.chance <= 0 || r.chance >= 100;
        });
        for (const plan::PlannedRule& r : plan_.rules) {
            chances_.push_back(r.chance);
            targets_.push_back(r.target);
            writes_.push_back(r.writes);
            // Below this a number changes the cell: a rule that writes nothing never does.
            write_chances_.push_back(r.writes ? r.chance : 0);
        }
        // Types from 128 on cannot be held by a cell; a cell holding no type has no rules (its
        // mask is 0, and the entry is never used).
        first_rules_.assign(256, 0);
        for (std::size_t v = 0; v < std::min<std::size_t>(plan_.types.size(), 128); ++v) {
            most_rules_ = std::max(most_rules_, plan_.types[v].rule_count);
            first_rules_[v] = plan_.types[v].first_rule;
        }
        const bool masks_fit = most_rules_ <= 31;
        // Counts that all fit 16 bits are kept so: the row loops then read half as much.
        if (std::all_of(keys_.begin(), keys_.end(), [](const KeyRows& k) { return k.narrow(); }))
            visit_rows<std::int16_t>(certain, masks_fit);
        else
            visit_rows<std::int32_t>(certain, masks_fit);
        // What the certain rules' cells drew, for the whole generation at once: a long skip
        // of the generator is a jump, far cheaper than making every number.
        skip_random(certain_draws_);
        if (certain || masks_fit)
            transpose(ws_.next.data(), static_cast<std::size_t>(width_), a_.cells.column(0),
                      static_cast<std::size_t>(a_.cells.rows()), height_, width_);
    }

private:
    template <typename N>
    void visit_rows(bool certain, bool masks_fit) {
        const std::size_t row_length = static_cast<std::size_t>(width_);
        std::vector<N>& counts = count_rows<N>();
        // One row more than there are keys: rules without conditions point there (fuse_certain_rules).
        counts.resize((keys_.size() + 1) * row_length);
        const std::optional<FusedRules<N>> fused = certain ? fuse_certain_rules<N>() : std::nullopt;
        // Rows of the new generation start as copies of the old and cells that change are
        // written, except in the fused pass, which writes every cell.
        if (fused) ws_.next.resize(ws_.previous.size());
        else if (certain || masks_fit) ws_.next.assign(ws_.previous.begin(), ws_.previous.end());
        for (std::int32_t y = 0; y < height_; ++y) {
            for (std::size_t k = 0; k < keys_.size(); ++k)
                keys_[k].fill(y, width_, counts.data() + k * row_length);
            if (certain) apply_certain_rules<N>(y, fused ? &*fused : nullptr);
            else if (masks_fit) apply_rules<N>(y);
            else apply_rules_one_by_one<N>(y);
        }
    }

    template <typename N>
    std::vector<N>& count_rows() {
        if constexpr (sizeof(N) == 2) return ws_.narrow_counts;
        else return ws_.counts;
    }

    void prepare_keys() {
        // Running sums need the whole used part in the allocation (the rest reads 0, which
        // the images cannot show) and sums that fit 32 bits.
        const bool stored = a_.width <= a_.cells.columns() && a_.height <= a_.cells.rows();
        const i64 cells = i64{width_} * height_;
        ws_.images.resize(plan_.lists.size());
        images_.assign(plan_.lists.size(), rows::ListImage{});
        std::vector<bool> fast(plan_.lists.size(), false);
        for (const plan::CountKey& key : plan_.keys) {
            const auto l = static_cast<std::size_t>(key.list);
            const i64 most = largest_value(plan_.lists[l]);
            fast[l] = stored && most <= INT16_MAX && cells * most < INT32_MAX;
        }
        for (std::size_t l = 0; l < plan_.lists.size(); ++l) {
            if (!fast[l]) continue;
            build_image(plan_.lists[l], ws_.previous, width_, height_, ws_.images[l]);
            images_[l] = rows::ListImage{ws_.images[l].data(), width_, height_};
        }
        keys_.reserve(plan_.keys.size());
        if (ws_.storage.size() < plan_.keys.size()) ws_.storage.resize(plan_.keys.size());
        for (std::size_t k = 0; k < plan_.keys.size(); ++k) {
            const plan::CountKey& key = plan_.keys[k];
            const auto l = static_cast<std::size_t>(key.list);
            keys_.emplace_back(a_, plan_.lists[l], key, fast[l] ? &images_[l] : nullptr, ws_.storage[k]);
        }
    }

    template <typename N>
    const N* count_row(std::int32_t key) {
        return count_rows<N>().data() + static_cast<std::size_t>(key) * static_cast<std::size_t>(width_);
    }

    // holds[x]: the cell holds type v and all the rule's conditions hold there.
    template <typename N>
    CELLSIM_VECTOR_CLONES void rule_holds(const plan::PlannedRule& rule, std::int32_t v, const Cell* row,
                                          std::uint32_t* holds) {
        using Unsigned = std::make_unsigned_t<N>;
        const std::int32_t width = width_;  // locals throughout: the stores may not alias them
        for (std::int32_t x = 0; x < width; ++x) holds[x] = row[x] == v;
        for (std::uint32_t k = 0; k < rule.condition_count; ++k) {
            const CountRange<N> range(plan_.conditions[rule.first_condition + k]);
            if (range.empty) {
                std::fill(holds, holds + width, 0u);
                return;
            }
            const N* n = count_row<N>(plan_.conditions[rule.first_condition + k].key);
            const Unsigned min = range.min, span = range.span;
            for (std::int32_t x = 0; x < width; ++x)
                holds[x] &= static_cast<std::uint32_t>(CountRange<N>::within(n[x], min, span));
        }
    }

    // Bit i of masks[x]: rule i of the cell's own type holds at x. Rule by rule over the whole
    // row, in loops without branches.
    template <typename N>
    CELLSIM_VECTOR_CLONES void find_holding_rules(const Cell* row) {
        std::uint32_t* masks = ws_.masks.data();
        std::uint32_t* holds = ws_.holds.data();
        const std::int32_t width = width_;
        std::fill(masks, masks + width, 0u);
        for (std::size_t v = 0; v < plan_.types.size(); ++v) {
            const plan::PlannedType& type = plan_.types[v];
            for (std::uint32_t i = 0; i < type.rule_count; ++i) {
                rule_holds<N>(plan_.rules[type.first_rule + i], static_cast<std::int32_t>(v), row, holds);
                for (std::int32_t x = 0; x < width; ++x) masks[x] |= holds[x] << i;
            }
        }
    }

    // When every chance is 100 or more (fires) or 0 or less (never fires), the numbers drawn
    // decide nothing: the row's outcome is computed rule by rule over whole rows, and the
    // generator is only moved on (at the end of the generation) by as many numbers as the
    // cells would have drawn.
    template <typename N>
    void apply_certain_rules(std::int32_t y, const FusedRules<N>* fused) {
        const Cell* row = ws_.previous.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        const std::int32_t width = width_;
        Cell* result = ws_.next.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (fused) {
            certain_draws_ += fused->run(row, width, result);
            return;
        }
        std::uint8_t* done = ws_.done.data();
        std::fill(done, done + width, std::uint8_t{0});
        std::uint64_t draws = 0;
        // Types from 128 on cannot be held by a cell.
        const std::size_t types = std::min<std::size_t>(plan_.types.size(), 128);
        for (std::size_t v = 0; v < types; ++v) {
            const plan::PlannedType& type = plan_.types[v];
            for (std::uint32_t i = 0; i < type.rule_count; ++i) {
                const plan::PlannedRule& rule = plan_.rules[type.first_rule + i];
                draws += certain_rule<N>(rule, static_cast<Cell>(v), row, done, result);
            }
        }
        certain_draws_ += draws;
    }

    // The certain rules as one pass, when there are few enough and none has more than one
    // condition; rules that cannot hold this generation are left out. Made once a generation:
    // the count rows stay where they are.
    template <typename N>
    std::optional<FusedRules<N>> fuse_certain_rules() {
        FusedRules<N> fused;
        const std::size_t types = std::min<std::size_t>(plan_.types.size(), 128);
        for (std::size_t v = 0; v < types; ++v) {
            const plan::PlannedType& type = plan_.types[v];
            for (std::uint32_t i = 0; i < type.rule_count; ++i) {
                const plan::PlannedRule& rule = plan_.rules[type.first_rule + i];
                if (rule.condition_count > 1) return std::nullopt;
                typename FusedRules<N>::Rule r;
                r.type = static_cast<Cell>(v);
                r.target = rule.target;
                r.fires = rule.chance > 0;
                r.writes = r.fires && rule.writes;
                if (rule.condition_count == 0) {
                    // Holds whatever that row says: every count lies in the whole range.
                    r.n = count_row<N>(static_cast<std::int32_t>(keys_.size()));
                    r.span = std::numeric_limits<typename FusedRules<N>::Unsigned>::max();
                } else {
                    const plan::PlannedCondition& c = plan_.conditions[rule.first_condition];
                    const CountRange<N> range(c);
                    if (range.empty) continue;  // holds nowhere: no cell draws
                    r.n = count_row<N>(c.key);
                    r.min = range.min;
                    r.span = range.span;
                }
                if (fused.count == FusedRules<N>::kMost) return std::nullopt;
                fused.rules[static_cast<std::size_t>(fused.count++)] = r;
            }
        }
        if (fused.count == 0) return std::nullopt;
        return fused;
    }

    // One rule of type v over a row; returns the numbers its cells draw.
    template <typename N>
    std::uint32_t certain_rule(const plan::PlannedRule& rule, Cell v, const Cell* row,
                               std::uint8_t* done, Cell* result) {
        RowRule<N> r{row, width_, v, {}, nullptr, done, result, rule.target};
        if (rule.condition_count <= 2) {
            for (std::uint32_t k = 0; k < rule.condition_count; ++k) {
                const plan::PlannedCondition& c = plan_.conditions[rule.first_condition + k];
                const CountRange<N> range(c);
                if (range.empty) return 0;  // holds nowhere: no cell draws
                r.bounds[k] = {count_row<N>(c.key), range.min, range.span};
            }
        } else {
            rule_holds<N>(rule, v, row, ws_.holds.data());
            r.holds = ws_.holds.data();
        }
        const int conditions = rule.condition_count <= 2 ? static_cast<int>(rule.condition_count) : -1;
        const bool fires = rule.chance > 0;
        if (fires && rule.writes) return r.template run<true, true>(conditions);
        if (fires) return r.template run<true, false>(conditions);
        return r.template run<false, false>(conditions);
    }

    // Cells of the row in order: a draw for each holding rule, in order, up to the one that fires.
    template <typename N>
    void apply_rules(std::int32_t y) {
        const Cell* row = ws_.previous.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        find_holding_rules<N>(row);
        const std::uint32_t* masks = ws_.masks.data();
        const std::int32_t width = width_;
        Cell* result = ws_.next.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::int32_t* chances = chances_.data();
        const Cell* targets = targets_.data();
        const std::uint8_t* writes = writes_.data();
        const std::uint32_t* first_rules = first_rules_.data();
        const std::int32_t* write_chances = write_chances_.data();
        // The numbers are read from the generator's own buffer; a cell draws at most most_rules_.
        const std::size_t most = most_rules_;
        const std::uint32_t* numbers = random_window(kRandomWindow);
        std::size_t used = 0;
        // The cells with a rule that holds, 64 at a time as the bits of a word.
        for (std::int32_t start = 0; start < width; start += 64) {
            for (std::uint64_t cells = holding_cells(masks + start, std::min(64, width - start)); cells != 0;
                 cells &= cells - 1) {
                if (used + most > kRandomWindow) {
                    random_advance(used);
                    numbers = random_window(kRandomWindow);
                    used = 0;
                }
                const std::int32_t x = start + std::countr_zero(cells);
                const std::uint32_t first = first_rules[static_cast<std::uint8_t>(row[x])];
                const std::uint32_t m = masks[x];
                if ((m & (m - 1)) == 0) {
                    // One rule holds (the common case): one number whatever it says, so the next
                    // cell's number is known before this one's is looked at, and the outcome is
                    // chosen without a branch that the chance would make unpredictable.
                    const std::uint32_t rule = first + static_cast<std::uint32_t>(std::countr_zero(m));
                    const auto number = static_cast<std::int32_t>((numbers[used++] >> 1) % 100);
                    const auto change = static_cast<Cell>(-static_cast<int>(number < write_chances[rule]));
                    result[x] = static_cast<Cell>(result[x] ^ ((result[x] ^ targets[rule]) & change));
                    continue;
                }
                for (std::uint32_t left = m; left != 0; left &= left - 1) {
                    const std::uint32_t rule = first + static_cast<std::uint32_t>(std::countr_zero(left));
                    if (static_cast<std::int32_t>((numbers[used++] >> 1) % 100) >= chances[rule]) continue;
                    if (writes[rule]) result[x] = targets[rule];
                    break;
                }
            }
        }
        random_advance(used);
    }

    // Bit i set where masks[i] is not 0, for n <= 64 masks.
    static std::uint64_t holding_cells(const std::uint32_t* masks, std::int32_t n) {
        std::uint64_t bits = 0;
        std::int32_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + i));
            const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(m, _mm_setzero_si128())));
            bits |= static_cast<std::uint64_t>(~zero & 0xF) << i;
        }
#endif
        for (; i < n; ++i) bits |= static_cast<std::uint64_t>(masks[i] != 0) << i;
        return bits;
    }

    // The same, rule by rule at each cell, for types with more rules than a mask holds.
    template <typename N>
    void apply_rules_one_by_one(std::int32_t y) {
        const Cell* row = ws_.previous.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        const auto type_count = static_cast<std::int32_t>(plan_.types.size());
        for (std::int32_t x = 0; x < width_; ++x) {
            const std::int32_t v = row[x];
            if (v < 0 || v >= type_count) continue;  // holds no type index
            const plan::PlannedType& type = plan_.types[static_cast<std::size_t>(v)];
            for (std::uint32_t r = 0; r < type.rule_count; ++r) {
                const plan::PlannedRule& rule = plan_.rules[type.first_rule + r];
                if (!conditions_hold<N>(rule, x)) continue;
                if (next_random() % 100 >= rule.chance) continue;
                if (rule.writes) a_.cells.column(x)[y] = rule.target;
                break;
            }
        }
    }

    template <typename N>
    bool conditions_hold(const plan::PlannedRule& rule, std::int32_t x) {
        for (std::uint32_t i = 0; i < rule.condition_count; ++i) {
            const plan::PlannedCondition& c = plan_.conditions[rule.first_condition + i];
            const std::int32_t n = count_row<N>(c.key)[x];
            if (n < c.min || n > c.max) return false;
        }
        return true;
    }

    Automaton& a_;
    Workspace& ws_;
    plan::StepPlan plan_;
    std::int32_t width_, height_;  // the visited part: used and stored
    std::vector<rows::ListImage> images_;
    std::vector<KeyRows> keys_;
    std::vector<std::int32_t> chances_;  // by rule, read in the draw loop
    std::vector<Cell> targets_;
    std::vector<std::uint8_t> writes_;
    std::vector<std::int32_t> write_chances_;
    std::uint32_t most_rules_ = 0;  // rules of the type that has most
    std::vector<std::uint32_t> first_rules_;  // by cell value read as unsigned: the type's first rule
    std::uint64_t certain_draws_ = 0;  // numbers drawn so far by certain rules, not yet skipped
};

}  // namespace

void Automaton::step() {
    snapshot();
    Generation(*this, workspace()).run();
}

}  // namespace cellsim
