// Clusters against small pictures whose answers can be seen, and against a breadth-first search
// over random grids in every connectivity and wrap.
#include "automaton/clusters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace cellsim {

// GoogleTest finds this printer by argument-dependent lookup, which searches the namespace of
// ClusterStats but not an unnamed namespace inside it. It therefore has to stand out here; moved
// below, failures would no longer print through it.
void PrintTo(const ClusterStats& s, std::ostream* out) {
    *out << "{" << s.clusters << " clusters, largest " << s.largest << ", spans top-bottom "
         << s.spans_top_bottom << ", left-right " << s.spans_left_right << "}";
}

namespace {

// '#' is type 1, anything else type 0; the grid is stored two cells larger each way, those cells
// of type 1, so that reading beyond the used part would show.
struct Picture {
    CellGrid grid;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

Picture picture(const std::vector<std::string>& rows) {
    Picture p;
    p.height = static_cast<std::int32_t>(rows.size());
    // The first row sets the width. The other rows must be at least as long, since the copy below
    // indexes them without a check. No rows at all give a width and height of 0.
    p.width = rows.empty() ? 0 : static_cast<std::int32_t>(rows.front().size());
    p.grid = CellGrid(p.width + 2, p.height + 2);
    // The whole storage is set to 1 first and the picture written over it, which leaves the border
    // at 1. In the other order the picture would be lost.
    for (std::int32_t x = 0; x < p.width + 2; ++x)
        for (std::int32_t y = 0; y < p.height + 2; ++y) p.grid.set_cell(x, y, 1);
    // The row number is y and the place in the string is x, so a picture in the source looks like
    // the grid it describes.
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
            p.grid.set_cell(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 1 : 0);
    return p;
}

constexpr Boundary kFixed = Boundary::Fixed;
constexpr Boundary kTorus = Boundary::Periodic;
constexpr Boundary kAroundX = Boundary::PeriodicX;

// Spanning means two things here. Along an axis with fixed edges, one cluster has to touch both
// edges. Along an axis that wraps, touching both is not enough: the cluster has to go around and
// meet itself.
TEST(Clusters, Pictures) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Connectivity connectivity;
        Boundary boundary;
        // Given as number of clusters, cells in the largest, spans top to bottom, spans left to
        // right.
        ClusterStats expected;
    };
    const auto Four = Connectivity::Four;
    const auto Eight = Connectivity::Eight;
    // The two staircases show the difference a single cell makes. In the full one, cell 3,3 meets
    // 0,3 across the right seam, and 0,3 meets 0,0 across the bottom seam, so all 8 cells form a
    // ring around both axes. Without 3,3 the remaining 7 still hang together, through the bottom
    // seam, but the ring is open and neither span holds.
    const Case cases[] = {
        {"no cell of the type", {"...", "..."}, Four, kFixed, {0, 0, false, false}},
        {"one cell alone", {"...", ".#.", "..."}, Four, kFixed, {1, 1, false, false}},
        {"a grid of one cell", {"#"}, Four, kFixed, {1, 1, true, true}},
        {"the full grid", {"####", "####", "####"}, Four, kFixed, {1, 12, true, true}},
        {"the full grid on a torus", {"####", "####", "####"}, Four, kTorus, {1, 12, true, true}},
        {"a diagonal, edges only", {"#..", ".#.", "..#"}, Four, kFixed, {3, 1, false, false}},
        {"a diagonal, corners too", {"#..", ".#.", "..#"}, Eight, kFixed, {1, 3, true, true}},
        // Its arms meet only at the bottom, after both were labelled apart.
        {"a U", {"#.#", "#.#", "###"}, Four, kFixed, {1, 7, true, true}},
        {"a spiral", {"#####", "....#", "###.#", "#...#", "#####"}, Four, kFixed, {1, 17, true, true}},
        {"two spirals' arms interleaved", {"#.#.#", "#.#.#", "#.#.#", "#####", "....."}, Four, kFixed,
         {1, 14, false, true}},
        {"a row from edge to edge", {"....", "####", "...."}, Four, kFixed, {1, 4, false, true}},
        {"a row from edge to edge winds around x", {"....", "####", "...."}, Four, kAroundX,
         {1, 4, false, true}},
        // Joined across the seam, but it does not go around.
        {"pieces at both edges", {"##..##", "......"}, Four, kFixed, {2, 2, false, false}},
        {"pieces at both edges, joined across the seam", {"##..##", "......"}, Four, kAroundX,
         {1, 4, false, false}},
        {"top and bottom pieces, joined across the seam", {"#.", "..", "#."}, Four, kTorus,
         {1, 2, false, false}},
        {"corners of a torus are neighbours", {"#..#", "....", "#..#"}, Four, kTorus, {1, 4, false, false}},
        {"corners meet only diagonally on a torus", {"#...", "....", "...#"}, Eight, kTorus,
         {1, 2, false, false}},
        {"a diagonal goes around a torus both ways", {"#..", ".#.", "..#"}, Eight, kTorus,
         {1, 3, true, true}},
        {"a diagonal does not go around with edges only", {"#..", ".#.", "..#"}, Four, kTorus,
         {3, 1, false, false}},
        // Down the stairs, across the right seam, across the bottom seam back to the start.
        {"a staircase around a torus", {"##..", ".##.", "..##", "#..#"}, Four, kTorus,
         {1, 8, true, true}},
        {"the staircase cut before the seam", {"##..", ".##.", "..##", "#..."}, Four, kTorus,
         {1, 7, false, false}},
        {"a column on a cylinder around x does not span top to bottom by the seam",
         {".#..", "....", ".#.."}, Four, kAroundX, {2, 1, false, false}},
        // As many separate cells as rows in every pair of columns.
        {"a checkerboard, edges only", {"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"}, Four,
         kFixed, {18, 1, false, false}},
        {"a checkerboard, corners too", {"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"}, Eight,
         kFixed, {1, 18, true, true}},
    };
    // One counter serves all the cases, so anything left over from one picture would show up in
    // the next.
    ClusterCounter counter;
    for (const Case& c : cases) {
        const Picture p = picture(c.rows);
        EXPECT_EQ(counter.count(p.grid, p.width, p.height, 1, c.connectivity, c.boundary), c.expected) << c.what;
    }
}

// Cluster sizes by breadth-first search over the explicit neighbours, the seams included.
std::vector<std::int64_t> sizes_by_search(const CellGrid& grid, std::int32_t w, std::int32_t h,
                                          Connectivity connectivity, Boundary boundary) {
    // One mark per used cell, at x * h + y. The product w * h is worked out in 32 bits, which is
    // plenty for the grids of at most 24 x 24 passed in here.
    std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
    std::vector<std::int64_t> sizes;
    for (std::int32_t sx = 0; sx < w; ++sx) {
        for (std::int32_t sy = 0; sy < h; ++sy) {
            // A cell of type 1 that no earlier search reached starts a new cluster, and so one new
            // entry in sizes.
            if (grid.get_cell(sx, sy) != 1 || seen[static_cast<std::size_t>(sx * h + sy)]) continue;
            std::deque<std::pair<std::int32_t, std::int32_t>> queue{{sx, sy}};
            seen[static_cast<std::size_t>(sx * h + sy)] = 1;
            std::int64_t size = 0;
            while (!queue.empty()) {
                const auto [x, y] = queue.front();
                queue.pop_front();
                ++size;
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    for (std::int32_t dy = -1; dy <= 1; ++dy) {
                        // Skips the cell itself and, when only edges connect, the four diagonal
                        // neighbours.
                        if ((dx == 0 && dy == 0) || (connectivity == Connectivity::Four && dx != 0 && dy != 0)) continue;
                        std::int32_t nx = x + dx, ny = y + dy;
                        // Adding w before taking the remainder keeps it from being negative: with
                        // w = 5, -1 becomes 4 and 5 becomes 0. In a grid one cell wide the
                        // neighbour is the cell itself, which is already marked as seen.
                        if (wraps_x(boundary)) nx = (nx + w) % w;
                        if (wraps_y(boundary)) ny = (ny + h) % h;
                        // Wrapping has been done by now, so what is still out of range lies beyond
                        // a fixed edge.
                        if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
                        const auto k = static_cast<std::size_t>(nx * h + ny);
                        if (grid.get_cell(nx, ny) != 1 || seen[k]) continue;
                        // Marked when it enters the queue, not when it leaves it. Otherwise a cell
                        // with two neighbours in the cluster could be queued twice and counted
                        // twice.
                        seen[k] = 1;
                        queue.emplace_back(nx, ny);
                    }
                }
            }
            sizes.push_back(size);
        }
    }
    return sizes;
}

TEST(Clusters, CountAndLargestMatchASearchOnRandomGrids) {
    // A fixed seed makes a failing round repeatable. The engine's numbers are set by the C++
    // standard, but how bernoulli_distribution uses them is not, so another standard library may
    // build other grids.
    std::mt19937 engine(2024);
    ClusterCounter counter;
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 1 to 24, so grids a single cell wide or high come up too.
        const std::int32_t w = 1 + static_cast<std::int32_t>(engine() % 24);
        const std::int32_t h = 1 + static_cast<std::int32_t>(engine() % 24);
        // From 0.3 to 0.696. That lies on both sides of the densities at which very large clusters
        // appear on a square grid, about 0.59 with edges only and 0.41 with corners too, so both
        // scattered and merged grids are tried.
        const double density = 0.3 + 0.4 * (engine() % 100) / 100.0;
        CellGrid grid(w + 3, h + 1);  // stored larger than the used part
        std::bernoulli_distribution filled(density);
        // Used cells are 1 or 2, and the cells stored beyond them are 1, so a count that strays
        // outside finds extra cells or joins clusters that are apart.
        for (std::int32_t x = 0; x < w + 3; ++x)
            for (std::int32_t y = 0; y < h + 1; ++y)
                grid.set_cell(x, y, x < w && y < h ? (filled(engine) ? 1 : 2) : 1);
        for (const Connectivity connectivity : {Connectivity::Four, Connectivity::Eight}) {
            for (const Boundary boundary : {kFixed, kAroundX, Boundary::PeriodicY, kTorus}) {
                const auto sizes = sizes_by_search(grid, w, h, connectivity, boundary);
                const ClusterStats got = counter.count(grid, w, h, 1, connectivity, boundary);
                EXPECT_EQ(got.clusters, static_cast<std::int64_t>(sizes.size()))
                    << w << "x" << h << " round " << round << " boundary " << static_cast<int>(boundary);
                // Without clusters the largest is 0; max_element would return the end iterator
                // there, which must not be dereferenced.
                EXPECT_EQ(got.largest, sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end()))
                    << w << "x" << h << " round " << round;
            }
        }
    }
}

// Every statistic by breadth-first search. Each cell found keeps how many turns around each
// wrapping axis it lies from where the search began; reaching a cell of the cluster again with
// other turns means the cluster winds around that axis.
ClusterStats stats_by_search(const CellGrid& grid, std::int32_t w, std::int32_t h, Cell type,
                             Connectivity connectivity, Boundary boundary) {
    struct Found {
        bool seen = false;
        // Net crossings of the seam on the way the search took: one more for each step over the
        // right edge, one less over the left, so it can be negative. turns_y does the same for
        // bottom and top.
        std::int32_t turns_x = 0;
        std::int32_t turns_y = 0;
    };
    std::vector<Found> found(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto at = [&](std::int32_t x, std::int32_t y) -> Found& {
        return found[static_cast<std::size_t>(x) * static_cast<std::size_t>(h) + static_cast<std::size_t>(y)];
    };
    ClusterStats stats;
    for (std::int32_t sx = 0; sx < w; ++sx) {
        for (std::int32_t sy = 0; sy < h; ++sy) {
            if (grid.get_cell(sx, sy) != type || at(sx, sy).seen) continue;
            at(sx, sy).seen = true;
            std::deque<std::pair<std::int32_t, std::int32_t>> queue{{sx, sy}};
            std::int64_t size = 0;
            // The edge flags decide the spans along fixed axes, the winding flags those along
            // wrapping ones. They start afresh for each cluster, so two clusters touching one edge
            // each do not add up to a span.
            bool top = false, bottom = false, left = false, right = false, winds_x = false, winds_y = false;
            while (!queue.empty()) {
                const auto [x, y] = queue.front();
                queue.pop_front();
                ++size;
                // In a grid one row high the same cell is both top and bottom, so a single cell
                // spans it.
                top |= y == 0;
                bottom |= y == h - 1;
                left |= x == 0;
                right |= x == w - 1;
                const Found here = at(x, y);
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    for (std::int32_t dy = -1; dy <= 1; ++dy) {
                        if ((dx == 0 && dy == 0) || (connectivity == Connectivity::Four && dx != 0 && dy != 0)) continue;
                        std::int32_t nx = x + dx, ny = y + dy, turns_x = here.turns_x, turns_y = here.turns_y;
                        // The turn is noted before the coordinate is wrapped, as the crossing
                        // cannot be seen afterwards. A step over a fixed edge is left out of range
                        // and dropped below.
                        if (wraps_x(boundary) && (nx < 0 || nx >= w)) {
                            turns_x += nx < 0 ? -1 : 1;
                            nx = (nx + w) % w;
                        }
                        if (wraps_y(boundary) && (ny < 0 || ny >= h)) {
                            turns_y += ny < 0 ? -1 : 1;
                            ny = (ny + h) % h;
                        }
                        if (nx < 0 || nx >= w || ny < 0 || ny >= h || grid.get_cell(nx, ny) != type) continue;
                        Found& there = at(nx, ny);
                        // A seen cell of the type belongs to the cluster being searched: earlier
                        // clusters were followed to their end, so none of their cells can be a
                        // neighbour here.
                        if (there.seen) {
                            // Take a full row of 4 that wraps. From x = 0 the search reaches 3
                            // over the seam with -1 turns and 1 directly with 0. Cell 3 passes its
                            // -1 on to cell 2, and when cell 1 then comes to 2 with 0 turns, the
                            // two ways differ and the row winds. In a grid one cell wide, a filled
                            // cell meets itself over the seam with other turns and winds at once.
                            winds_x |= there.turns_x != turns_x;
                            winds_y |= there.turns_y != turns_y;
                            continue;
                        }
                        there = {true, turns_x, turns_y};
                        queue.emplace_back(nx, ny);
                    }
                }
            }
            ++stats.clusters;
            stats.largest = std::max(stats.largest, size);
            // One spanning cluster is enough, and the two spans may come from different clusters.
            stats.spans_top_bottom |= wraps_y(boundary) ? winds_y : top && bottom;
            stats.spans_left_right |= wraps_x(boundary) ? winds_x : left && right;
        }
    }
    return stats;
}

// Columns of several words, sizes off the word's 64, densities from sparse to nearly full (where
// runs cross words and the seams join long runs), other types around, and cells of the type
// stored beyond the used part.
TEST(Clusters, EveryStatisticMatchesASearchOnLargerRandomGrids) {
    // The second number is the column length. 63, 64 and 65 lie around one word; 129 and 130 need
    // three words and 200 needs four. With an axis of 1 a cell is its own neighbour across the
    // seam, and with 2 it meets the same neighbour from both sides.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 130}, {130, 1}, {2, 64}, {3, 65},
                                                           {64, 63}, {70, 129}, {129, 200}};
    const double densities[] = {0.1, 0.45, 0.59, 0.7, 0.93, 1.0};
    // Differs from the other values written below, which are -1, 0 and 1.
    constexpr Cell kType = 5;
    std::mt19937 engine(77);
    ClusterCounter counter;  // one for all, as a run keeps it between samples
    for (const auto& [w, h] : sizes) {
        for (const double density : densities) {
            CellGrid grid(w + 1, h + 2);
            std::bernoulli_distribution filled(density);
            // The whole chain of conditions chooses between the type and another value. Cells
            // beyond the used part take the type before anything is drawn, so they use up no
            // random numbers.
            for (std::int32_t x = 0; x < w + 1; ++x)
                for (std::int32_t y = 0; y < h + 2; ++y)
                    grid.set_cell(x, y, x >= w || y >= h || filled(engine) ? kType : static_cast<Cell>(static_cast<int>(engine() % 3) - 1));
            for (const Connectivity connectivity : {Connectivity::Four, Connectivity::Eight}) {
                for (const Boundary boundary : kBoundaries) {
                    // Compares all four statistics at once, the spans included, which the smaller
                    // random test leaves out.
                    EXPECT_EQ(counter.count(grid, w, h, kType, connectivity, boundary),
                              stats_by_search(grid, w, h, kType, connectivity, boundary))
                        << w << "x" << h << ", density " << density << ", "
                        << (connectivity == Connectivity::Four ? 4 : 8) << "-connected, "
                        << boundary_name(boundary);
                }
            }
        }
    }
}

TEST(Clusters, TheUsedPartIsClippedToTheStoredGrid) {
    const Picture p = picture({"#.", ".#"});  // stored 4 x 4, its border of type 1
    ClusterCounter counter;
    // 100 x 100 is cut to the 4 x 4 cells stored: 16 less the picture's two empty cells gives 14,
    // and the filled border joins them all and goes around both ways.
    EXPECT_EQ(counter.count(p.grid, 100, 100, 1, Connectivity::Four, kTorus), (ClusterStats{1, 14, true, true}));
    // A width of zero or below counts as an empty grid and gives the statistics of one, not an
    // error.
    EXPECT_EQ(counter.count(p.grid, 0, 3, 1, Connectivity::Four, kFixed), ClusterStats{});
    EXPECT_EQ(counter.count(p.grid, -5, 3, 1, Connectivity::Four, kFixed), ClusterStats{});
}

}  // namespace
}  // namespace cellsim
