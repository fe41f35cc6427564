/*
 * Words failed saves in one form and writes a complete text through an atomic replacement, turning
 * its error code into that message.
 */
#include "files/whole_file.hpp"

#include "io/atomic_file.hpp"

namespace cellsim {

std::string not_saved_message(const std::string& path, std::string_view why) {
    std::string text = "FILE NOT SAVED: " + path;
    if (!why.empty()) {
        text += " (";
        text += why;
        text += ')';
    }
    return text;
}

Outcome not_saved(const std::string& path, std::string_view why) {
    return Outcome::failure(not_saved_message(path, why));
}

// The code becomes text first, then takes the same path as a reason given in words.
Outcome not_saved(const std::string& path, std::error_code why) { return not_saved(path, reason(why)); }

Outcome write_whole_file(const std::string& path, std::string_view contents) {
    if (const std::error_code error = replace_file(path, contents)) return not_saved(path, error);
    return Outcome::success();
}

}  // namespace cellsim
