// Clusters of one cell type in the used part: how many, the largest, and whether one spans the
// grid (the percolation question of forest-fire and epidemic models).
#pragma once

#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

enum class Connectivity {
    Four,   // edge neighbours only, the usual choice of site percolation
    Eight,  // corners too: two cells touching at a corner are one cluster
};

struct ClusterStats {
    std::int64_t clusters = 0;
    std::int64_t largest = 0;  // cells in the largest cluster; 0 when there is none
    // Without wrap on an axis: one cluster holds cells of both edges across it. With wrap: one
    // cluster winds around that axis (it meets itself across the seam, displaced by a whole
    // turn), since on a cylinder every cluster at the seam touches "both" edges.
    bool spans_top_bottom = false;
    bool spans_left_right = false;

    bool operator==(const ClusterStats&) const = default;
};

// Keeps its labels between calls, so that sampling every generation allocates once.
class ClusterCounter {
public:
    // A wrapping boundary makes the edges it wraps meet (a torus when both, a cylinder when one).
    ClusterStats count(const CellGrid& cells, std::int32_t width, std::int32_t height, Cell type,
                       Connectivity connectivity, Boundary boundary = Boundary::Fixed);

private:
    void label_strips(const CellGrid& cells, std::int32_t w, std::int32_t h, Cell type, bool corners);
    std::int32_t note_edge(std::int32_t run, std::uint8_t edge);

    // Two neighbouring columns form a strip, whose cells of the type fall into runs of rows, each
    // connected within the strip: fewer runs than the columns have, and half as many sides to
    // join across.
    std::size_t words_ = 0;                // per column and per strip
    std::vector<std::uint64_t> bits_;      // per column, words_ each: bit y set for a cell of the type
    std::vector<std::uint64_t> links_;     // as starts_: bit y set where rows y and y + 1 lie in one run
    std::vector<std::uint64_t> starts_;    // per strip, words_ each: bit y set where a run begins
    std::vector<std::int32_t> base_;       // as starts_, per word: the last run begun above the word
    std::vector<std::int32_t> first_run_;  // per strip, and one past the last
    std::vector<std::int32_t> parent_;     // per run: its union-find parent, never a later run
    std::vector<std::int64_t> size_;       // per run: its cells; at a root, its cluster's
    std::int32_t runs_ = 0;
    std::int64_t clusters_ = 0;  // before the seams join any
    std::int64_t largest_ = 0;   // likewise

    // The clusters at an edge or a seam, the only ones the seams can join or that can span.
    std::vector<std::int32_t> edge_index_;  // per run, at roots: its place below, else -1 between calls
    std::vector<std::int32_t> edge_root_;   // per edge cluster: its root run
    std::vector<std::uint8_t> edges_;       // per edge cluster: which edges of the used part it touches

    // Turns around the used part, counted across the seams.
    struct Turns {
        std::int32_t x = 0;
        std::int32_t y = 0;
        Turns operator+(Turns o) const { return {x + o.x, y + o.y}; }
        Turns operator-(Turns o) const { return {x - o.x, y - o.y}; }
        bool operator==(const Turns&) const = default;
    };
    class SeamJoiner;  // clusters.cpp; it works in the vectors below
    std::vector<std::int32_t> seam_parent_;   // per edge cluster
    std::vector<Turns> seam_turns_;           // per edge cluster
    std::vector<std::uint8_t> seam_winds_;    // per edge cluster
    std::vector<std::int64_t> joined_size_;   // per joined cluster, at its root
    std::vector<std::uint8_t> joined_edges_;  // per joined cluster, at its root
};

}  // namespace cellsim
