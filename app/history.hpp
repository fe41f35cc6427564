// Undo and redo of the grid's changes: generations, paint strokes, clears, random fills, loads.
//
// A run of generations is kept as the grid and the generator before its first generation plus a
// count: taking one generation back puts that start back and computes the others again, with
// the rule set they were made with. Copying the grid after every generation would cost more
// than a generation of Life. A run is closed once replaying it would take max_replay, so taking
// a generation back never waits longer than that. Every other change is kept as the cells it
// changed, with their values before and after.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/random.hpp"
#include "automaton/rule_set.hpp"

namespace cellsim {

struct HistoryLimits {
    std::size_t max_bytes = std::size_t{256} << 20;  // grids, generators, cells and rule sets kept
    std::int64_t max_changes = 100'000;              // a generation counts as one change
    std::chrono::nanoseconds max_replay = std::chrono::milliseconds(100);
    std::int64_t max_run_generations = 4096;
};

enum class ChangeKind { Generation, Stroke, Clear, Fill, Load, Edit, Reset };

// Cells a change set, with their values before and after, as runs along the grid's storage.
class GridDiff {
public:
    // The cells where two grids of the same size differ.
    static GridDiff between(const CellGrid& before, const CellGrid& after);
    // Cells by storage index with their values before and after, in any order, each once.
    struct Cellwise {
        std::size_t index;
        Cell before, after;
    };
    static GridDiff from_cells(std::vector<Cellwise> cells);

    void put_before(CellGrid& grid) const { put(grid, before_); }
    void put_after(CellGrid& grid) const { put(grid, after_); }
    bool empty() const { return runs_.empty(); }
    std::size_t bytes() const;

private:
    struct Run {
        std::size_t start;   // storage index of the first cell
        std::size_t length;  // cells; runs may include unchanged cells between changed ones
        std::size_t offset;  // where its values start in before_ and after_
    };
    void put(CellGrid& grid, const std::vector<Cell>& values) const;
    void add(std::size_t index, Cell before, Cell after);

    std::vector<Run> runs_;
    std::vector<Cell> before_, after_;
};

class History {
    // A rule set generations were made with, and what keeping it costs: each distinct one is
    // counted once against the budget, however many runs share it.
    struct KeptRules {
        RuleSet rules;
        std::size_t bytes = 0;
    };

public:
    explicit History(HistoryLimits limits = {});

    // One generation of the automaton, recorded. A new generation drops what could be redone.
    void step(Automaton& automaton);

    // Sets a cell as part of the current stroke, which ends with end_stroke() or with any
    // other change. True when the cell changed.
    bool paint(Automaton& automaton, std::int32_t x, std::int32_t y, Cell value);
    void end_stroke();

    // Runs `change` on the automaton and records what it did to the cells; `change` returns
    // false when it did nothing (a file that could not be loaded). The generation number
    // becomes `generation_after` when given (a load starts again from 0). True when a change
    // was recorded: when a cell or the generation number changed.
    bool record(ChangeKind kind, Automaton& automaton, const std::function<bool()>& change,
                std::optional<std::int64_t> generation_after = std::nullopt);

    // The automaton's rule set was replaced: later generations are replayed with the new one.
    void rules_changed() { rules_.reset(); }

    // The last change taken back, or the last change taken back made again: which kind it was,
    // nothing when there was none.
    std::optional<ChangeKind> undo(Automaton& automaton);
    std::optional<ChangeKind> redo(Automaton& automaton);
    // Up to `count` of the latest generations taken back at once, replaying each run at most
    // once: going back many generations costs no more than going back one. Stops at the first
    // change that is not a generation. How many were taken back; they can be redone.
    std::int64_t undo_generations(Automaton& automaton, std::int64_t count);

    std::int64_t generation() const { return generation_; }
    std::size_t bytes() const { return bytes_; }
    std::int64_t undoable() const;  // changes that undo can take back, generations counted singly
    std::int64_t redoable() const;
    const HistoryLimits& limits() const { return limits_; }

private:
    // Generations from one start: the cells they change and the generator, then a count.
    struct Run {
        std::shared_ptr<const KeptRules> rules;
        std::unique_ptr<RandomState> random;  // the automaton's, 4 KiB: kept out of the entries' own storage
        std::uint32_t generation = 0;            // Automaton::generation, which keys per-cell draws
        std::int32_t columns = 0, rows = 0;  // the used part as far as it is stored
        std::vector<Cell> cells;             // that part before the first generation, by column
        std::int64_t count = 0;
        std::chrono::nanoseconds cost{0};  // how long the generations took: what replaying costs
        bool closed = false;
    };
    // Generations taken back, to be made again with the rule set they were made with.
    struct Generations {
        std::shared_ptr<const KeptRules> rules;
        std::int64_t count = 0;
    };
    // The generator a change moved with the cells (Home takes it back to the run's start), so
    // that undo and redo put it where the cells' own run had it.
    struct GeneratorMove {
        RandomState before, after;
        std::uint32_t generation_before = 0, generation_after = 0;  // Automaton::generation
    };
    struct Entry {
        ChangeKind kind;
        std::int64_t generation_before, generation_after;
        std::variant<Run, Generations, GridDiff> data;
        std::shared_ptr<const GeneratorMove> generator = nullptr;
        std::size_t bytes() const;
        std::int64_t changes() const;
    };

    void step_recorded(Automaton& automaton, const std::shared_ptr<const KeptRules>& rules);
    Run& open_run(Automaton& automaton, const std::shared_ptr<const KeptRules>& rules);
    static void replay_start(Automaton& automaton, const Run& run);
    void undo_generation(Automaton& automaton);
    void redo_generation(Automaton& automaton);
    void push_undo(Entry entry);
    void push_redo(Entry entry);
    void drop_redo();
    void trim();
    void account(const Entry& entry, int sign);
    void account_rules(const std::shared_ptr<const KeptRules>& rules, int sign);

    HistoryLimits limits_;
    std::deque<Entry> undo_, redo_;  // the newest at the back of each
    std::shared_ptr<const KeptRules> rules_;  // the automaton's rule set, once copied
    std::unordered_map<const KeptRules*, std::int64_t> rule_users_;  // entries that keep each
    std::unordered_map<std::size_t, std::pair<Cell, Cell>> stroke_;  // index -> before, after
    std::int64_t generation_ = 0;
    std::size_t bytes_ = 0;
    std::int64_t changes_ = 0;
};

}  // namespace cellsim
