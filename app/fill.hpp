// The random fill (key 5): a reproducible random start over the used part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <string>
#include <variant>
#include <vector>

#include "app/pattern.hpp"
#include "automaton/automaton.hpp"
#include "files/random_fill.hpp"

namespace cellsim {

// Percent of the cells that get a type other than the default cell; Shift+5 and Ctrl+5 move
// through these.
inline constexpr std::array<std::int32_t, 6> kFillDensities = {5, 10, 25, 50, 75, 100};

// Each cell of the used part (as far as it is stored) becomes, with `percent` percent chance, one
// of the cell types other than the default cell, each as likely as the others; else the default
// cell. The same seed, grid size, rule set and percent give the same cells on every build: the
// numbers come from std::mt19937 (a fixed algorithm) through explicit arithmetic.
void random_fill(Automaton& automaton, std::uint32_t seed, std::int32_t percent);
// The same over the cells of a box of the grid only (as far as the used part and the grid
// hold it), drawn row by row from the box's top-left cell.
void random_fill_box(Automaton& automaton, std::uint32_t seed, std::int32_t percent,
                     std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height);
// The cells of `box` (as far as the used part and the grid hold them) drawn from `shares`, the
// rest the default cell, row by row from the box's top-left cell as the whole grid is drawn
// from its own.
void shares_fill_box(Automaton& automaton, const std::vector<TypeShare>& shares,
                     std::uint32_t seed, const CellBox& box);

// The types and shares "tree=0.6,fire=0.01" names in the automaton's rule set, or why it names
// none.
std::variant<std::vector<TypeShare>, std::string> fill_shares_in(const Automaton& automaton,
                                                               const std::string& text);

// The fill key's state: its density, or the types and shares chosen with Ctrl+F instead, and
// how many fills were made, which seeds the next one.
class FillSettings {
public:
    std::int32_t percent() const { return kFillDensities[index_]; }
    // A density key goes back from the chosen shares to the density.
    void denser() {
        shares_.clear();
        if (index_ + 1 < kFillDensities.size()) ++index_;
    }
    void sparser() {
        shares_.clear();
        if (index_ > 0) --index_;
    }
    // "tree=0.6,fire=0.01" as cellsim-run's --fill takes it; empty for the density.
    const std::string& shares() const { return shares_; }
    void choose_shares(std::string shares) { shares_ = std::move(shares); }
    // How the panel says what the next fill does: "50%" or the shares.
    std::string describe() const {
        return shares_.empty() ? std::to_string(percent()) + "%" : shares_;
    }
    // The n-th fill since the program started uses seed n: the same presses give the same grids
    // in every run.
    std::uint32_t next_seed() { return ++fills_; }

private:
    std::size_t index_ = 3;  // 50%
    std::uint32_t fills_ = 0;
    std::string shares_;
};

}  // namespace cellsim
