/*
 * Replaces ${name} placeholders in a text by values from a map, and checks the names and values
 * that such a map is to hold. read_definition splits a definition at its first '=' and passes the
 * halves through the two fault functions. The Substitution constructor builds the new text in one
 * pass from left to right and records a Shift for each replaced placeholder. original_column later
 * walks those records to turn a column of the new text back into one of the original.
 */
#include "rules/parameters.hpp"

namespace cellsim {

namespace {

bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of a placeholder "${name}" at the start of text, 0 when there is none.
std::size_t placeholder_at(std::string_view text) {
    // The shortest placeholder, "${a}", has four characters; the size test also keeps text[2]
    // within bounds.
    if (!text.starts_with("${") || text.size() < 4 || !name_start(text[2])) return 0;
    std::size_t i = 3;
    while (i < text.size() && name_char(text[i])) ++i;
    // For "${ab}" the scan stops at i = 4, on the brace, and the length is 5. "${a-b}" stops at
    // '-' and gives 0, so it is copied as plain text.
    return i < text.size() && text[i] == '}' ? i + 1 : 0;
}

// A UTF-8 continuation byte does not start a character, as the reader counts columns.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

std::optional<std::string> parameter_name_fault(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (!name_start(name.front())) return "a name begins with a letter or '_'";
    for (char c : name)
        if (!name_char(c)) return "a name holds only letters, digits and '_'";
    return std::nullopt;
}

std::optional<std::string> parameter_value_fault(std::string_view value) {
    std::size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." fails.
    std::size_t digits = 0;
    while (i < value.size() && digit(value[i])) ++i, ++digits;
    if (i < value.size() && value[i] == '.') {
        ++i;
        while (i < value.size() && digit(value[i])) ++i, ++digits;
    }
    if (digits > 0 && i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < value.size() && (value[j] == '+' || value[j] == '-')) ++j;
        const std::size_t exponent_start = j;
        while (j < value.size() && digit(value[j])) ++j;
        // i moves past the exponent only when it has a digit. For "1e+" i stays on the 'e', and
        // the end test below rejects the value.
        if (j > exponent_start) i = j;
    }
    if (digits == 0 || i != value.size()) return "a value is a number such as 42, -3, 0.001 or 1e-4";
    return std::nullopt;
}

std::optional<Definition> read_definition(std::string_view text, std::string& why) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        why = "NAME=VALUE expected";
        return std::nullopt;
    }
    Definition d{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
    if (auto fault = parameter_name_fault(d.name)) {
        why = *fault;
        return std::nullopt;
    }
    if (auto fault = parameter_value_fault(d.value)) {
        why = *fault;
        return std::nullopt;
    }
    return d;
}

Substitution::Substitution(std::string_view text, const Parameters& parameters) {
    if (text.find("${") == std::string_view::npos) {
        text_ = text;
        return;
    }
    text_.reserve(text.size());
    std::int32_t line = 1, column = 1;        // in the original
    std::int32_t out_column = 1;              // in the substituted text
    std::size_t i = 0;
    // Moves both columns by the same step, and only for bytes that start a character; a line break
    // resets both.
    const auto copy_character = [&] {
        text_ += text[i];
        if (text[i] == '\n') line += 1, column = 1, out_column = 1;
        else if (starts_character(text[i])) ++column, ++out_column;
        ++i;
    };
    while (i < text.size()) {
        // A comment is passed over whole: it may say "${name}" without meaning a placeholder.
        if (text.substr(i).starts_with("<!--")) {
            // The search starts behind the opening "<!--", so "<!-->" does not close itself. A
            // comment without an end runs to the end of the text.
            const std::size_t end = text.find("-->", i + 4);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end + 3;
            while (i < stop) copy_character();
            continue;
        }
        if (const std::size_t length = undefined_ ? 0 : placeholder_at(text.substr(i)); length > 0) {
            const std::string_view name = text.substr(i + 2, length - 3);
            const auto value = parameters.find(name);
            if (value == parameters.end()) {
                // Without a continue, the '$' falls through to copy_character. From here on
                // undefined_ stops further lookups, so later placeholders stay as written even
                // when they have values.
                undefined_ = Placeholder{std::string(name), line, column};
            } else {
                // Recorded before out_column moves on, since the shift needs the column where the
                // value begins. The value itself is not scanned again for placeholders.
                shifts_.push_back({line, out_column, static_cast<std::int32_t>(value->second.size()),
                                   static_cast<std::int32_t>(length)});
                text_ += value->second;
                i += length;
                column += static_cast<std::int32_t>(length);
                out_column += static_cast<std::int32_t>(value->second.size());
                continue;
            }
        }
        copy_character();
    }
}

std::int32_t Substitution::original_column(std::int32_t line, std::int32_t column) const {
    std::int32_t shift = 0;
    for (const Shift& s : shifts_) {
        if (s.line != line || s.column > column) continue;
        if (column < s.column + s.value_length) return s.column - shift;  // inside the value
        // Shifts lie in column order, so this sums the ones to the left. With "${nn}" at column 4
        // replaced by "7", the shift is 1 - 5 = -4, and column 5 maps back to 9.
        shift += s.value_length - s.placeholder_length;
    }
    return column - shift;
}

TextSubstitution substitute_parameters(std::string_view text, const Parameters& parameters) {
    const Substitution substituted(text, parameters);
    if (const std::optional<Placeholder>& missing = substituted.undefined()) return {{}, missing->name};
    return {substituted.text(), std::nullopt};
}

}  // namespace cellsim
