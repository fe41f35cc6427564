// settings.ini: the window size, and where the step's random numbers come from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "automaton/per_cell_random.hpp"

namespace cellsim {

// A larger settings.ini is not read: the defaults hold.
inline constexpr std::uint64_t max_settings_bytes = 1024 * 1024;

// The integer under [section] key= in an INI file, section and key names in any letter case
// (the first such key counts); a key line may be indented. The default when the file (a regular
// file of at most max_settings_bytes), the section or the key is missing, or when the value is
// not a whole number that fits an int.
// The text under [section] key=, found as ini_read_int finds it; nothing where that gives the
// default.
std::optional<std::string> ini_read_string(const std::string& path, const std::string& section,
                                           const std::string& key);

int ini_read_int(const std::string& path, const std::string& section, const std::string& key,
                 int default_value);

struct WindowSize {
    std::int16_t width = 640;
    std::int16_t height = 480;
};

// [Resolution] width (default 640) and height (default 480). A value that is no usable window
// side (zero, negative, not a number, beyond 16 bits) keeps its default.
WindowSize read_window_size(const std::string& path);

// [Step] random: per-cell (in any letter case) for RandomMode::PerCell; anything else, or
// nothing, keeps the default order (RandomMode::Sequential).
RandomMode read_random_mode(const std::string& path);

// [Display] palette: rules (in any letter case) for the 8-bit palette made of the rule set's
// colours; anything else, or nothing, keeps the library's default palette.
bool read_rules_palette(const std::string& path);

}  // namespace cellsim
