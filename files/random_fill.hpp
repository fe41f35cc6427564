// Random starts with given shares (cellsim-run's --fill, the desktop's Ctrl+F): each cell of the
// used part takes a cell type at random.
//
// The numbers come from a generator of the fill's own, seeded from the run's seed, so that the
// step's generator draws exactly the numbers it would draw from a grid file's start.
#pragma once

#include <cstdint>
#include <random>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

// One TYPE=FRACTION, the type as written (a name or an index).
struct FillShare {
    std::string type;
    double fraction = 0.0;
    bool operator==(const FillShare&) const = default;
};

// A share whose type is known to the rule set.
struct TypeShare {
    Cell type = 0;
    double fraction = 0.0;
    bool operator==(const TypeShare&) const = default;
};

// "tree=0.6,fire=0.01": the shares, or what is wrong. Fractions lie in [0, 1] and sum to at most 1;
// a type may be listed once.
std::variant<std::vector<FillShare>, std::string> parse_fill(std::string_view text);
// What is wrong with shares given apart from a text (as pairs): the first fraction beyond 0 to
// 1 or type listed twice, in the order given, then a sum above 1; empty when nothing is. The
// texts are parse_fill's.
std::string check_fill(const std::vector<FillShare>& shares);

// A cell type by its name, else its index (a name made of digits names its type, not the
// index); nullopt for neither, or for a type beyond the 8 bits a cell holds.
std::optional<Cell> find_cell_type(const Automaton& automaton, std::string_view type);

// The shares' types in the loaded rule set: a type's name, else its index (a name made of digits
// names its type, not the index). What is wrong, when a type is unknown.
std::variant<std::vector<TypeShare>, std::string> resolve_fill(const Automaton& automaton,
                                                              const std::vector<FillShare>& shares);

// The fill's draws, cell after cell: one uniform number u in [0, 1) per cell (the top 53 bits of
// one std::mt19937_64 output seeded with `seed`), and the cell takes the first share whose running
// total exceeds u, else `rest`.
class FillDraws {
public:
    FillDraws(const std::vector<TypeShare>& shares, Cell rest, std::uint64_t seed);

    // The draws of `cells` cells passed over (those of the rows another process fills).
    void skip(std::uint64_t cells) { generator_.discard(cells); }

    Cell next() {
        const double u = static_cast<double>(generator_() >> 11) * 0x1.0p-53;
        for (std::size_t k = 0; k < running_.size(); ++k)
            if (u < running_[k]) return types_[k];
        return rest_;
    }

private:
    std::vector<double> running_;  // each share's running total
    std::vector<Cell> types_;
    Cell rest_;
    std::mt19937_64 generator_;
};

// Sets every stored cell to default_cell, then draws each cell of the used part row by row from
// the top, left to right: one uniform number u in [0, 1) per cell (the top 53 bits of one
// std::mt19937_64 output seeded with `seed`), and the cell takes the first share whose running
// total exceeds u, else default_cell.
void random_fill(Automaton& automaton, const std::vector<TypeShare>& shares, std::uint64_t seed);

}  // namespace cellsim
