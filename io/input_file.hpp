// Files the program reads: regular files only, opened without ever blocking, within a size limit.
//
// Opening a FIFO for reading blocks until a writer comes, and a device such as /dev/zero never
// ends; neither is a grid or a rule file. So the path is looked at with stat() before it is
// opened, opened with O_NONBLOCK, and looked at again with fstat() in case it was swapped in
// between. Nothing here throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cellsim {

enum class InputError {
    None,
    CannotOpen,  // missing, no access, a bad path
    NotRegular,  // a directory, FIFO, device or socket
    TooLarge,    // beyond the caller's limit
    ReadFailed,  // an I/O error while reading
};

// What a path that is no regular file is, for messages: "a directory", "a FIFO", ...
std::string file_kind(std::uint32_t st_mode);

// The grid loaders' message for such a path: "NOT A REGULAR FILE: PATH (a FIFO)".
std::string not_regular_file_message(const std::string& path, const std::string& kind);

// A regular file open for reading; closed when it goes out of scope.
class InputFile {
public:
    static InputFile open(const std::string& path);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    explicit operator bool() const { return error_ == InputError::None; }
    InputError error() const { return error_; }
    // For NotRegular: what the path is ("a FIFO"); empty otherwise.
    const std::string& kind() const { return kind_; }
    // The size fstat() gave when the file was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to buffer.size() bytes: how many were read, 0 at the end, -1 on an error.
    std::ptrdiff_t read(std::span<char> buffer);
    // Fills the buffer unless the file ends first: how many bytes were read, -1 on an error.
    std::ptrdiff_t read_fully(std::span<char> buffer);

private:
    InputFile() = default;

    int fd_ = -1;
    InputError error_ = InputError::CannotOpen;
    std::string kind_;
    std::uint64_t size_ = 0;
};

struct WholeFile {
    InputError error = InputError::None;
    std::string kind;   // as InputFile::kind()
    std::string bytes;  // the file's bytes when error is None
};

// Reads a regular file of at most max_bytes whole. The size is checked before anything is read,
// and no more memory is reserved than the file holds; a file that grows while it is read past
// max_bytes is TooLarge as well.
WholeFile read_whole_file(const std::string& path, std::uint64_t max_bytes);

}  // namespace cellsim
