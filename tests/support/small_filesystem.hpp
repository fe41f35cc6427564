// A full disk on demand: a small tmpfs mounted over a directory in a mount namespace of the test
// process's own, so that nothing outside the test sees it and it goes when the process does.
// Needs root, or unprivileged user namespaces; without either the test skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace cellsim::testing {

namespace detail {

inline bool write_text(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A mount namespace of this process's own: as root directly, else inside a user namespace in
// which this user is root.
inline std::string private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        }
        if (!write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return "the user namespace could not be set up";
        }
    }
    // Mounts made from here on stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    }
    return "";
}

}  // namespace detail

// Mounts a tmpfs of `bytes` on `dir`: an empty string, or why it could not be done.
inline std::string mount_small_filesystem(const std::string& dir, std::size_t bytes) {
    if (std::string problem = detail::private_mounts(); !problem.empty()) return problem;
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("no tmpfs: ") + std::strerror(errno);
    }
    return "";
}

inline void unmount_small_filesystem(const std::string& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

// Fills the file system that holds `dir` with the file `name` until only about `spare` bytes
// are left (rounded to whole pages, as tmpfs counts). False when it could not.
inline bool fill_up(const std::string& dir, const std::string& name, std::size_t spare) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(64 * 1024, 'x');
    off_t written = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) break;
        written += n;
    }
    const bool full = errno == ENOSPC;
    const bool trimmed = ::ftruncate(fd, written > static_cast<off_t>(spare) ? written - static_cast<off_t>(spare) : 0) == 0;
    ::close(fd);
    return full && trimmed;
}

}  // namespace cellsim::testing
