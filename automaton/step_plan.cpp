#include "automaton/step_plan.hpp"

#include <algorithm>
#include <array>

namespace cellsim::plan {
namespace {

TypeList resolve_list(const Automaton& a, const std::vector<std::string>& names) {
    TypeList list;
    for (const std::string& name : names) {
        // A name no type bears counts no cell.
        const auto it = a.type_by_name.find(name);
        if (it == a.type_by_name.end()) continue;
        const std::int32_t t = it->second;
        list.types.push_back(t);
        // Where every neighbour wraps, no position reads outside_cell.
        if (t == a.outside_cell && reads_outside(a.boundary)) ++list.outside;
        if (t < INT8_MIN || t > INT8_MAX) continue;  // no cell can hold it
        const auto w = std::find_if(list.weights.begin(), list.weights.end(),
                                    [t](const auto& p) { return p.first == t; });
        if (w != list.weights.end()) ++w->second; else list.weights.emplace_back(t, 1);
    }
    std::sort(list.weights.begin(), list.weights.end());
    return list;
}

class Builder {
public:
    explicit Builder(const Automaton& a) : a_(a) {}

    StepPlan build() {
        for (std::size_t t = 0; t < a_.cell_types.size(); ++t) {
            const CellType& type = a_.cell_types[t];
            PlannedType planned{static_cast<std::uint32_t>(plan_.rules.size()), 0};
            for (std::size_t i = 0; i < type.rules.size(); ++i) {
                if (add_rule(type.rules[i])) {
                    plan_.rules.back().position = static_cast<std::uint32_t>(i);
                    ++planned.rule_count;
                }
            }
            plan_.types.push_back(planned);
        }
        return std::move(plan_);
    }

private:
    // False when the rule can never hold.
    bool add_rule(const Rule& rule) {
        PlannedRule planned;
        planned.first_condition = static_cast<std::uint32_t>(plan_.conditions.size());
        planned.chance = rule.chance;
        if (rule.probability) {
            // The ends are certain, as chances of 0 and 100 are, and take the same fast paths.
            const double p = *rule.probability;
            planned.chance = p >= 1 ? 100 : (p > 0 ? 50 : 0);
            planned.exact = p > 0 && p < 1;
            planned.below31 = static_cast<std::uint32_t>(probability_bound(p, 31));
            planned.below32 = probability_bound(p, 32);
        }
        if (const auto it = a_.type_by_name.find(rule.change_to); it != a_.type_by_name.end()) {
            planned.writes = true;
            planned.target = to_cell(it->second);
        }
        for (const Condition& c : rule.conditions) {
            if (c.min > c.max) {  // no count lies in an empty range
                plan_.conditions.resize(planned.first_condition);
                return false;
            }
            const Planned pc = plan_condition(c);
            if (pc.verdict == Verdict::Counts) {
                plan_.conditions.push_back(pc.condition);
                continue;
            }
            if (pc.verdict == Verdict::Never) {
                plan_.conditions.resize(planned.first_condition);
                return false;
            }
        }
        planned.condition_count =
            static_cast<std::uint32_t>(plan_.conditions.size()) - planned.first_condition;
        plan_.rules.push_back(planned);
        return true;
    }

    // A condition whose range takes in every count it can have holds everywhere, and one whose
    // range takes in none holds nowhere: neither needs a count row.
    enum class Verdict { Counts, Always, Never };
    struct Planned {
        Verdict verdict = Verdict::Counts;
        PlannedCondition condition;
    };

    Planned plan_condition(const Condition& c) {
        const std::int64_t positions = shape_positions(c.pattern, c.radius);
        TypeList list = resolve_list(a_, c.check_for);
        // Every position counts from 0 to the most any value (or the outside cell) is listed;
        // counts saturate at INT32_MAX.
        std::int64_t most = list.outside;
        for (auto [value, weight] : list.weights) most = std::max<std::int64_t>(most, weight);
        const std::int64_t highest =
            most == 0 ? 0 : (positions > INT32_MAX / most ? INT32_MAX : std::min<std::int64_t>(positions * most, INT32_MAX));
        if (c.min <= 0 && highest <= c.max) return {Verdict::Always, {}};
        if (c.max < 0 || highest < c.min) return {Verdict::Never, {}};
        const Tally tally{list_index(std::move(list)), c.pattern, c.radius};
        return {Verdict::Counts, PlannedCondition{tally_index(tally), c.min, c.max}};
    }

    std::int32_t list_index(TypeList&& list) {
        for (std::size_t i = 0; i < plan_.lists.size(); ++i)
            if (plan_.lists[i].same_count(list)) return static_cast<std::int32_t>(i);
        plan_.lists.push_back(std::move(list));
        return static_cast<std::int32_t>(plan_.lists.size() - 1);
    }

    std::int32_t tally_index(const Tally& tally) {
        const auto it = std::find(plan_.tallies.begin(), plan_.tallies.end(), tally);
        if (it != plan_.tallies.end()) return static_cast<std::int32_t>(it - plan_.tallies.begin());
        plan_.tallies.push_back(tally);
        return static_cast<std::int32_t>(plan_.tallies.size() - 1);
    }

    const Automaton& a_;
    StepPlan plan_;
};

// Which count tallies each type's rules use (the types below types_held(), each tally once).
std::vector<std::vector<std::int32_t>> tallies_by_type(const StepPlan& plan) {
    std::vector<std::vector<std::int32_t>> used(plan.types_held());
    std::vector<std::int32_t> last_user(plan.tallies.size(), -1);
    for (std::size_t t = 0; t < used.size(); ++t) {
        const PlannedType& type = plan.types[t];
        for (std::uint32_t r = type.first_rule; r < type.first_rule + type.rule_count; ++r) {
            const PlannedRule& rule = plan.rules[r];
            for (std::uint32_t c = rule.first_condition; c < rule.first_condition + rule.condition_count; ++c) {
                const std::int32_t k = plan.conditions[c].tally;
                if (last_user[static_cast<std::size_t>(k)] == static_cast<std::int32_t>(t)) continue;
                last_user[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(t);
                used[t].push_back(k);
            }
        }
    }
    return used;
}

// Which types (below types_held()) a cell of the used part holds, as far as it takes to find
// that every tally is read by the rules of a type held: the look stops there, and the types
// not yet seen count as held. Empty when every tally is read.
std::vector<bool> types_held_by_cells(const Automaton& a, const StepPlan& plan,
                                      const std::vector<std::vector<std::int32_t>>& tallies_of_type) {
    std::vector<bool> read(plan.tallies.size(), false);
    std::size_t unread = plan.tallies.size();
    std::vector<bool> held(plan.types.size(), false);
    std::array<bool, 256> seen{};
    const std::int32_t columns = a.visited_columns();
    const std::int32_t rows = a.visited_rows();
    for (std::int32_t x = 0; x < columns && unread > 0; ++x) {
        const Cell* column = a.cells.column(x);
        for (std::int32_t y = 0; y < rows; ++y) seen[static_cast<std::uint8_t>(column[y])] = true;
        for (std::size_t t = 0; t < tallies_of_type.size(); ++t) {
            if (held[t] || !seen[t]) continue;
            held[t] = true;
            for (const std::int32_t k : tallies_of_type[t]) {
                if (read[static_cast<std::size_t>(k)]) continue;
                read[static_cast<std::size_t>(k)] = true;
                --unread;
            }
        }
    }
    if (unread == 0) return {};
    for (std::size_t t = tallies_of_type.size(); t < held.size(); ++t) held[t] = true;  // never tried
    return held;
}

// No cell tries the rules of a type no cell holds: they draw nothing and need no counts. The
// plan without the rules of the types `held` says no cell holds, and without the tallies and
// lists only those rules used; the rest keep their order, so it is the plan a build that left
// those types out from the start would make.
StepPlan without_types(StepPlan&& full, const std::vector<bool>& held) {
    StepPlan plan;
    std::vector<std::int32_t> new_tally(full.tallies.size(), -1), new_list(full.lists.size(), -1);
    for (std::size_t t = 0; t < full.types.size(); ++t) {
        const PlannedType& type = full.types[t];
        PlannedType kept{static_cast<std::uint32_t>(plan.rules.size()), 0};
        if (held[t]) {
            for (std::uint32_t r = type.first_rule; r < type.first_rule + type.rule_count; ++r) {
                PlannedRule rule = full.rules[r];
                const std::uint32_t first = rule.first_condition;
                rule.first_condition = static_cast<std::uint32_t>(plan.conditions.size());
                for (std::uint32_t c = first; c < first + rule.condition_count; ++c) {
                    PlannedCondition condition = full.conditions[c];
                    std::int32_t& tally = new_tally[static_cast<std::size_t>(condition.tally)];
                    if (tally < 0) {
                        Tally moved = full.tallies[static_cast<std::size_t>(condition.tally)];
                        std::int32_t& list = new_list[static_cast<std::size_t>(moved.list)];
                        if (list < 0) {
                            list = static_cast<std::int32_t>(plan.lists.size());
                            plan.lists.push_back(std::move(full.lists[static_cast<std::size_t>(moved.list)]));
                        }
                        moved.list = list;
                        tally = static_cast<std::int32_t>(plan.tallies.size());
                        plan.tallies.push_back(moved);
                    }
                    condition.tally = tally;
                    plan.conditions.push_back(condition);
                }
                plan.rules.push_back(rule);
                ++kept.rule_count;
            }
        }
        plan.types.push_back(kept);
    }
    return plan;
}

}  // namespace

StepPlan StepPlan::of(const Automaton& a) {
    StepPlan plan = Builder(a).build();
    // Counts that only the rules of types no cell holds would read are left out. Finding them
    // costs a look at the cells that stops once every count is known to be read: on a grid
    // that holds the types with counts (or Life's dead cells, whose rule reads the one count
    // Life has), a column or a few.
    const std::vector<bool> held = types_held_by_cells(a, plan, tallies_by_type(plan));
    if (held.empty()) return plan;
    return without_types(std::move(plan), held);
}

std::uint32_t StepPlan::most_rules() const {
    std::uint32_t most = 0;
    for (std::size_t v = 0; v < types_held(); ++v) most = std::max(most, types[v].rule_count);
    return most;
}

bool StepPlan::all_certain() const {
    return std::all_of(rules.begin(), rules.end(),
                       [](const PlannedRule& r) { return r.chance <= 0 || r.chance >= 100; });
}

}  // namespace cellsim::plan
