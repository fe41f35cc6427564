// The result of an operation that can meet a bad file: the front end decides what to do with it.
#pragma once

#include <string>
#include <utility>

namespace cellsim {

struct Outcome {
    bool ok = true;
    std::string message;         // the text shown to the user on failure
    bool out_of_memory = false;  // the failure was memory running out, not the input
    std::string warning;         // on success, what the user should still know (a grid cut)

    static Outcome success() { return {}; }
    static Outcome failure(std::string text) { return {false, std::move(text), false, {}}; }
    static Outcome no_memory(std::string text) { return {false, std::move(text), true, {}}; }
    explicit operator bool() const { return ok; }
};

}  // namespace cellsim
