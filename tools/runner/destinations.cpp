#include "tools/runner/destinations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace cellsim::runner {

namespace {

std::string reason(int error) { return std::strerror(error); }

// The folder a file named `path` goes into, as the system resolves it.
std::string folder_of(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

}  // namespace

Outcome check_output_folder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Outcome::failure(errno == ENOENT ? "the folder " + path + " does not exist"
                                                : "the folder " + path + " cannot be reached (" +
                                                      reason(errno) + ")");
    }
    if (!S_ISDIR(info.st_mode)) return Outcome::failure(path + " is not a folder");
    // The process's own rights, as creating a file there would meet them.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return Outcome::failure("the folder " + path + " takes no new files (" + reason(errno) + ")");
    }
    return Outcome::success();
}

Outcome check_output_file(const std::string& path) {
    if (std::filesystem::path(path).filename().empty()) {
        return Outcome::failure(path + " names a folder, not a file");
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // ENOTDIR: a file stands where a folder of the path should; the folder's check says so.
        if (errno != ENOENT && errno != ENOTDIR) {
            return Outcome::failure(path + " cannot be reached (" + reason(errno) + ")");
        }
        return check_output_folder(folder_of(path));
    }
    if (!S_ISREG(info.st_mode)) return Outcome::failure(path + " is there and is not a regular file");
    // Opened for writing without O_CREAT or O_TRUNC, and closed at once: the file stays as it is.
    // access() would not do: it says yes to root for a file the system will not let it write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Outcome::failure(path + " cannot be written (" + reason(errno) + ")");
    ::close(fd);
    // Root may open a read-only file; its mode bits say the save must not replace it.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return Outcome::failure(path + " cannot be written (" + reason(EACCES) + ")");
    }
    // A file that exists can be replaced whole only when its folder takes new files too.
    return check_output_folder(folder_of(path));
}

Outcome check_destinations(const Options& options, unsigned first_seed) {
    for (const OptionRow& row : option_table()) {
        if (row.path == nullptr || !(options.*row.path)) continue;
        const bool folder = row.role == Role::FolderPerRun;
        const bool file = row.role == Role::OutputOnce || row.role == Role::OutputPerRun;
        if (!folder && !file) continue;
        const std::string& name = *(options.*row.path);
        const bool per_seed = name.find(kSeedMark) != std::string::npos;
        const std::uint32_t names = per_seed ? options.runs : 1;
        for (std::uint32_t k = 0; k < names; ++k) {
            const std::string path = with_seed(name, first_seed + k);
            const Outcome ok = folder ? check_output_folder(path) : check_output_file(path);
            if (!ok) return Outcome::failure("cannot write " + std::string(row.name) + " " + path + ": " + ok.message);
        }
    }
    return Outcome::success();
}

}  // namespace cellsim::runner
