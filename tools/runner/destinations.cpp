#include "tools/runner/destinations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "tools/runner/series.hpp"

namespace cellsim::runner {

namespace {

std::string reason(int error) { return std::strerror(error); }

// The folder a file named `path` goes into, as the system resolves it.
std::string folder_of(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Where a name leads: the folder the file is (or would be) in, by its device and inode, and
// the file's name there, after every symbolic link of the last part is followed; and the file's
// own device and inode when it exists (a hard link has another name). Two names that lead to one
// place are one file, however they are spelt.
struct Place {
    dev_t folder_device = 0;
    ino_t folder_inode = 0;
    std::string name;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    auto in_folder() const { return std::tie(folder_device, folder_inode, name); }
};

constexpr int kMostLinks = 40;  // as the system follows them

std::optional<Place> place_of(std::string path) {
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        std::vector<char> target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        const std::filesystem::path to(std::string(target.data(), static_cast<std::size_t>(n)));
        path = to.is_absolute() ? to.string() : (std::filesystem::path(folder_of(path)) / to).string();
    }
    Place place;
    struct stat folder {};
    if (::stat(folder_of(path).c_str(), &folder) != 0) return std::nullopt;
    place.folder_device = folder.st_dev;
    place.folder_inode = folder.st_ino;
    place.name = std::filesystem::path(path).filename().string();
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0) {
        place.exists = true;
        place.device = file.st_dev;
        place.inode = file.st_ino;
    }
    return place;
}

// Whether --frames writes a file of this name for a run of `steps` generations sampled every
// `every`: the name frame_path gives a sampled generation.
bool is_frame_name(const std::string& name, std::uint64_t steps, std::uint64_t every) {
    const std::size_t digits = std::max<std::size_t>(6, std::to_string(steps).size());
    if (name.size() != digits + 4 || !name.ends_with(".png")) return false;
    std::uint64_t generation = 0;
    const char* end = name.data() + digits;
    const auto [ptr, ec] = std::from_chars(name.data(), end, generation);
    if (ec != std::errc{} || ptr != end || name[0] == '+' || name[0] == '-') return false;
    return generation <= steps && is_sampled(generation, every, steps);
}

struct Written {
    std::string_view option;
    std::string path;
    Place place;
};

std::string both(const Written& a, const Written& b, std::string_view what) {
    return std::string(a.option) + " " + a.path + " and " + std::string(b.option) + " " + b.path +
           " " + std::string(what);
}

// Every file the runs write, each run's names with its seed, against each other and against the
// frames each --frames folder takes: the first two that are one file.
Outcome check_clashes(const Options& options, unsigned first_seed) {
    std::vector<Written> files;
    std::vector<Written> folders;
    for (const OptionRow& row : option_table()) {
        if (row.path == nullptr || !(options.*row.path)) continue;
        const bool folder = row.role == Role::FolderPerRun;
        if (!folder && row.role != Role::OutputOnce && row.role != Role::OutputPerRun) continue;
        const std::string& name = *(options.*row.path);
        const std::uint32_t names = name.find(kSeedMark) != std::string::npos ? options.runs : 1;
        for (std::uint32_t k = 0; k < names; ++k) {
            Written written{row.name, with_seed(name, first_seed + k), {}};
            // A folder that cannot be reached was refused already; a folder's own place is itself.
            const std::optional<Place> place =
                folder ? place_of(written.path + "/.") : place_of(written.path);
            if (!place) continue;
            written.place = *place;
            (folder ? folders : files).push_back(std::move(written));
        }
    }
    using Key = std::tuple<dev_t, ino_t, std::string>;
    std::map<Key, std::size_t> by_place;
    std::map<std::pair<dev_t, ino_t>, std::size_t> by_inode;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Place& p = files[i].place;
        const auto [at, fresh] = by_place.emplace(p.in_folder(), i);
        if (!fresh) return Outcome::failure(both(files[at->second], files[i], "are the same file"));
        if (!p.exists) continue;
        const auto [same, new_inode] = by_inode.emplace(std::pair(p.device, p.inode), i);
        if (!new_inode) return Outcome::failure(both(files[same->second], files[i], "are the same file"));
    }
    std::map<std::pair<dev_t, ino_t>, std::size_t> frame_folders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const Place& p = folders[i].place;
        const auto [at, fresh] = frame_folders.emplace(std::pair(p.folder_device, p.folder_inode), i);
        if (!fresh) return Outcome::failure(both(folders[at->second], folders[i], "are the same folder"));
    }
    for (const Written& file : files) {
        const auto at = frame_folders.find(std::pair(file.place.folder_device, file.place.folder_inode));
        if (at == frame_folders.end() || !is_frame_name(file.place.name, options.steps, options.every)) continue;
        return Outcome::failure(std::string(file.option) + " " + file.path + " is a frame that " +
                                std::string(folders[at->second].option) + " " +
                                folders[at->second].path + " writes");
    }
    return Outcome::success();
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
    return check_clashes(options, first_seed);
}

}  // namespace cellsim::runner
