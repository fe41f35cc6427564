// Notes a saved file carries about where it came from (key: value pairs), each format in the
// place it has for them: PNG text chunks, RLE #C lines, SVG comments, a GIF comment.
#pragma once

#include <span>
#include <string>
#include <utility>

namespace cellsim {

using FileNote = std::pair<std::string, std::string>;
using FileNotes = std::span<const FileNote>;

}  // namespace cellsim
