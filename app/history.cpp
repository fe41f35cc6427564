#include "app/history.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace cellsim {

namespace {

// The grid's cells in storage order (column by column); nothing for an empty grid.
Cell* storage(CellGrid& grid) { return grid.columns() > 0 && grid.rows() > 0 ? grid.column(0) : nullptr; }
const Cell* storage(const CellGrid& grid) {
    return grid.columns() > 0 && grid.rows() > 0 ? grid.column(0) : nullptr;
}
std::size_t cell_count(const CellGrid& grid) {
    return static_cast<std::size_t>(grid.columns()) * static_cast<std::size_t>(grid.rows());
}

// Unchanged cells this close to the previous change join its run: a run costs as much to keep
// as a few cells' values.
constexpr std::size_t kJoinGap = 4;

// Runs a function with another rule set standing in the automaton's place.
// The automaton gets its own rule set back however f ends: a generation may run out of memory.
template <typename F>
void with_rules(Automaton& automaton, const RuleSet& rules, F&& f) {
    struct SwapBack {
        RuleSet rules;
        Automaton& automaton;
        ~SwapBack() { rules.swap_with(automaton); }
    };
    SwapBack swapped{rules, automaton};
    swapped.rules.swap_with(automaton);
    f();
}

// A block of `bytes` on the heap, with the allocator's own header and rounding; nothing for none.
std::size_t block(std::size_t bytes) { return bytes == 0 ? 0 : (bytes + 8 + 15) / 16 * 16; }
// A string's text lives in the string itself up to this length.
std::size_t text_bytes(const std::string& s) {
    return s.capacity() > std::string().capacity() ? block(s.capacity() + 1) : 0;
}

// What a rule set takes on the heap, near enough: a rule file of tens of megabytes is mostly
// its rules' and conditions' small blocks.
std::size_t rule_set_bytes(const RuleSet& rules) {
    constexpr std::size_t kMapNode = 32;  // a tree node's links and colour
    std::size_t bytes = sizeof rules + block(rules.cell_types.capacity() * sizeof(CellType));
    for (const CellType& type : rules.cell_types) {
        bytes += block(type.rules.capacity() * sizeof(Rule));
        for (const Rule& rule : type.rules) {
            bytes += text_bytes(rule.change_to) + block(rule.conditions.capacity() * sizeof(Condition));
            for (const Condition& c : rule.conditions) {
                bytes += block(c.check_for.capacity() * sizeof(std::string));
                for (const std::string& name : c.check_for) bytes += text_bytes(name);
            }
        }
    }
    for (const auto& [name, index] : rules.type_by_name)
        bytes += block(kMapNode + sizeof(std::string) + sizeof index) + text_bytes(name);
    return bytes;
}

}  // namespace

GridDiff GridDiff::between(const CellGrid& before, const CellGrid& after) {
    GridDiff diff;
    const Cell* b = storage(before);
    const Cell* a = storage(after);
    const std::size_t n = std::min(cell_count(before), cell_count(after));
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] == a[i]) continue;
        if (!diff.runs_.empty()) {
            Run& last = diff.runs_.back();
            const std::size_t end = last.start + last.length;
            if (i - end <= kJoinGap) {
                diff.before_.insert(diff.before_.end(), b + end, b + i + 1);
                diff.after_.insert(diff.after_.end(), a + end, a + i + 1);
                last.length = i + 1 - last.start;
                continue;
            }
        }
        diff.add(i, b[i], a[i]);
    }
    diff.before_.shrink_to_fit();
    diff.after_.shrink_to_fit();
    diff.runs_.shrink_to_fit();
    return diff;
}

GridDiff GridDiff::from_cells(std::vector<Cellwise> cells) {
    std::sort(cells.begin(), cells.end(),
              [](const Cellwise& l, const Cellwise& r) { return l.index < r.index; });
    GridDiff diff;
    for (const Cellwise& c : cells) diff.add(c.index, c.before, c.after);
    return diff;
}

void GridDiff::add(std::size_t index, Cell before, Cell after) {
    if (runs_.empty() || runs_.back().start + runs_.back().length != index)
        runs_.push_back({index, 0, before_.size()});
    ++runs_.back().length;
    before_.push_back(before);
    after_.push_back(after);
}

void GridDiff::put(CellGrid& grid, const std::vector<Cell>& values) const {
    Cell* cells = storage(grid);
    const std::size_t n = cell_count(grid);
    for (const Run& run : runs_) {
        if (run.start + run.length > n) continue;  // a grid of another size: never in this program
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(run.offset), run.length,
                    cells + run.start);
    }
}

std::size_t GridDiff::bytes() const {
    return runs_.size() * sizeof(Run) + before_.size() + after_.size();
}

std::size_t History::Entry::bytes() const {
    std::size_t own = sizeof(Entry);
    if (const Run* run = std::get_if<Run>(&data)) own += run->cells.size() + sizeof(RandomState);
    if (const GridDiff* diff = std::get_if<GridDiff>(&data)) own += diff->bytes();
    if (generator) own += sizeof(GeneratorMove);
    return own;
}

std::int64_t History::Entry::changes() const {
    if (const Run* run = std::get_if<Run>(&data)) return run->count;
    if (const Generations* g = std::get_if<Generations>(&data)) return g->count;
    return 1;
}

History::History(HistoryLimits limits) : limits_(limits) {}

void History::account_rules(const std::shared_ptr<const KeptRules>& rules, int sign) {
    if (!rules) return;
    if (sign > 0) {
        if (++rule_users_[rules.get()] == 1) bytes_ += rules->bytes;
    } else if (const auto it = rule_users_.find(rules.get()); it != rule_users_.end() && --it->second == 0) {
        rule_users_.erase(it);
        bytes_ -= rules->bytes;
    }
}

void History::account(const Entry& entry, int sign) {
    if (const Run* run = std::get_if<Run>(&entry.data)) account_rules(run->rules, sign);
    if (const Generations* g = std::get_if<Generations>(&entry.data)) account_rules(g->rules, sign);
    if (sign > 0) {
        bytes_ += entry.bytes();
        changes_ += entry.changes();
    } else {
        bytes_ -= entry.bytes();
        changes_ -= entry.changes();
    }
}

void History::push_undo(Entry entry) {
    account(entry, +1);
    undo_.push_back(std::move(entry));
}

void History::push_redo(Entry entry) {
    account(entry, +1);
    redo_.push_back(std::move(entry));
}

void History::drop_redo() {
    for (const Entry& e : redo_) account(e, -1);
    redo_.clear();
}

void History::trim() {
    const auto over = [&] { return bytes_ > limits_.max_bytes || changes_ > limits_.max_changes; };
    // The oldest changes go first; what could be redone only once nothing else is left.
    while (over() && !undo_.empty()) {
        account(undo_.front(), -1);
        undo_.pop_front();
    }
    while (over() && !redo_.empty()) {
        account(redo_.front(), -1);
        redo_.pop_front();
    }
}

void History::step(Automaton& automaton) {
    end_stroke();
    drop_redo();
    if (!rules_) {
        RuleSet rules = RuleSet::of(automaton);
        const std::size_t bytes = rule_set_bytes(rules);
        rules_ = std::make_shared<const KeptRules>(KeptRules{std::move(rules), bytes});
    }
    step_recorded(automaton, rules_);
}

History::Run& History::open_run(Automaton& automaton,
                                const std::shared_ptr<const KeptRules>& rules) {
    if (!undo_.empty()) {
        if (Run* run = std::get_if<Run>(&undo_.back().data); run && !run->closed && run->rules == rules)
            return *run;
    }
    Run run;
    run.rules = rules;
    run.random = std::make_unique<RandomState>(automaton.random_state);
    run.generation = automaton.generation;
    run.columns = std::clamp(automaton.width, 0, automaton.cells.columns());
    run.rows = std::clamp(automaton.height, 0, automaton.cells.rows());
    run.cells.resize(static_cast<std::size_t>(run.columns) * static_cast<std::size_t>(run.rows));
    for (std::int32_t x = 0; x < run.columns; ++x)
        std::copy_n(automaton.cells.column(x), run.rows,
                    run.cells.begin() + static_cast<std::ptrdiff_t>(x) * run.rows);
    push_undo({ChangeKind::Generation, generation_, generation_, std::move(run)});
    return std::get<Run>(undo_.back().data);
}

void History::step_recorded(Automaton& automaton,
                            const std::shared_ptr<const KeptRules>& rules) {
    Run& run = open_run(automaton, rules);
    Entry& entry = undo_.back();
    const auto start = std::chrono::steady_clock::now();
    try {
        automaton.step();
    } catch (const std::bad_alloc&) {
        // The step put the cells back, but may have moved the generator on: this run cannot be
        // replayed past here, so the next generation starts a new one.
        if (run.count == 0) {
            account(entry, -1);
            undo_.pop_back();
        } else {
            run.closed = true;
        }
        throw;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    account(entry, -1);
    ++run.count;
    run.cost += std::chrono::duration_cast<std::chrono::nanoseconds>(took);
    run.closed = run.cost >= limits_.max_replay || run.count >= limits_.max_run_generations;
    entry.generation_after = entry.generation_before + run.count;
    account(entry, +1);
    generation_ = entry.generation_after;
    trim();
}

bool History::paint(Automaton& automaton, std::int32_t x, std::int32_t y, Cell value) {
    if (!automaton.cells.is_stored(x, y)) return false;
    const Cell old = automaton.cells.get_cell(x, y);
    if (old == value) return false;
    const std::size_t index = static_cast<std::size_t>(x) * static_cast<std::size_t>(automaton.cells.rows()) +
                              static_cast<std::size_t>(y);
    const auto [it, first] = stroke_.try_emplace(index, old, value);
    if (!first) it->second.second = value;
    automaton.cells.set_cell(x, y, value);
    return true;
}

void History::end_stroke() {
    if (stroke_.empty()) return;
    std::vector<GridDiff::Cellwise> cells;
    for (const auto& [index, values] : stroke_)
        if (values.first != values.second) cells.push_back({index, values.first, values.second});
    stroke_.clear();
    if (cells.empty()) return;
    drop_redo();
    push_undo({ChangeKind::Stroke, generation_, generation_, GridDiff::from_cells(std::move(cells))});
    trim();
}

bool History::record(ChangeKind kind, Automaton& automaton, const std::function<bool()>& change,
                     std::optional<std::int64_t> generation_after) {
    end_stroke();
    const CellGrid before = automaton.cells;
    const RandomState random_before = automaton.random_state;
    const std::uint32_t automaton_generation_before = automaton.generation;
    if (!change()) return false;
    GridDiff diff = GridDiff::between(before, automaton.cells);
    std::shared_ptr<const GeneratorMove> moved;
    if (automaton.random_state != random_before || automaton.generation != automaton_generation_before) {
        moved = std::make_shared<const GeneratorMove>(GeneratorMove{
            random_before, automaton.random_state, automaton_generation_before, automaton.generation});
    }
    const std::int64_t after = generation_after.value_or(generation_);
    if (diff.empty() && after == generation_ && !moved) return false;
    drop_redo();
    push_undo({kind, generation_, after, std::move(diff), std::move(moved)});
    generation_ = after;
    trim();
    return true;
}

std::optional<ChangeKind> History::undo(Automaton& automaton) {
    end_stroke();
    if (undo_.empty()) return std::nullopt;
    const ChangeKind kind = undo_.back().kind;
    if (kind == ChangeKind::Generation) {
        undo_generation(automaton);
        return kind;
    }
    Entry entry = std::move(undo_.back());
    undo_.pop_back();
    account(entry, -1);
    std::get<GridDiff>(entry.data).put_before(automaton.cells);
    if (entry.generator) {
        automaton.random_state = entry.generator->before;
        automaton.generation = entry.generator->generation_before;
    }
    generation_ = entry.generation_before;
    push_redo(std::move(entry));
    return kind;
}

void History::replay_start(Automaton& automaton, const Run& run) {
    for (std::int32_t x = 0; x < run.columns; ++x)
        std::copy_n(run.cells.begin() + static_cast<std::ptrdiff_t>(x) * run.rows, run.rows,
                    automaton.cells.column(x));
    automaton.random_state = *run.random;
    automaton.generation = run.generation;
}

void History::undo_generation(Automaton& automaton) {
    Entry& entry = undo_.back();
    Run& run = std::get<Run>(entry.data);
    const std::int64_t kept = run.count - 1;
    if (kept > 0) {
        // A replay that runs out of memory leaves everything as it was before the undo.
        const CellGrid cells = automaton.cells;
        const RandomState random = automaton.random_state;
        const std::uint32_t generation = automaton.generation;
        try {
            replay_start(automaton, run);
            with_rules(automaton, run.rules->rules, [&] {
                for (std::int64_t i = 0; i < kept; ++i) automaton.step();
            });
        } catch (const std::bad_alloc&) {
            automaton.cells = cells;
            automaton.random_state = random;
            automaton.generation = generation;
            throw;
        }
    } else {
        replay_start(automaton, run);
    }
    const std::shared_ptr<const KeptRules> rules = run.rules;
    account(entry, -1);
    run.count = kept;
    run.cost -= run.cost / (kept + 1);
    entry.generation_after = entry.generation_before + kept;
    generation_ = entry.generation_after;
    if (kept > 0) {
        account(entry, +1);
    } else {
        undo_.pop_back();
    }
    if (!redo_.empty()) {
        Entry& last = redo_.back();
        if (Generations* g = std::get_if<Generations>(&last.data); g && g->rules == rules) {
            account(last, -1);
            ++g->count;
            last.generation_before = generation_;
            account(last, +1);
            trim();
            return;
        }
    }
    push_redo({ChangeKind::Generation, generation_, generation_ + 1, Generations{rules, 1}});
    trim();
}

std::int64_t History::undo_generations(Automaton& automaton, std::int64_t count) {
    end_stroke();
    std::int64_t done = 0;
    while (done < count && !undo_.empty() && undo_.back().kind == ChangeKind::Generation) {
        Entry& entry = undo_.back();
        Run& run = std::get<Run>(entry.data);
        const std::int64_t taken = std::min(count - done, run.count);
        const std::int64_t kept = run.count - taken;
        const std::shared_ptr<const KeptRules> rules = run.rules;
        const CellGrid cells = automaton.cells;
        const RandomState random = automaton.random_state;
        const std::uint32_t generation = automaton.generation;
        try {
            replay_start(automaton, run);
            if (kept > 0)
                with_rules(automaton, rules->rules, [&] {
                    for (std::int64_t i = 0; i < kept; ++i) automaton.step();
                });
        } catch (const std::bad_alloc&) {
            automaton.cells = cells;
            automaton.random_state = random;
            automaton.generation = generation;
            throw;
        }
        account(entry, -1);
        if (kept > 0) {
            run.cost -= run.cost * taken / run.count;
            run.count = kept;
            entry.generation_after = entry.generation_before + kept;
            generation_ = entry.generation_after;
            account(entry, +1);
        } else {
            generation_ = entry.generation_before;
            undo_.pop_back();
        }
        Generations* merged = nullptr;
        if (!redo_.empty()) merged = std::get_if<Generations>(&redo_.back().data);
        if (merged && merged->rules == rules) {
            account(redo_.back(), -1);
            merged->count += taken;
            redo_.back().generation_before = generation_;
            account(redo_.back(), +1);
        } else {
            push_redo({ChangeKind::Generation, generation_, generation_ + taken,
                       Generations{rules, taken}});
        }
        done += taken;
        trim();
    }
    return done;
}

std::optional<ChangeKind> History::redo(Automaton& automaton) {
    end_stroke();
    if (redo_.empty()) return std::nullopt;
    const ChangeKind kind = redo_.back().kind;
    if (kind == ChangeKind::Generation) {
        redo_generation(automaton);
        return kind;
    }
    Entry entry = std::move(redo_.back());
    redo_.pop_back();
    account(entry, -1);
    std::get<GridDiff>(entry.data).put_after(automaton.cells);
    if (entry.generator) {
        automaton.random_state = entry.generator->after;
        automaton.generation = entry.generator->generation_after;
    }
    generation_ = entry.generation_after;
    push_undo(std::move(entry));
    trim();
    return kind;
}

void History::redo_generation(Automaton& automaton) {
    Entry& entry = redo_.back();
    Generations& g = std::get<Generations>(entry.data);
    const std::shared_ptr<const KeptRules> rules = g.rules;
    account(entry, -1);
    const bool last = --g.count == 0;
    if (last) {
        redo_.pop_back();
    } else {
        ++entry.generation_before;
        account(entry, +1);
    }
    try {
        if (rules == rules_) {
            step_recorded(automaton, rules);
        } else {
            with_rules(automaton, rules->rules, [&] { step_recorded(automaton, rules); });
        }
    } catch (const std::bad_alloc&) {
        // Still there to be redone. step_recorded throws before it trims: entry is still valid.
        if (last) {
            push_redo({ChangeKind::Generation, generation_, generation_ + 1, Generations{rules, 1}});
        } else {
            account(entry, -1);
            ++g.count;
            --entry.generation_before;
            account(entry, +1);
        }
        throw;
    }
}

std::int64_t History::undoable() const {
    std::int64_t n = 0;
    for (const Entry& e : undo_) n += e.changes();
    return n;
}

std::int64_t History::redoable() const {
    std::int64_t n = 0;
    for (const Entry& e : redo_) n += e.changes();
    return n;
}

}  // namespace cellsim
