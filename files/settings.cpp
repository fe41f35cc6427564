#include "files/settings.hpp"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "io/input_file.hpp"

namespace cellsim {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

struct Lookup {
    std::string_view section;
    std::string_view key;
    std::optional<std::string> value;
};

int take_first_match(void* user, const char* section, const char* key, const char* value) {
    auto& lookup = *static_cast<Lookup*>(user);
    if (!lookup.value && same_name(section, lookup.section) && same_name(key, lookup.key)) {
        lookup.value = value;
    }
    return 1;  // a line the parser did not like is no reason to stop
}

std::optional<int> whole_number(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::int16_t window_side(const std::string& path, const char* key, std::int16_t default_value) {
    const int value = ini_read_int(path, "Resolution", key, default_value);
    return value >= 1 && value <= INT16_MAX ? static_cast<std::int16_t>(value) : default_value;
}

// Every line with its leading blanks removed.
std::string without_indentation(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == ' ' || c == '\t')) continue;
        lines += c;
        line_start = c == '\n';
    }
    return lines;
}

}  // namespace

std::optional<std::string> ini_read_string(const std::string& path, const std::string& section,
                                           const std::string& key) {
    // Read here rather than by the INI library: only a regular file (a FIFO named settings.ini
    // would block start-up for ever), and of a size a settings file can have.
    const WholeFile file = read_whole_file(path, max_settings_bytes);
    if (file.error != InputError::None) return std::nullopt;
    // The library reads an indented line as the continuation of the value above it and drops
    // it; a line of this file is a key whatever its indentation.
    const std::string text = without_indentation(file.bytes);
    Lookup lookup{section, key, std::nullopt};
    if (ini_parse_string(text.c_str(), take_first_match, &lookup) < 0) return std::nullopt;
    return lookup.value;
}

int ini_read_int(const std::string& path, const std::string& section, const std::string& key,
                 int default_value) {
    const std::optional<std::string> value = ini_read_string(path, section, key);
    if (!value) return default_value;
    return whole_number(*value).value_or(default_value);
}

WindowSize read_window_size(const std::string& path) {
    const WindowSize defaults;
    return {window_side(path, "width", defaults.width), window_side(path, "height", defaults.height)};
}

RandomMode read_random_mode(const std::string& path) {
    const std::optional<std::string> value = ini_read_string(path, "Step", "random");
    if (value && same_name(*value, "per-cell")) return RandomMode::PerCell;
    return RandomMode::Sequential;
}

bool read_rules_palette(const std::string& path) {
    const std::optional<std::string> value = ini_read_string(path, "Display", "palette");
    return value && same_name(*value, "rules");
}

}  // namespace cellsim
