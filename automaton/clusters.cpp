#include "automaton/clusters.hpp"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellsim {

namespace {

enum Edge : std::uint8_t { Top = 1, Bottom = 2, Left = 4, Right = 8 };

// Path halving: every find shortens the path it walked, which keeps the pass linear in practice.
std::int32_t find_root(std::int32_t* parent, std::int32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The runs joined into clusters, each cluster's size kept at its root as the joins come, so that
// no pass over the runs follows. The root with the lower index stays the root.
struct Forest {
    std::int32_t* parent;
    std::int64_t* size;  // at a root: its cluster's cells so far; 0 elsewhere
    std::int64_t joins = 0;
    std::int64_t largest = 0;  // of the clusters of more than one run
    std::int32_t last = -1;    // the run of the strip being labelled that touched last
    std::int32_t last_root = -1;  // the root of its cluster, kept as the joins go

    // Run b of the strip being labelled touches run a of the strip before. The contacts of a
    // run come together, so the root of its cluster is known without a search; its first makes
    // it part of a's cluster, a root with a lower index. No branch in the join: which root is
    // lower, and whether the two were apart, is as likely as not.
    void touch(std::int32_t a, std::int32_t b) {
        // A run of the strip before mostly points at its root or one step short of it.
        std::int32_t root_a = parent[a];
        if (parent[root_a] != root_a) {
            root_a = find_root(parent, parent[root_a]);
            parent[a] = root_a;
        }
        const std::int32_t root_b = b != last ? b : last_root;
        // With masks: the compiler turns min and max into branches here.
        const std::int32_t below = root_a - root_b;
        const std::int32_t less = below & (below >> 31);  // root_a - root_b where root_a is lower, else 0
        const std::int32_t low = root_b + less;
        const std::int32_t high = root_a - less;
        parent[high] = low;
        // The size moves to the lower root; read before the higher is cleared, so that a join
        // of a cluster with itself leaves it as it was.
        const std::int64_t moved = size[high];
        size[high] = 0;
        size[low] += moved;
        joins += below != 0;
        largest = std::max(largest, size[low]);
        last = b;
        last_root = low;
    }
};

// Bit b set where cells[b] is the type, for the first `count` (at most 64) cells. Sixteen cells a
// compare where the processor has it: a branch per cell costs far more on a random soup.
std::uint64_t bits_of(const Cell* cells, std::int32_t count, Cell type) {
    std::uint64_t word = 0;
    std::int32_t b = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(type);
    for (; b + 16 <= count; b += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + b));
        word |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))} << b;
    }
#endif
    for (; b < count; ++b) word |= std::uint64_t{cells[b] == type} << b;
    return word;
}

}  // namespace

// Finding a run from a row counts bits; the baseline x86-64 lacks the instruction for it, and the
// library call that stands in costs more than the rest of the lookup, so the labelling is built
// twice and the loader picks the one the processor runs.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__POPCNT__)
#define CELLSIM_COUNTS_BITS __attribute__((target_clones("popcnt", "default")))
#else
#define CELLSIM_COUNTS_BITS
#endif
// Built into each version of the labelling, with its way of counting bits.
#if defined(__GNUC__)
#define CELLSIM_INLINE [[gnu::always_inline]] inline
#else
#define CELLSIM_INLINE inline
#endif

namespace {

// A strip's runs as the labelling keeps them, words_ words each.
struct StripRuns {
    const std::uint64_t* starts;  // bit y set where a run begins
    const std::int32_t* base;     // per word: the last run begun above the word
    const std::uint64_t* links;   // bit y set where rows y and y + 1 lie in one run
};

// Calls touch(a, b) for every run a of the strip left of a side and run b of the strip right of
// it whose cells touch across it, in order of b; left_cells and right_cells are the columns
// either side. A pair may come twice.
template <bool corners, typename Touch>
CELLSIM_INLINE void for_touching(const std::uint64_t* left_cells, const std::uint64_t* right_cells, StripRuns left,
                                 StripRuns right, std::int32_t words, Touch&& touch) {
    const std::uint64_t* a = left_cells;
    const std::uint64_t* b = right_cells;
    std::uint64_t overlap_above = 0;  // the row above the word
    std::uint64_t same_above = 0;     // the carry into the word: its first row's runs are joined above
    std::uint64_t diagonal_above = 0;  // likewise: a cell of left there touches one of right below only by a corner
    for (std::int32_t k = 0; k < words; ++k) {
        // Cells side by side join their runs where the columns overlap: once for each stretch
        // of overlap, taken at its first row, since one stretch lies in one run each side.
        const std::uint64_t overlap = a[k] & b[k];
        std::uint64_t overlaps = overlap & ~((overlap << 1) | overlap_above);
        overlap_above = overlap >> 63;
        // Rows whose runs either side are joined at the row itself (by corners, where the run of
        // left holding the row holds the cell reached).
        std::uint64_t joined = overlap;
        std::uint64_t down = 0;  // a cell of left above a cell of right at the row, by a corner only
        std::uint64_t up = 0;    // a cell of left below a cell of right at the row, likewise
        std::uint64_t down_level = 0;  // rows where left's run above is the row's own
        std::uint64_t left_begins_below = 0;
        if constexpr (corners) {
            // With corners also where a cell touches one at the next row across the side,
            // and neither row overlaps (else the overlap joins the same runs). Both are taken at
            // the row of the cell of right, so that its run's contacts come together; a run of
            // right may have both at one row.
            const std::uint64_t a_next = (a[k] >> 1) | (k + 1 < words ? a[k + 1] << 63 : 0);  // the row below
            const std::uint64_t b_next = (b[k] >> 1) | (k + 1 < words ? b[k + 1] << 63 : 0);
            const std::uint64_t apart = ~overlap & ~(a_next & b_next);
            const std::uint64_t diagonal = a[k] & b_next & apart;
            down = (diagonal << 1) | diagonal_above;
            diagonal_above = diagonal >> 63;
            up = b[k] & a_next & apart;
            left_begins_below = (left.starts[k] >> 1) | (k + 1 < words ? left.starts[k + 1] << 63 : 0);
            down_level = (left.links[k] << 1) | (k > 0 ? left.links[k - 1] >> 63 : 0);
            joined |= (down & down_level) | (up & left.links[k]);
        }
        // A contact whose runs either side are those of a row above joined already (the rows
        // between lie in one run on both sides) joins nothing new. The rows so reached are the
        // carries of an addition: a joined row linked below on both sides starts a carry, a row
        // linked on both sides passes it on.
        const std::uint64_t linked = left.links[k] & right.links[k];
        const std::uint64_t starting = linked & joined;
        const std::uint64_t partial = linked + starting;
        const std::uint64_t sum = partial + same_above;
        const std::uint64_t same = sum ^ linked ^ starting;
        same_above = (partial < linked) | (sum < partial);
        overlaps &= ~same;
        if constexpr (corners) {
            down &= ~(same & down_level);
            up &= ~(same & left.links[k]);
        }
        // Read once: the joins write run numbers, which the compiler must assume these may be.
        const std::uint64_t starts_a = left.starts[k];
        const std::uint64_t starts_b = right.starts[k];
        const std::int32_t base_a = left.base[k];
        const std::int32_t base_b = right.base[k];
        for (std::uint64_t m = overlaps | down | up; m != 0; m &= m - 1) {
            const std::uint64_t through = m ^ (m - 1);  // the rows up to the lowest set one
            // The run holding the row: the runs begun above the word, and in it up to the row.
            // Left of a cell reached by a corner from above, that is the run of the cell above.
            const std::int32_t run_a = base_a + std::popcount(starts_a & through);
            const std::int32_t run_b = base_b + std::popcount(starts_b & through);
            if constexpr (corners) {
                const std::uint64_t row = m & ~(m - 1);
                if ((down & up & row) != 0) touch(run_a, run_b);  // seldom: both
                // From below: the run holding the next row, the next run where one begins there.
                touch(run_a + ((up & left_begins_below & row) != 0 ? 1 : 0), run_b);
            } else {
                touch(run_a, run_b);
            }
        }
    }
}

}  // namespace

// The clusters of the plain pass joined across the seams. Each keeps how many turns it lies from
// its parent's copy of the used part; a seam edge between two cells of one cluster that disagrees
// with their turns closes a loop around the torus, which is what spanning means there.
class ClusterCounter::SeamJoiner {
public:
    SeamJoiner(ClusterCounter& counter, std::size_t clusters)
        : parent_(counter.seam_parent_), turns_(counter.seam_turns_), winds_(counter.seam_winds_) {
        parent_.resize(clusters);
        for (std::size_t i = 0; i < clusters; ++i) parent_[i] = static_cast<std::int32_t>(i);
        turns_.assign(clusters, Turns{});
        winds_.assign(clusters, 0);
    }

    // The cluster of b lies `step` turns from that of a across this edge.
    void join(std::int32_t a, std::int32_t b, Turns step) {
        const auto [root_a, turns_a] = find(a);
        const auto [root_b, turns_b] = find(b);
        if (root_a == root_b) {
            const Turns loop = turns_a + step - turns_b;
            if (loop.x != 0) winds_[static_cast<std::size_t>(root_a)] |= Left;
            if (loop.y != 0) winds_[static_cast<std::size_t>(root_a)] |= Top;
            return;
        }
        parent_[static_cast<std::size_t>(root_b)] = root_a;
        turns_[static_cast<std::size_t>(root_b)] = turns_a + step - turns_b;
        winds_[static_cast<std::size_t>(root_a)] |= winds_[static_cast<std::size_t>(root_b)];
    }

    std::pair<std::int32_t, Turns> find(std::int32_t i) {
        Turns total;
        std::int32_t root = i;
        while (parent_[static_cast<std::size_t>(root)] != root) {
            total = total + turns_[static_cast<std::size_t>(root)];
            root = parent_[static_cast<std::size_t>(root)];
        }
        Turns rest = total;
        for (std::int32_t j = i; parent_[static_cast<std::size_t>(j)] != j;) {
            const std::int32_t next = parent_[static_cast<std::size_t>(j)];
            const Turns own = turns_[static_cast<std::size_t>(j)];
            parent_[static_cast<std::size_t>(j)] = root;
            turns_[static_cast<std::size_t>(j)] = rest;
            rest = rest - own;
            j = next;
        }
        return {root, total};
    }

    std::uint8_t winds(std::int32_t root) const { return winds_[static_cast<std::size_t>(root)]; }

private:
    std::vector<std::int32_t>& parent_;
    std::vector<Turns>& turns_;
    std::vector<std::uint8_t>& winds_;  // Left: around x; Top: around y
};

CELLSIM_COUNTS_BITS void ClusterCounter::label_strips(const CellGrid& cells, std::int32_t w, std::int32_t h, Cell type, bool corners) {
    // The cells of the type as runs down each strip (the grid lies column by column), joined to
    // the runs they touch in the strip before: far fewer unions than one per cell. A column is
    // a few words of bits, so its runs and their contacts come a word at a time.
    const std::int32_t strips = (w + 1) / 2;
    words_ = (static_cast<std::size_t>(h) + 63) / 64;
    const std::size_t strip_words = static_cast<std::size_t>(strips) * words_;
    bits_.resize(static_cast<std::size_t>(w) * words_);
    links_.resize(strip_words);
    starts_.resize(strip_words);
    base_.resize(strip_words);
    first_run_.resize(static_cast<std::size_t>(strips) + 1);
    Forest forest{parent_.data(), size_.data()};
    std::int32_t* parent = forest.parent;
    std::int64_t* size = forest.size;
    // Grown a strip ahead, never shrunk, so that sampling every generation soon stops
    // allocating and a run is written without a check. (Without corners a pair of columns may
    // have a run in every row, so sizing for the most there can be would cost 8 bytes a cell.)
    const auto make_room = [&](std::int32_t runs) {
        const std::size_t needed = static_cast<std::size_t>(runs);
        if (needed <= parent_.size()) return;
        const std::size_t room = std::max(needed, 2 * parent_.size());
        parent_.resize(room);
        size_.resize(room);
        edge_index_.resize(room, -1);
        parent = forest.parent = parent_.data();
        size = forest.size = size_.data();
    };
    std::int64_t largest_run = 0;
    const auto last_word = static_cast<std::int32_t>(words_) - 1;
    const auto column_bits = [&](std::int32_t x) { return bits_.data() + static_cast<std::size_t>(x) * words_; };
    std::int32_t runs = 0;
    for (std::int32_t s = 0; s < strips; ++s) {
        const std::int32_t x = 2 * s;
        const bool pair = x + 1 < w;  // the last strip of an odd width has one column
        const std::size_t at = static_cast<std::size_t>(s) * words_;
        std::uint64_t* links = links_.data() + at;
        std::uint64_t* starts = starts_.data() + at;
        std::int32_t* base = base_.data() + at;
        std::uint64_t* own = column_bits(x);
        std::uint64_t* other = pair ? column_bits(x + 1) : nullptr;
        const std::int32_t first = runs;
        first_run_[static_cast<std::size_t>(s)] = first;
        for (std::int32_t k = 0; k <= last_word; ++k) {
            const std::int32_t count = std::min(64, h - 64 * k);
            own[k] = bits_of(cells.column(x) + 64 * k, count, type);
            if (pair) other[k] = bits_of(cells.column(x + 1) + 64 * k, count, type);
        }
        // A row and the next lie in one run where a column holds both; with corners, where
        // each holds a cell at all.
        std::uint64_t link_above = 0;  // the row above the word links to the first
        for (std::int32_t k = 0; k <= last_word; ++k) {
            const std::uint64_t o = own[k];
            const std::uint64_t o_next = (o >> 1) | (k < last_word ? own[k + 1] << 63 : 0);  // the row below
            std::uint64_t held = o;
            std::uint64_t link = o & o_next;
            if (pair) {
                const std::uint64_t t = other[k];
                const std::uint64_t t_next = (t >> 1) | (k < last_word ? other[k + 1] << 63 : 0);
                held |= t;
                link = corners ? held & (o_next | t_next) : link | (t & t_next);
            }
            links[k] = link;
            starts[k] = held & ~((link << 1) | link_above);
            link_above = link >> 63;
            base[k] = runs - 1;
            runs += std::popcount(starts[k]);
        }
        make_room(runs);
        // A run's rows: the links from its beginning on, counted at once up to the end of the
        // word; seldom does it go on into the next. Its cells: its rows, and where both columns
        // of a pair hold one, one more.
        std::int32_t r = first;
        for (std::int32_t k = 0; k <= last_word; ++k) {
            for (std::uint64_t m = starts[k]; m != 0; m &= m - 1) {
                const std::int32_t y = std::countr_zero(m);
                const std::int32_t linked = std::countr_one(links[k] >> y);
                const std::int32_t rows = linked < 64 - y ? linked + 1 : 64 - y;
                std::int64_t cells_in = rows + (pair ? std::popcount((own[k] & other[k]) >> y << (64 - rows)) : 0);
                if (linked == 64 - y) {
                    for (std::int32_t next = k + 1; next <= last_word; ++next) {
                        const std::int32_t more = std::countr_one(links[next]);
                        const std::uint64_t mask = more < 63 ? (std::uint64_t{2} << more) - 1 : ~std::uint64_t{0};
                        cells_in += std::min(more + 1, 64) + (pair ? std::popcount(own[next] & other[next] & mask) : 0);
                        if (more < 64) break;
                    }
                }
                parent[r] = r;
                size[r++] = cells_in;
                largest_run = std::max(largest_run, cells_in);
            }
        }
        if (s == 0) continue;
        const auto touch = [&forest](std::int32_t a, std::int32_t b) { forest.touch(a, b); };
        const std::size_t before = at - words_;
        const StripRuns left{starts_.data() + before, base_.data() + before, links_.data() + before};
        const StripRuns right{starts, base, links};
        const auto words = static_cast<std::int32_t>(words_);
        if (corners) for_touching<true>(column_bits(x - 1), own, left, right, words, touch);
        else for_touching<false>(column_bits(x - 1), own, left, right, words, touch);
    }
    first_run_[static_cast<std::size_t>(strips)] = runs;
    runs_ = runs;
    clusters_ = runs - forest.joins;
    largest_ = std::max(largest_run, forest.largest);
}

ClusterStats ClusterCounter::count(const CellGrid& cells, std::int32_t width, std::int32_t height,
                                   Cell type, Connectivity connectivity, Boundary boundary) {
    const std::int32_t w = std::clamp(width, 0, cells.columns());
    const std::int32_t h = std::clamp(height, 0, cells.rows());
    if (w == 0 || h == 0) return {};
    const bool corners = connectivity == Connectivity::Eight;
    label_strips(cells, w, h, type, corners);
    if (runs_ == 0) return {};

    std::int32_t* parent = parent_.data();
    const std::int64_t* size = size_.data();
    ClusterStats stats;
    stats.largest = largest_;
    const std::int64_t plain = clusters_;

    // The clusters at the edges, which the seams may join and which alone can span.
    edge_root_.clear();
    edges_.clear();
    const auto column_bits = [&](std::int32_t x) { return bits_.data() + static_cast<std::size_t>(x) * words_; };
    const auto strip = [this](std::int32_t x) {
        const std::size_t at = static_cast<std::size_t>(x / 2) * words_;
        return StripRuns{starts_.data() + at, base_.data() + at, links_.data() + at};
    };
    // The first and the last run of the strip of column x.
    const auto first_run = [&](std::int32_t x) { return first_run_[static_cast<std::size_t>(x / 2)]; };
    const auto last_run = [&](std::int32_t x) { return first_run_[static_cast<std::size_t>(x / 2) + 1] - 1; };
    const std::uint64_t bottom_bit = std::uint64_t{1} << ((h - 1) % 64);
    const std::size_t bottom_word = static_cast<std::size_t>(h - 1) / 64;
    for (std::int32_t x = 0; x < w; ++x) {
        if (column_bits(x)[0] & 1) note_edge(first_run(x), Top);
        if (column_bits(x)[bottom_word] & bottom_bit) note_edge(last_run(x), Bottom);
    }
    // The runs holding the runs of a column's cells.
    const auto note_column = [&](std::int32_t x, std::uint8_t edge) {
        const std::uint64_t* column = column_bits(x);
        const StripRuns runs = strip(x);
        std::uint64_t above = 0;
        for (std::size_t k = 0; k < words_; ++k) {
            for (std::uint64_t m = column[k] & ~((column[k] << 1) | above); m != 0; m &= m - 1)
                note_edge(runs.base[k] + std::popcount(runs.starts[k] & (m ^ (m - 1))), edge);
            above = column[k] >> 63;
        }
    };
    note_column(0, Left);
    note_column(w - 1, Right);
    const auto edge_cluster = [&](std::int32_t run) {
        return edge_index_[static_cast<std::size_t>(find_root(parent, run))];
    };

    SeamJoiner seams(*this, edge_root_.size());
    const bool wrap_x = wraps_x(boundary);
    const bool wrap_y = wraps_y(boundary);
    if (wrap_x) {
        // The last column touches the first as any two neighbouring columns do, one turn right.
        const auto join = [&](std::int32_t a, std::int32_t b) { seams.join(edge_cluster(a), edge_cluster(b), {1, 0}); };
        const auto words = static_cast<std::int32_t>(words_);
        if (corners) for_touching<true>(column_bits(w - 1), column_bits(0), strip(w - 1), strip(0), words, join);
        else for_touching<false>(column_bits(w - 1), column_bits(0), strip(w - 1), strip(0), words, join);
    }
    if (wrap_y) {
        // A cell in the bottom row touches the one in the top row of its own column and, with
        // corners, the columns beside it, one turn down (and one across a side seam).
        const std::int32_t reach = corners ? 1 : 0;
        for (std::int32_t x = 0; x < w; ++x) {
            if ((column_bits(x)[bottom_word] & bottom_bit) == 0) continue;
            const std::int32_t bottom = edge_cluster(last_run(x));
            for (std::int32_t dx = -reach; dx <= reach; ++dx) {
                std::int32_t nx = x + dx;
                Turns turns{0, 1};
                if (nx < 0 || nx >= w) {
                    if (!wrap_x) continue;
                    turns.x = nx < 0 ? -1 : 1;
                    nx = nx < 0 ? w - 1 : 0;
                }
                if ((column_bits(nx)[0] & 1) == 0) continue;
                seams.join(bottom, edge_cluster(first_run(nx)), turns);
            }
        }
    }

    // The joined clusters: sizes and edges gathered at their roots.
    const auto edge_clusters = static_cast<std::int32_t>(edge_root_.size());
    joined_size_.assign(edge_root_.size(), 0);
    joined_edges_.assign(edge_root_.size(), 0);
    std::int64_t joined = 0;
    for (std::int32_t c = 0; c < edge_clusters; ++c) {
        const auto root = static_cast<std::size_t>(seams.find(c).first);
        if (root == static_cast<std::size_t>(c)) ++joined;
        joined_size_[root] += size[edge_root_[static_cast<std::size_t>(c)]];
        joined_edges_[root] |= edges_[static_cast<std::size_t>(c)];
    }
    stats.clusters = plain - (edge_clusters - joined);
    for (std::int32_t c = 0; c < edge_clusters; ++c) {
        const auto root = static_cast<std::size_t>(c);
        if (seams.find(c).first != c) continue;
        stats.largest = std::max(stats.largest, joined_size_[root]);
        const std::uint8_t e = joined_edges_[root];
        const std::uint8_t winds = seams.winds(c);
        if (wrap_y ? (winds & Top) != 0 : (e & (Top | Bottom)) == (Top | Bottom)) stats.spans_top_bottom = true;
        if (wrap_x ? (winds & Left) != 0 : (e & (Left | Right)) == (Left | Right)) stats.spans_left_right = true;
    }
    for (const std::int32_t root : edge_root_) edge_index_[static_cast<std::size_t>(root)] = -1;
    return stats;
}

std::int32_t ClusterCounter::note_edge(std::int32_t run, std::uint8_t edge) {
    const std::int32_t root = find_root(parent_.data(), run);
    std::int32_t& index = edge_index_[static_cast<std::size_t>(root)];
    if (index < 0) {
        index = static_cast<std::int32_t>(edge_root_.size());
        edge_root_.push_back(root);
        edges_.push_back(0);
    }
    edges_[static_cast<std::size_t>(index)] |= edge;
    return index;
}

}  // namespace cellsim
