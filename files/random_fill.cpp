#include "files/random_fill.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <set>

#include "files/text_grid.hpp"

namespace cellsim {

namespace {

// Fractions that add up to one in decimal may come to a hair above it in binary.
constexpr double kSumSlack = 1e-9;

std::optional<double> fraction_from(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

namespace {

// The first share out of range or listed twice, in the order given; empty when none is.
std::string share_problem(const std::vector<FillShare>& shares) {
    std::set<std::string, std::less<>> seen;
    for (const FillShare& share : shares) {
        if (!(share.fraction >= 0.0 && share.fraction <= 1.0)) {
            return "the share of " + share.type + " is no number from 0 to 1";
        }
        if (!seen.emplace(share.type).second) return share.type + " is listed twice";
    }
    return {};
}

}  // namespace

std::string check_fill(const std::vector<FillShare>& shares) {
    if (std::string problem = share_problem(shares); !problem.empty()) return problem;
    double sum = 0.0;
    for (const FillShare& share : shares) sum += share.fraction;
    if (sum > 1.0 + kSumSlack) return "the shares add up to more than 1";
    return {};
}

std::variant<std::vector<FillShare>, std::string> parse_fill(std::string_view text) {
    std::vector<FillShare> shares;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The last '=' splits, so that a type's name may hold one.
        const std::size_t eq = item.rfind('=');
        if (eq == std::string_view::npos || eq == 0) {
            // A fault in a share before this one is told first, as it stands first.
            if (std::string problem = share_problem(shares); !problem.empty()) return problem;
            return "'" + std::string(item) + "' is no TYPE=FRACTION";
        }
        // A fraction that is no number is out of range.
        shares.push_back({std::string(item.substr(0, eq)),
                          fraction_from(item.substr(eq + 1)).value_or(std::numeric_limits<double>::quiet_NaN())});
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (std::string problem = check_fill(shares); !problem.empty()) return problem;
    return shares;
}

std::optional<Cell> find_cell_type(const Automaton& automaton, std::string_view type) {
    std::int32_t found = -1;
    if (const auto named = automaton.type_by_name.find(std::string(type)); named != automaton.type_by_name.end()) {
        found = named->second;
    } else {
        std::uint32_t index = 0;
        const char* end = type.data() + type.size();
        const auto [ptr, ec] = std::from_chars(type.data(), end, index);
        if (ec == std::errc{} && ptr == end && index < automaton.cell_types.size()) {
            found = static_cast<std::int32_t>(index);
        }
    }
    // A cell holds 8 bits: a type beyond them could never stand in the grid.
    if (found < 0 || found > 127) return std::nullopt;
    return static_cast<Cell>(found);
}

std::variant<std::vector<TypeShare>, std::string> resolve_fill(const Automaton& automaton,
                                                              const std::vector<FillShare>& shares) {
    std::vector<TypeShare> resolved;
    std::set<Cell> seen;
    for (const FillShare& share : shares) {
        const std::optional<Cell> type = find_cell_type(automaton, share.type);
        if (!type) return "no cell type is named or numbered " + share.type;
        if (!seen.insert(*type).second) {
            return share.type + " names a cell type listed before";
        }
        resolved.push_back({*type, share.fraction});
    }
    return resolved;
}

FillDraws::FillDraws(const std::vector<TypeShare>& shares, Cell rest, std::uint64_t seed)
    : rest_(rest), generator_(seed) {
    double total = 0.0;
    for (const TypeShare& share : shares) {
        running_.push_back(total += share.fraction);
        types_.push_back(share.type);
    }
}

void random_fill(Automaton& automaton, const std::vector<TypeShare>& shares, std::uint64_t seed) {
    LoadedGrid grid(loadable_columns(automaton), loadable_rows(automaton));
    FillDraws draws(shares, to_cell(automaton.default_cell), seed);
    for (std::int32_t y = 0; y < grid.rows; ++y)
        for (std::int32_t x = 0; x < grid.columns; ++x) grid.at(x, y) = draws.next();
    replace_cells(automaton, grid);
}

}  // namespace cellsim
