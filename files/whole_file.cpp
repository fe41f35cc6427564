#include "files/whole_file.hpp"

#include <utility>

namespace cellsim {

PendingFile::PendingFile(std::string path) : replacement_(path) {
    // The replacement may be written by path: a C stream on it is the caller's pen.
    if (replacement_) file_.reset(std::fopen(replacement_.temp_path().c_str(), "wb"));
}

// The replacement's destructor removes the temporary file when it was never committed.
PendingFile::~PendingFile() = default;

bool PendingFile::commit() {
    if (!file_) return false;
    const bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    const bool closed = std::fclose(file_.release()) == 0;
    return written && closed && !replacement_.commit();
}

bool replace_file_through_stream(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    PendingFile file(path);
    return file.is_open() && write(file.stream()) && file.commit();
}

Outcome write_whole_file(const std::string& path, std::string_view contents) {
    if (const std::error_code error = replace_file(path, contents))
        return Outcome::failure("FILE NOT SAVED: " + path + " (" + error.message() + ")");
    return Outcome::success();
}

}  // namespace cellsim
