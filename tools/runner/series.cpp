/*
 * Flattens one sample into a row of integers: generation 7 with type counts 3 and 5 and 2 cells of
 * no type gives 7, 3, 5, 2.
 */
#include "tools/runner/series.hpp"

namespace cellsim::runner {

std::vector<std::int64_t> sample_row(std::uint64_t generation, const Population& population) {
    std::vector<std::int64_t> row;
    row.reserve(population.of_type.size() + 2);
    row.push_back(static_cast<std::int64_t>(generation));
    row.insert(row.end(), population.of_type.begin(), population.of_type.end());
    row.push_back(population.no_type);
    return row;
}

}  // namespace cellsim::runner
