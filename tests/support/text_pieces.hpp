// Reads a text grid handed over in small pieces, as a slow file or pipe would deliver it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "files/text_grid.hpp"

namespace cellsim::testing {

inline TextGridResult read_in_pieces(std::string_view text, std::size_t piece, std::int32_t columns,
                                     std::int32_t rows, const char* path = "g.txt") {
    std::size_t at = 0;
    auto read = [&](std::span<char> buffer) -> std::ptrdiff_t {
        const std::size_t count = std::min({piece, buffer.size(), text.size() - at});
        std::copy_n(text.data() + at, count, buffer.data());
        at += count;
        return static_cast<std::ptrdiff_t>(count);
    };
    return read_text_grid(read, path, columns, rows);
}

}  // namespace cellsim::testing
