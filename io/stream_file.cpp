#include "io/stream_file.hpp"

#include <cerrno>
#include <utility>

namespace cellsim {

PendingFile::PendingFile(std::string path) : replacement_(path) {
    // The replacement may be written by path: a C stream on it is the caller's pen.
    if (replacement_) file_.reset(std::fopen(replacement_.temp_path().c_str(), "wb"));
}

// The replacement's destructor removes the temporary file when it was never committed.
PendingFile::~PendingFile() = default;

namespace {

// The C library's last error, or a plain input/output error when it left none.
std::error_code stream_error() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

}  // namespace

std::error_code PendingFile::commit() {
    if (!file_) return replacement_.error() ? replacement_.error() : stream_error();
    errno = 0;
    const bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    const std::error_code write_error = stream_error();
    const bool closed = std::fclose(file_.release()) == 0;
    if (!written) return write_error;
    if (!closed) return stream_error();
    return replacement_.commit();
}

std::error_code replace_file_through_stream(const std::string& path,
                                            const std::function<bool(std::FILE*)>& write) {
    PendingFile file(path);
    if (!file.is_open()) return file.error() ? file.error() : stream_error();
    errno = 0;
    // errno as the failed write left it, before closing the file can change it.
    if (!write(file.stream())) return stream_error();
    return file.commit();
}

}  // namespace cellsim
