#include "app/fill.hpp"

#include <algorithm>
#include <random>
#include <vector>

namespace cellsim {

namespace {

// The part of `box` that the used part holds and the grid stores.
CellBox stored_part(const Automaton& automaton, const CellBox& box) {
    return clip_box(box, std::min(automaton.width, automaton.cells.columns()),
                    std::min(automaton.height, automaton.cells.rows()));
}

}  // namespace

void random_fill(Automaton& automaton, std::uint32_t seed, std::int32_t percent) {
    random_fill_box(automaton, seed, percent, 0, 0, automaton.width, automaton.height);
}

void random_fill_box(Automaton& automaton, std::uint32_t seed, std::int32_t percent,
                     std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height) {
    const Cell blank = to_cell(automaton.default_cell);
    // The types a cell can hold (a cell keeps eight bits): all but the default cell.
    std::vector<Cell> others;
    const auto types = static_cast<std::int32_t>(std::min<std::size_t>(automaton.cell_types.size(), 128));
    for (std::int32_t t = 0; t < types; ++t)
        if (t != automaton.default_cell) others.push_back(to_cell(t));
    const CellBox cells = stored_part(automaton, {left, top, width, height});
    std::mt19937 numbers(seed);
    // Row by row from the top, as grid files list cells: two numbers per cell, the first decides
    // whether it is filled (below percent in 0..99), the second which type.
    for (std::int32_t y = cells.y; y < cells.y + cells.height; ++y) {
        for (std::int32_t x = cells.x; x < cells.x + cells.width; ++x) {
            const std::uint64_t chance = numbers() % 100;
            const std::uint64_t pick = numbers();
            Cell v = blank;
            if (chance < static_cast<std::uint64_t>(percent) && !others.empty())
                v = others[static_cast<std::size_t>((pick * others.size()) >> 32)];
            automaton.cells.set_cell(x, y, v);
        }
    }
}

void shares_fill_box(Automaton& automaton, const std::vector<TypeShare>& shares,
                     std::uint32_t seed, const CellBox& box) {
    const CellBox cells = stored_part(automaton, box);
    FillDraws draws(shares, to_cell(automaton.default_cell), seed);
    for (std::int32_t y = cells.y; y < cells.y + cells.height; ++y)
        for (std::int32_t x = cells.x; x < cells.x + cells.width; ++x)
            automaton.cells.set_cell(x, y, draws.next());
}

std::variant<std::vector<TypeShare>, std::string> fill_shares_in(const Automaton& automaton,
                                                               const std::string& text) {
    auto parsed = parse_fill(text);
    if (auto* message = std::get_if<std::string>(&parsed)) return std::move(*message);
    return resolve_fill(automaton, std::get<std::vector<FillShare>>(parsed));
}

}  // namespace cellsim
