// --until: conditions that end a run before --steps, checked after every generation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/population.hpp"

namespace cellsim::runner {

struct StopCondition {
    enum class Kind {
        Extinct,  // extinct:TYPE, no cell of the type
        AtMost,   // TYPE<=N
        AtLeast,  // TYPE>=N
        Steady,   // the grid as it was one generation before
        Cycle,    // cycle:K, the grid as it was 1 to K generations before
    };
    Kind kind = Kind::Steady;
    std::string type;          // as written: a name or an index
    std::int64_t bound = 0;    // AtMost, AtLeast
    std::uint32_t within = 0;  // Cycle's K; 1 for Steady
    std::string text;          // the condition as written, which every output names

    bool operator==(const StopCondition&) const = default;
};

// One --until value, or what is wrong with it.
std::variant<StopCondition, std::string> parse_stop_condition(std::string_view text);

// Why a run stopped before its last step.
struct Stopped {
    std::size_t condition = 0;   // its place in the --until list
    std::uint64_t generation = 0;
    std::uint64_t period = 0;    // for steady and cycle: how many generations back the grid stood so
};

// The conditions of one run, its types found in the rule set, and the grids it has seen.
class StopConditions {
public:
    // What is wrong when a condition names a type the rule set lacks.
    static std::variant<StopConditions, std::string> make(const Automaton& automaton,
                                                         std::vector<StopCondition> conditions);
    // The same for a grid no one process holds (its bands on many): check_hash is given the
    // whole grid's hash, which alone decides whether it repeats.
    static std::variant<StopConditions, std::string> make_for_hashes(const Automaton& rules,
                                                                    std::vector<StopCondition> conditions);
    StopConditions();
    ~StopConditions();
    StopConditions(StopConditions&&) noexcept;
    StopConditions& operator=(StopConditions&&) noexcept;

    bool empty() const { return conditions_.empty(); }
    bool counts_population() const;
    bool watches_grid() const { return history_ != nullptr; }  // steady or cycle:K
    const std::vector<StopCondition>& conditions() const { return conditions_; }
    // How every output tells it: "stopped by COND at generation G", with " (period P)" for a cycle
    // longer than one generation.
    std::string told(const Stopped& stopped) const;

    // After each generation (and at generation 0, where only the population conditions can hold:
    // there is no grid before it), with the population when counts_population(). The first
    // condition in the list that holds, if any. Generations must come in order from 0.
    std::optional<Stopped> check(std::uint64_t generation, const Automaton& automaton,
                                 const Population* population);
    // check() of conditions made for hashes; `hash` is read only when watches_grid().
    std::optional<Stopped> check_hash(std::uint64_t generation, std::uint64_t hash, const Population* population);

private:
    struct History;  // the grids seen, for steady and cycle
    std::vector<StopCondition> conditions_;
    std::vector<Cell> types_;  // per condition; unused for steady and cycle
    std::unique_ptr<History> history_;

    std::optional<Stopped> first_that_holds(std::uint64_t generation, std::uint64_t back,
                                            const Population* population) const;
};

// The hash by which cycles are found: 64 bits over the used part, column by column.
std::uint64_t grid_hash(const Automaton& automaton);

// For a grid split into bands of rows: a band's hash over `rows` rows from local row
// `first_row` of the first `columns` columns, and the bands' hashes, from the top band down, as
// the hash of the whole grid.
std::uint64_t band_hash(const Automaton& automaton, std::int32_t first_row, std::int32_t rows, std::int32_t columns);
std::uint64_t combined_hash(std::span<const std::uint64_t> band_hashes);

}  // namespace cellsim::runner
