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
    struct Run {
        std::int32_t x;
        std::int32_t begin;  // the first row
        std::int32_t end;    // one past the last row
    };
    template <typename Touch>
    void for_touching(std::int32_t a, std::int32_t a_end, std::int32_t b, std::int32_t b_end,
                      std::int32_t reach, Touch&& touch) const;
    std::int32_t next_bit(std::int32_t from, std::int32_t end, bool clear) const;
    void join_touching(std::int32_t before, std::int32_t current, std::int32_t current_end,
                       std::int32_t reach);

    std::vector<std::uint64_t> bits_;      // one column: bit y set for a cell of the type
    std::vector<Run> runs_;               // column by column, top to bottom
    std::vector<std::int32_t> first_run_;  // per column, and one past the last
    std::vector<std::int32_t> parent_;     // per run: its union-find parent
    std::vector<std::int32_t> label_;      // per run: its plain cluster's number
    std::vector<std::int64_t> size_;       // per plain cluster
    std::vector<std::uint8_t> edges_;      // per plain cluster: which edges of the used part it touches

    // Turns around the used part, counted across the seams.
    struct Turns {
        std::int32_t x = 0;
        std::int32_t y = 0;
        Turns operator+(Turns o) const { return {x + o.x, y + o.y}; }
        Turns operator-(Turns o) const { return {x - o.x, y - o.y}; }
        bool operator==(const Turns&) const = default;
    };
    class SeamJoiner;  // clusters.cpp; it works in the vectors below
    std::vector<std::int32_t> seam_parent_;   // per plain cluster
    std::vector<Turns> seam_turns_;           // per plain cluster
    std::vector<std::uint8_t> seam_winds_;    // per plain cluster
    std::vector<std::int64_t> joined_size_;   // per joined cluster, at its root
    std::vector<std::uint8_t> joined_edges_;  // per joined cluster, at its root
};

}  // namespace cellsim
