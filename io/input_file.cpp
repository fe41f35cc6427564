/*
 * Opens regular files and reads them, handing failures back as InputError values.
 * InputFile::open() starts from CannotOpen and reaches None only once stat(), open() and fstat()
 * have all succeeded on a regular file; read() refuses in any other state. read_fully() repeats
 * read(), and read_whole_file() uses both under a byte limit. One InputFile owns the descriptor at
 * a time: a move hands it on and the destructor closes it, so early returns need no clean-up.
 */
#include "io/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace cellsim {

std::string file_kind(std::uint32_t st_mode) {
    switch (st_mode & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFDIR: return "a directory";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        default: return "not a regular file";
    }
}

std::string not_regular_file_message(const std::string& path, const std::string& kind) {
    return "NOT A REGULAR FILE: " + path + " (" + kind + ")";
}

InputFile InputFile::open(const std::string& path) {
    InputFile file;
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return file;
    if (!S_ISREG(before.st_mode)) {
        file.error_ = InputError::NotRegular;
        file.kind_ = file_kind(before.st_mode);
        return file;
    }
    // O_NONBLOCK: should a FIFO have taken the file's place since stat(), open() returns at once.
    // It changes nothing for the reads of a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return file;
    // The descriptor goes into file before the checks below, so a failed result still closes it
    // when it is destroyed.
    file.fd_ = fd;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        file.error_ = InputError::ReadFailed;
        return file;
    }
    if (!S_ISREG(opened.st_mode)) {
        file.error_ = InputError::NotRegular;
        file.kind_ = file_kind(opened.st_mode);
        return file;
    }
    file.size_ = static_cast<std::uint64_t>(opened.st_size);
    file.error_ = InputError::None;
    return file;
}

// Leaving -1 in the source keeps its destructor from closing the descriptor this object now owns.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      kind_(std::move(other.kind_)),
      size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        kind_ = std::move(other.kind_);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::ptrdiff_t InputFile::read(std::span<char> buffer) {
    if (error_ != InputError::None) return -1;
    for (;;) {
        const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
        if (count >= 0) return count;
        // EINTR means a signal came before any byte was read, so the call is repeated instead of
        // being reported as an I/O error.
        if (errno != EINTR) return -1;
    }
}

std::ptrdiff_t InputFile::read_fully(std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // A short count is not the end of the file: asked for 100 bytes and given 60, the loop
        // asks for the other 40. Only a count of 0 ends it early.
        const std::ptrdiff_t count = read(buffer.subspan(filled));
        if (count < 0) return -1;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

WholeFile read_whole_file(const std::string& path, std::uint64_t max_bytes) {
    WholeFile whole;
    InputFile file = InputFile::open(path);
    if (!file) {
        whole.error = file.error();
        whole.kind = file.kind();
        return whole;
    }
    if (file.size() > max_bytes) {
        whole.error = InputError::TooLarge;
        return whole;
    }
    whole.bytes.resize(static_cast<std::size_t>(file.size()));
    std::ptrdiff_t count = file.read_fully(whole.bytes);
    if (count < 0) {
        whole.error = InputError::ReadFailed;
        whole.bytes.clear();
        return whole;
    }
    whole.bytes.resize(static_cast<std::size_t>(count));
    if (whole.bytes.size() < file.size()) return whole;  // it shrank meanwhile: what it holds now
    // A file that grew since fstat(): the rest, a piece at a time, as long as the limit allows.
    char piece[4096];
    while ((count = file.read(piece)) > 0) {
        // With a limit of 100, a file of 90 bytes that has grown to 105 gives a piece of 15 here,
        // and 90 + 15 is over the limit. A file that reports size 0 yet has contents, as many in
        // /proc do, is read wholly by this loop.
        if (whole.bytes.size() + static_cast<std::uint64_t>(count) > max_bytes) {
            whole.error = InputError::TooLarge;
            whole.bytes.clear();
            return whole;
        }
        whole.bytes.append(piece, static_cast<std::size_t>(count));
    }
    if (count < 0) {
        whole.error = InputError::ReadFailed;
        whole.bytes.clear();
    }
    return whole;
}

}  // namespace cellsim
