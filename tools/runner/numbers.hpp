// A number that is the whole of a command-line text: no blanks, no sign but the type's own, no
// trailing characters.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace cellsim::runner {

// The number `text` spells in full, or nullopt (also beyond the type's range). A double reads as
// from_chars reads it, "inf" and "nan" included: the callers bound what they take.
template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace cellsim::runner
