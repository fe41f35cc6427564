// settings.ini: the window size, the program's one setting.
#pragma once

#include <cstdint>
#include <string>

namespace cellsim {

// A larger settings.ini is not read: the defaults hold.
inline constexpr std::uint64_t max_settings_bytes = 1024 * 1024;

// The integer under [section] key= in an INI file, section and key names in any letter case
// (the first such key counts); a key line may be indented. The default when the file (a regular
// file of at most max_settings_bytes), the section or the key is missing, or when the value is
// not a whole number that fits an int.
int ini_read_int(const std::string& path, const std::string& section, const std::string& key,
                 int default_value);

struct WindowSize {
    std::int16_t width = 640;
    std::int16_t height = 480;
};

// [Resolution] width (default 640) and height (default 480). A value that is no usable window
// side (zero, negative, not a number, beyond 16 bits) keeps its default.
WindowSize read_window_size(const std::string& path);

}  // namespace cellsim
