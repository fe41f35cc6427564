// The step against the plain one (tests/support/reference_step.hpp) on small worlds made from
// the bytes: every shape, radii beyond the grid, outside values, chances at and beyond the
// edges, used parts larger or smaller than the allocation, and memory budgets small enough to
// count in bands. Grids and the number of draws must agree.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/tallies.hpp"
#include "automaton/random.hpp"
#include "tests/support/reference_step.hpp"

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t below(std::int32_t n) { return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(n)); }
    template <typename T, std::size_t N>
    T pick(const T (&table)[N]) { return table[below(static_cast<std::int32_t>(N))]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::string name_of(std::int32_t type) { return "t" + std::to_string(type); }

std::int32_t used(Bytes& b, std::int32_t allocated) {
    switch (b.below(5)) {
        case 0: return b.below(allocated + 2) - 1;  // smaller, or nothing
        case 1: return allocated + 1 + b.below(6);  // beyond the allocation
        case 2: return b.pick({2'000'000'000, INT32_MAX});
    }
    return allocated;
}

cellsim::Condition condition(Bytes& b, std::int32_t types, std::int32_t extent) {
    cellsim::Condition c;
    for (std::int32_t n = b.below(4); n > 0; --n) c.check_for.push_back(b.below(8) == 0 ? "ghost" : name_of(b.below(types)));
    const std::int32_t pattern = b.below(cellsim::kShapeCount + 1);
    c.pattern = static_cast<cellsim::NeighbourhoodPattern>(pattern == cellsim::kShapeCount ? -1 : pattern);
    switch (b.below(6)) {
        case 0: c.radius = b.below(3) - 2; break;
        case 1: c.radius = extent + b.below(4); break;
        case 2: c.radius = b.pick({70, 2'000'000'000, INT32_MAX}); break;
        default: c.radius = 1 + b.below(4); break;
    }
    const std::int32_t bounds[] = {INT32_MIN, -40000, -1, 0, 1, 2, 3, 4, 5, 8, 12, 40, 40000, INT32_MAX};
    c.min = b.below(2) == 0 ? b.pick(bounds) : b.below(8);
    c.max = b.below(2) == 0 ? b.pick(bounds) : static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{c.min} + b.below(8)));
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellsim;
    Bytes b(data, size);
    const std::int32_t columns = 1 + b.below(12), rows = 1 + b.below(12);
    Automaton world(columns, rows);
    world.width = used(b, columns);
    world.height = used(b, rows);
    const std::int32_t types = 1 + b.below(4);
    for (std::int32_t t = 0; t < types; ++t) world.type_by_name[name_of(t)] = t;
    world.cell_types.resize(static_cast<std::size_t>(types));
    for (CellType& type : world.cell_types) {
        for (std::int32_t r = b.below(4); r > 0; --r) {
            Rule rule;
            rule.change_to = b.below(8) == 0 ? "ghost" : name_of(b.below(types));
            rule.chance = b.below(2) == 0 ? b.pick({-5, 0, 1, 99, 100, 150}) : b.below(101);
            for (std::int32_t k = b.below(3); k > 0; --k)
                rule.conditions.push_back(condition(b, types, std::max(columns, rows)));
            type.rules.push_back(std::move(rule));
        }
    }
    world.outside_cell = b.below(2) == 0 ? b.below(types) : b.pick({-1, 0, 7, 127, -128, 300});
    for (std::int32_t x = 0; x < columns; ++x)
        for (std::int32_t y = 0; y < rows; ++y)
            world.cells.set_cell(x, y, to_cell(b.below(10) == 0 ? b.pick({-3, -128, 7, 127}) : b.below(types)));
    world.counting_budget = b.pick({kDefaultCountingBudget, std::int64_t{1}, std::int64_t{3000}});
    // The rows shared among threads give the same grid and draws as one thread.
    world.threads = b.pick({1, 2, 3});
    const unsigned seed = b.next();
    Automaton slow = world;
    for (unsigned g = 0; g < 2; ++g) {
        world.random_state.seed_with(seed + g);
        world.step();
        const int fast_next = world.random_state.next();
        slow.random_state.seed_with(seed + g);
        testing::reference_step(slow);
        const int slow_next = slow.random_state.next();
        if (fast_next != slow_next) std::abort();
        for (std::int32_t x = 0; x < columns; ++x)
            for (std::int32_t y = 0; y < rows; ++y)
                if (world.cells.get_cell(x, y) != slow.cells.get_cell(x, y)) std::abort();
    }
    return 0;
}
