// Named parameters in a rule file: ${name} stands where a number would, and takes its value from
// the command line (cellsim-run --define name=value) before the file is parsed. A file without
// "${" is parsed as it is, byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellsim {

// By name; values are numbers as written (parameter_value_fault).
using Parameters = std::map<std::string, std::string, std::less<>>;

// Why a name or a value cannot be a parameter's, or nothing when it can. A name is a letter or
// '_' followed by letters, digits and '_'; a value is a decimal number (an optional sign, digits
// with an optional point, an optional exponent), so that it stands where any number stands.
std::optional<std::string> parameter_name_fault(std::string_view name);
std::optional<std::string> parameter_value_fault(std::string_view value);

// "name=value" into its two halves, or why it is no definition.
struct Definition {
    std::string name, value;
};
std::optional<Definition> read_definition(std::string_view text, std::string& why);

// A placeholder found in a text, where it stands (line and column from 1; columns in characters).
struct Placeholder {
    std::string name;
    std::int32_t line = 0;
    std::int32_t column = 0;
};

class Substitution {
public:
    // Replaces every ${name} outside comments whose name is a parameter's; the first placeholder
    // without a value is kept in undefined() and the rest of the text is left as it was.
    Substitution(std::string_view text, const Parameters& parameters);

    const std::string& text() const { return text_; }
    const std::optional<Placeholder>& undefined() const { return undefined_; }
    // The column in the original text of a place in the substituted one (lines are the same: no
    // value holds a line break). A place inside a value is its placeholder's first column.
    std::int32_t original_column(std::int32_t line, std::int32_t column) const;

private:
    struct Shift {
        std::int32_t line = 0;
        std::int32_t column = 0;  // where the value begins, in the substituted text
        std::int32_t value_length = 0;
        std::int32_t placeholder_length = 0;
    };
    std::string text_;
    std::vector<Shift> shifts_;
    std::optional<Placeholder> undefined_;
};

// Every ${name} of a short text such as a --fill value replaced; the first name without a value
// instead, as the error.
struct TextSubstitution {
    std::string text;
    std::optional<std::string> undefined;
};
TextSubstitution substitute_parameters(std::string_view text, const Parameters& parameters);

}  // namespace cellsim
