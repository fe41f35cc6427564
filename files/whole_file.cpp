#include "files/whole_file.hpp"

#include "io/atomic_file.hpp"

namespace cellsim {

Outcome write_whole_file(const std::string& path, std::string_view contents) {
    if (const std::error_code error = replace_file(path, contents))
        return Outcome::failure("FILE NOT SAVED: " + path + " (" + error.message() + ")");
    return Outcome::success();
}

}  // namespace cellsim
