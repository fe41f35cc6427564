// Checks that a bundled example does what its name says, from the text grids cellsim-run saved.
//   check_example NAME START.txt AFTER_100.txt [AFTER_101.txt]
// START is the example's own starting grid. Each check knows its example's layout.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Grid {
    int width = 0, height = 0;
    std::vector<int> cells;

    int at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? cells[y * width + x] : -1;
    }
    int count(int v) const { return static_cast<int>(std::count(cells.begin(), cells.end(), v)); }
};

Grid read_grid(const std::string& path) {
    std::ifstream in(path);
    Grid g;
    if (!(in >> g.width >> g.height) || g.width <= 0 || g.height <= 0) {
        std::fprintf(stderr, "cannot read a grid from %s\n", path.c_str());
        std::exit(2);
    }
    g.cells.resize(static_cast<std::size_t>(g.width) * g.height);
    for (int& c : g.cells) in >> c;
    if (!in) {
        std::fprintf(stderr, "%s ends early\n", path.c_str());
        std::exit(2);
    }
    return g;
}

int failures = 0;

void expect(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

using Cells = std::set<std::pair<int, int>>;

// Groups of cells holding `value` that touch each other (eight neighbours).
std::vector<Cells> groups(const Grid& g, int value) {
    std::vector<Cells> found;
    std::vector<bool> seen(g.cells.size(), false);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            if (g.at(x, y) != value || seen[y * g.width + x]) continue;
            Cells group;
            std::vector<std::pair<int, int>> todo = {{x, y}};
            seen[y * g.width + x] = true;
            while (!todo.empty()) {
                auto [cx, cy] = todo.back();
                todo.pop_back();
                group.insert({cx, cy});
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (g.at(nx, ny) == value && !seen[ny * g.width + nx]) {
                            seen[ny * g.width + nx] = true;
                            todo.push_back({nx, ny});
                        }
                    }
            }
            found.push_back(group);
        }
    return found;
}

Cells shifted(const Cells& cells, int dx, int dy) {
    Cells out;
    for (auto [x, y] : cells) out.insert({x + dx, y + dy});
    return out;
}

// Cells holding `value` inside a rectangle (inclusive).
Cells cells_in(const Grid& g, int value, int x0, int y0, int x1, int y1) {
    Cells out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (g.at(x, y) == value) out.insert({x, y});
    return out;
}

// Every cell that was `from` at one generation is `to` at the next.
bool all_become(const Grid& a, const Grid& b, int from, int to) {
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i] == from && b.cells[i] != to) return false;
    return true;
}

// life.txt: a Gosper gun at the top left, a lone glider at the top right.
void check_life(const Grid& start, const Grid& g100, const Grid*) {
    const int live = 1;
    Cells glider;
    for (const Cells& c : groups(start, live))
        if (c.size() == 5) glider = c;
    expect(!glider.empty(), "the starting grid holds a lone glider");
    // A glider moves one cell diagonally every 4 generations: after 100 it is 25 cells on.
    const Cells moved = shifted(glider, 25, 25);
    const auto [x0, y0] = *moved.begin();
    expect(cells_in(g100, live, x0 - 3, y0 - 3, x0 + 5, y0 + 5) == moved,
           "the glider moved 25 cells right and down, unchanged");
    int gun_gliders = 0;
    for (const Cells& c : groups(g100, live))
        if (c.size() == 5 && c != moved && c.begin()->second > 12) ++gun_gliders;
    expect(gun_gliders >= 3,
           "the gun sent gliders on their way (" + std::to_string(gun_gliders) + ")");
    expect(cells_in(g100, live, 0, 0, 40, 12).size() >= 36, "the gun is still there");
}

// brians_brain.txt: random sparks. off 0, firing 1, dying 2.
void check_brians_brain(const Grid&, const Grid& g100, const Grid* g101) {
    expect(g100.count(1) > 100,
           "still firing after 100 generations (" + std::to_string(g100.count(1)) + ")");
    expect(all_become(g100, *g101, 1, 2), "every firing cell is dying one generation later");
    expect(all_become(g100, *g101, 2, 0), "every dying cell is off one generation later");
    expect(g101->count(1) > 100, "new cells fire");
}

// wireworld.txt: a clock loop (rows 20-26, columns 4-14) feeding a wire that forks at column 24;
// the upper branch (row 15) passes a diode at column 36, the lower one (row 31) a reversed diode.
void check_wireworld(const Grid& start, const Grid& g100, const Grid*) {
    const int head = 1, tail = 2, wire = 3;
    Cells loop_heads, loop_tails;
    for (int y = 20; y <= 26; ++y)
        for (int x = 4; x <= 14; ++x) {
            if (y != 20 && y != 26 && x != 4 && x != 14) continue;
            if (g100.at(x, y) == head) loop_heads.insert({x, y});
            if (g100.at(x, y) == tail) loop_tails.insert({x, y});
        }
    const bool one_electron =
        loop_heads.size() == 1 && loop_tails.size() == 1 &&
        std::abs(loop_heads.begin()->first - loop_tails.begin()->first) +
                std::abs(loop_heads.begin()->second - loop_tails.begin()->second) ==
            1;
    expect(one_electron, "one electron still circulates in the clock loop");
    expect(g100.at(8, 20) != start.at(8, 20) || loop_heads != cells_in(start, head, 4, 20, 14, 26),
           "the electron has moved on");
    expect(!cells_in(g100, head, 38, 15, 60, 15).empty(), "electrons got past the diode");
    const bool blocked = cells_in(g100, head, 38, 29, 60, 33).empty() &&
                         cells_in(g100, tail, 38, 29, 60, 33).empty();
    expect(blocked, "no electron got past the reversed diode");
    expect(cells_in(g100, wire, 38, 31, 60, 31).size() == 23, "the blocked wire is intact");
}

// forest_fire.txt: trees with a fire in the middle. empty 0, tree 1, fire 2, ash 3.
void check_forest_fire(const Grid& start, const Grid& g100, const Grid*) {
    expect(g100.count(2) == 0, "the fire has burnt out");
    expect(g100.count(3) * 2 > start.count(1), "more than half the forest burnt (" +
                                                   std::to_string(g100.count(3)) + " of " +
                                                   std::to_string(start.count(1)) + ")");
    expect(g100.count(3) + g100.count(1) == start.count(1) + start.count(2),
           "every tree either stands or is ash");
}

// forest_fire_lightning.txt: a young forest without fire. empty 0, tree 1, fire 2. Only lightning
// can take a tree the start has, and only growth can fill a cell it leaves empty.
void check_forest_fire_lightning(const Grid& start, const Grid& g100, const Grid*) {
    int struck = 0, grown = 0;
    for (std::size_t i = 0; i < start.cells.size(); ++i) {
        struck += start.cells[i] == 1 && g100.cells[i] != 1;
        grown += start.cells[i] == 0 && g100.cells[i] == 1;
    }
    expect(struck > 0, "lightning burnt trees of the start");
    // About 1 - 0.99^100 of the empty cells grow a tree, less the ones the fires took again.
    expect(grown * 4 > start.count(0), "trees grew on empty ground (" + std::to_string(grown) + " of " +
                                           std::to_string(start.count(0)) + ")");
    expect(g100.count(0) + g100.count(1) + g100.count(2) == static_cast<int>(g100.cells.size()),
           "only the three types");
}

// sir.txt: a few infected cells in the middle of a susceptible grid. susceptible 0, infected 1,
// recovered 2: cells move only on, never back.
void check_sir(const Grid& start, const Grid& g100, const Grid*) {
    bool onward = true;
    for (std::size_t i = 0; i < start.cells.size(); ++i) onward = onward && g100.cells[i] >= start.cells[i];
    expect(onward, "no cell went back to an earlier state");
    expect(g100.count(2) > 10 * start.count(1), "the infection spread beyond where it began (" +
                                                    std::to_string(g100.count(2)) + " recovered)");
}

// cyclic.txt: random noise in four states.
void check_cyclic(const Grid& start, const Grid& g100, const Grid* g101) {
    int changed = 0;
    bool successors = true;
    for (std::size_t i = 0; i < g100.cells.size(); ++i) {
        if (g101->cells[i] == g100.cells[i]) continue;
        ++changed;
        successors = successors && g101->cells[i] == (g100.cells[i] + 1) % 4;
    }
    expect(successors, "cells only ever move on to the next state");
    expect(changed * 50 > static_cast<int>(g100.cells.size()),
           "waves run: " + std::to_string(changed) + " cells change in a generation");
    // In noise a cell matches its right-hand neighbour one time in four; in patches mostly.
    auto matching_neighbours = [](const Grid& g) {
        int same = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x + 1 < g.width; ++x) same += g.at(x, y) == g.at(x + 1, y);
        return same * 100 / (g.height * (g.width - 1));
    };
    expect(matching_neighbours(start) < 35 && matching_neighbours(g100) > 70,
           "the noise has formed patches (" + std::to_string(matching_neighbours(start)) + "% -> " +
               std::to_string(matching_neighbours(g100)) + "% of cells match their neighbour)");
    for (int s = 0; s < 4; ++s)
        expect(g100.count(s) > 0, "state " + std::to_string(s) + " is present");
}

// greenberg_hastings.txt: a broken wave. resting 0, excited 1, refractory 2, recovering 3.
void check_greenberg_hastings(const Grid&, const Grid& g100, const Grid* g101) {
    expect(g100.count(1) > 0 && g101->count(1) > 0, "waves still run after 100 generations");
    expect(all_become(g100, *g101, 1, 2), "excited cells become refractory");
    expect(all_become(g100, *g101, 2, 3), "refractory cells recover");
    expect(all_become(g100, *g101, 3, 0), "recovering cells rest");
    expect(g100.count(1) > 200, "the spiral has filled the grid with waves (" +
                                    std::to_string(g100.count(1)) + " excited)");
}

// bosco.txt: a bug at the top left, Bosco at the bottom right.
void check_bosco(const Grid& start, const Grid& g100, const Grid*) {
    const int alive = 1;
    const Cells bug = cells_in(start, alive, 0, 0, 79, 59);
    const Cells moved = shifted(bug, 60, 60);
    int x0 = 1 << 30, y0 = 1 << 30, x1 = 0, y1 = 0;
    for (auto [x, y] : moved) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    expect(!bug.empty() && cells_in(g100, alive, x0 - 6, y0 - 6, x1 + 6, y1 + 6) == moved,
           "the bug crawled 60 cells right and down, its shape unchanged");
    const std::size_t bosco = cells_in(g100, alive, 90, 60, g100.width - 1, g100.height - 1).size();
    expect(bosco > 40, "Bosco lives on (" + std::to_string(bosco) + " cells)");
    expect(cells_in(g100, alive, 90, 60, 159, 119) != cells_in(start, alive, 90, 60, 159, 119),
           "Bosco has moved");
}

// shapes.txt: seeds 1-7 (square, diamond, circle, cross, x, horizontal, vertical); shape k's
// cells take type 7 + k around its seed, at radius 6.
bool in_shape(int shape, int dx, int dy, int r) {
    const int ax = std::abs(dx), ay = std::abs(dy);
    if (ax == 0 && ay == 0) return false;
    switch (shape) {
        case 1:
            return ax <= r && ay <= r;
        case 2:
            return ax + ay <= r;
        case 3:
            return std::sqrt(static_cast<float>(ax * ax + ay * ay)) <= static_cast<float>(r);
        case 4:
            return (ax == 0 || ay == 0) && ax <= r && ay <= r;
        case 5:
            return ax == ay && ax <= r;
        case 6:
            return ay == 0 && ax <= r;
        case 7:
            return ax == 0 && ay <= r;
        default:
            return false;
    }
}

void check_shapes(const Grid& start, const Grid& g100, const Grid*) {
    const char* names[] = {"",      "square", "diamond",    "circle",
                           "cross", "x",      "horizontal", "vertical"};
    const int r = 6;
    int seeds = 0;
    for (int y = 0; y < start.height; ++y)
        for (int x = 0; x < start.width; ++x) {
            const int seed = start.at(x, y);
            if (seed < 1 || seed > 7) continue;
            ++seeds;
            bool exact = g100.at(x, y) == seed;
            for (int dy = -r - 1; dy <= r + 1; ++dy)
                for (int dx = -r - 1; dx <= r + 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const int want = in_shape(seed, dx, dy, r) ? seed + 7 : 0;
                    exact = exact && g100.at(x + dx, y + dy) == want;
                }
            expect(exact, std::string("the ") + names[seed] + " is drawn around its seed");
        }
    expect(seeds == 7, "all seven shapes have a seed");
}

}  // namespace

int main(int argc, char** argv) {
    using Check = std::function<void(const Grid&, const Grid&, const Grid*)>;
    const std::map<std::string, std::pair<Check, bool>> checks = {
        {"life", {check_life, false}},
        {"brians_brain", {check_brians_brain, true}},
        {"wireworld", {check_wireworld, false}},
        {"forest_fire", {check_forest_fire, false}},
        {"forest_fire_lightning", {check_forest_fire_lightning, false}},
        {"sir", {check_sir, false}},
        {"cyclic", {check_cyclic, true}},
        {"greenberg_hastings", {check_greenberg_hastings, true}},
        {"bosco", {check_bosco, false}},
        {"shapes", {check_shapes, false}},
    };
    const auto check = argc >= 4 ? checks.find(argv[1]) : checks.end();
    if (check == checks.end()) {
        std::fprintf(stderr, "usage: check_example NAME START.txt AFTER_100.txt [AFTER_101.txt]\n");
        return 2;
    }
    const bool needs_next = check->second.second;
    if (needs_next && argc < 5) {
        std::fprintf(stderr, "%s needs the grid after 101 generations too\n", argv[1]);
        return 2;
    }
    const Grid start = read_grid(argv[2]), g100 = read_grid(argv[3]);
    const Grid g101 = needs_next ? read_grid(argv[4]) : Grid{};
    check->second.first(start, g100, needs_next ? &g101 : nullptr);
    return failures == 0 ? 0 : 1;
}
