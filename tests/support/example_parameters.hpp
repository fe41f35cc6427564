// The values a bundled rule file with parameters names in its comment ("--define beta=0.3"),
// which its tests load it with, as its readers are told to.
#pragma once

#include <string>
#include <string_view>

#include "rules/parameters.hpp"

namespace cellsim::testing {

inline Parameters example_parameters(std::string_view text) {
    Parameters values;
    constexpr std::string_view mark = "--define ";
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        const std::size_t start = at + mark.size();
        const std::size_t end = text.find_first_of(" \t\r\n", start);
        std::string why;
        if (auto d = read_definition(text.substr(start, end - start), why)) values.emplace(d->name, d->value);
    }
    return values;
}

}  // namespace cellsim::testing
