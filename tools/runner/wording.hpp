// Numbers with their nouns, as the runner's messages print them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cellsim::runner {

// "1 generation", "0 generations", "2 cells": every noun the runner counts takes a plain "s".
inline std::string counted(std::uint64_t n, std::string_view noun) {
    std::string text = std::to_string(n) + " " + std::string(noun);
    if (n != 1) text += 's';
    return text;
}

}  // namespace cellsim::runner
