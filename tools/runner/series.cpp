#include "tools/runner/series.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace cellsim::runner {

void Series::add(std::uint64_t generation, const Population& population) {
    generations_.push_back(generation);
    counts_.insert(counts_.end(), population.of_type.begin(), population.of_type.end());
    counts_.push_back(population.no_type);
}

std::vector<std::int64_t> sample_row(std::uint64_t generation, const Population& population) {
    std::vector<std::int64_t> row;
    row.reserve(population.of_type.size() + 2);
    row.push_back(static_cast<std::int64_t>(generation));
    row.insert(row.end(), population.of_type.begin(), population.of_type.end());
    row.push_back(population.no_type);
    return row;
}

namespace {

template <typename T>
void put(std::vector<char>& out, const T* values, std::size_t n) {
    if (n == 0) return;  // an empty vector's data() may be null
    const auto* bytes = reinterpret_cast<const char*>(values);
    out.insert(out.end(), bytes, bytes + n * sizeof(T));
}

template <typename T>
bool get(std::span<const char>& in, T* values, std::size_t n) {
    if (n > in.size() / sizeof(T)) return false;
    if (n == 0) return true;  // an empty vector's data() may be null
    std::memcpy(values, in.data(), n * sizeof(T));
    in = in.subspan(n * sizeof(T));
    return true;
}

}  // namespace

std::vector<char> Series::to_bytes() const {
    std::vector<char> out;
    const std::array<std::uint64_t, 2> header{types_, generations_.size()};
    put(out, header.data(), header.size());
    put(out, generations_.data(), generations_.size());
    put(out, counts_.data(), counts_.size());
    return out;
}

std::optional<Series> Series::from_bytes(std::span<const char> bytes) {
    std::array<std::uint64_t, 2> header{};
    if (!get(bytes, header.data(), header.size())) return std::nullopt;
    const auto [types, rows] = header;
    // Sizes are checked against the bytes there are before anything is allocated.
    const std::uint64_t words = bytes.size() / 8;
    if (rows > 0 && (types >= words || types + 2 > words / rows)) return std::nullopt;
    Series series(static_cast<std::size_t>(types));
    series.generations_.resize(static_cast<std::size_t>(rows));
    series.counts_.resize(static_cast<std::size_t>(rows * (types + 1)));
    if (!get(bytes, series.generations_.data(), series.generations_.size()) ||
        !get(bytes, series.counts_.data(), series.counts_.size()) || !bytes.empty()) {
        return std::nullopt;
    }
    return series;
}

}  // namespace cellsim::runner
