#include "files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace cellsim {

namespace {

Outcome failed(const std::string& path, int error) {
    return Outcome::failure("FILE NOT SAVED: " + path + " (" + std::strerror(error) + ")");
}

// Closes the descriptor and removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : name_(pattern.begin(), pattern.end()) {
        name_.push_back('\0');
        fd_ = ::mkstemp(name_.data());
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !kept_) ::unlink(name_.data());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const char* name() const { return name_.data(); }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void keep() { kept_ = true; }

private:
    std::vector<char> name_;
    int fd_ = -1;
    bool created_ = false;
    bool kept_ = false;
};

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Outcome write_whole_file(const std::string& path, std::string_view contents) {
    const std::filesystem::path target(path);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    TemporaryFile temporary((dir / ("." + target.filename().string() + ".XXXXXX")).string());
    if (temporary.fd() < 0) return failed(path, errno);
    // mkstemp makes the file private; a new file gets the usual permissions, a replaced one its own.
    struct stat old {};
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~umask_now);
    if (::fchmod(temporary.fd(), mode) != 0) return failed(path, errno);
    if (!write_all(temporary.fd(), contents)) return failed(path, errno);
    if (!temporary.close()) return failed(path, errno);
    if (std::rename(temporary.name(), path.c_str()) != 0) return failed(path, errno);
    temporary.keep();
    return Outcome::success();
}

}  // namespace cellsim
