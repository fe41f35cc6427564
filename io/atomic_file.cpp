#include "io/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace cellsim {

namespace {

// The temporary files that exist right now, for the signal handler. A handler may only touch
// lock-free atomics and fixed buffers: a slot's path is complete whenever its state is Live.
enum SlotState : int { Free, Filling, Live };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

constexpr std::size_t kSlots = 16;
std::array<Slot, kSlots> slots;
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 3> kWatchedSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kWatchedSignals.size()> previous_actions;
std::once_flag handlers_installed;

std::size_t signal_index(int signal_number) {
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
        if (kWatchedSignals[i] == signal_number) return i;
    return 0;
}

// Removes the temporary files, then lets the signal do what it did before this handler came:
// the previous handler runs, or the default action ends the process. A handler that returns
// leaves the program running, and this one watching again.
void unlink_live_slots() {
    for (Slot& slot : slots)
        if (slot.state.load() == Live) ::unlink(slot.path);
}

extern "C" void remove_temporary_files(int signal_number) {
    const int saved_errno = errno;
    unlink_live_slots();
    struct sigaction ours {};
    ::sigaction(signal_number, &previous_actions[signal_index(signal_number)], &ours);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // it is blocked while its handler runs
    ::raise(signal_number);
    ::sigaction(signal_number, &ours, nullptr);
    errno = saved_errno;
}

void install_handlers() {
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kWatchedSignals[i], nullptr, &current) != 0) continue;
        const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
        if (ignored) continue;  // nohup's SIGHUP, say: it must not start ending the process
        struct sigaction ours {};
        ours.sa_handler = remove_temporary_files;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        ::sigaction(kWatchedSignals[i], &ours, &previous_actions[i]);
    }
}

void fill_slot(Slot& slot, const std::string& path) {
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(Live);
}

// A slot holding `path`, or -1 when the path is too long or every slot is taken.
int claim_slot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Filling)) {
            fill_slot(slots[i], path);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void release_slot(int slot) {
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(Free);
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// Letters for a name no other save picks: the process, a counter and the clock, mixed.
std::string random_letters(std::size_t count) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(::getpid()) << 32 ^ counter.fetch_add(1) ^
                      static_cast<std::uint64_t>(
                          std::chrono::steady_clock::now().time_since_epoch().count());
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string letters;
    for (std::size_t i = 0; i < count; ++i) {
        x += 0x9E3779B97F4A7C15u;  // splitmix64
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        letters += alphabet[(z ^ (z >> 31)) % alphabet.size()];
    }
    return letters;
}

// The path of a new temporary file beside `target`: ".NAME.XXXXXX.tmpEXT".
std::string temporary_name(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string extension = dot != std::string::npos && dot > 0 ? name.substr(dot) : "";
    if (extension.size() > 16) extension.clear();
    const std::string middle = "." + random_letters(6) + ".tmp" + extension;
    constexpr std::size_t name_max = 255;
    if (1 + name.size() + middle.size() > name_max) name.resize(name_max - 1 - middle.size());
    return directory + "." + name + middle;
}

// The file a save replaces: a symbolic link's target, so that the link stays a link. A dangling
// link is followed too: the file it names is made, and the link keeps pointing at it.
std::string replaced_file(const std::string& path) {
    std::string file = path;
    // As many links as the system follows in one path before it gives up (ELOOP).
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return file;
        char resolved[PATH_MAX];
        if (::realpath(file.c_str(), resolved) != nullptr) return resolved;
        char text[PATH_MAX];
        const ssize_t length = ::readlink(file.c_str(), text, sizeof text - 1);
        if (length < 0) return file;
        const std::string target(text, static_cast<std::size_t>(length));
        const std::size_t slash = file.rfind('/');
        file = target.front() == '/' || slash == std::string::npos
                   ? target
                   : file.substr(0, slash + 1) + target;
    }
    return file;
}

// The directory of a path, flushed so that a rename in it survives a crash. Some file systems
// refuse to flush a directory; the rename has happened all the same.
void flush_directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void remove_temporary_files_now() { unlink_live_slots(); }

FileReplacement::FileReplacement(const std::string& target) : target_(replaced_file(target)) {
    std::call_once(handlers_installed, install_handlers);
    if ((error_ = check_replaceable(target_))) {
        done_ = true;
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ = temporary_name(target_);
        // Known to the signal handler before it exists, so there is no moment it is not.
        if (slot_ < 0) {
            slot_ = claim_slot(temp_path_);
        } else {
            slots[static_cast<std::size_t>(slot_)].state.store(Filling);
            fill_slot(slots[static_cast<std::size_t>(slot_)], temp_path_);
        }
        fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) break;
    }
    error_ = last_error();
    release_slot(slot_);
    slot_ = -1;
    temp_path_.clear();
    done_ = true;
}

FileReplacement::~FileReplacement() {
    if (!done_) abandon();
}

void FileReplacement::abandon() {
    done_ = true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    release_slot(slot_);
    slot_ = -1;
}

bool FileReplacement::write(std::string_view bytes) {
    if (error_ || done_) return false;
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            error_ = last_error();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::error_code FileReplacement::commit() {
    if (done_) return error_ ? error_ : std::make_error_code(std::errc::operation_canceled);
    auto fail = [this](std::error_code error) {
        error_ = error;
        abandon();
        return error_;
    };
    if (error_) return fail(error_);
    // Some file systems report a failed write only when the file is closed.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(last_error());
    // Flushed through a new descriptor: a library may have written the file by its path.
    const int sync_fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (sync_fd < 0) return fail(last_error());
    const bool flushed = ::fsync(sync_fd) == 0;
    const std::error_code flush_error = last_error();
    ::close(sync_fd);
    if (!flushed) return fail(flush_error);
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        // The old file's permissions and, where allowed, owner; failing that it is still saved.
        ::chmod(temp_path_.c_str(), old.st_mode & 07777);
        if (::chown(temp_path_.c_str(), old.st_uid, old.st_gid) != 0) errno = 0;
    }
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) return fail(last_error());
    done_ = true;
    release_slot(slot_);  // after the rename: the handler's unlink of a renamed name is harmless
    slot_ = -1;
    flush_directory_of(target_);
    return {};
}

std::error_code replace_file(const std::string& path, std::string_view contents) {
    return replace_file_with(path, [contents](FileReplacement& out) { return out.write(contents); });
}

std::error_code replace_file_with(const std::string& path,
                                  const std::function<bool(FileReplacement&)>& write) {
    FileReplacement out(path);
    if (!out) return out.error();
    if (!write(out)) return out.error() ? out.error() : std::make_error_code(std::errc::operation_canceled);
    return out.commit();
}

namespace {

class FileErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "cellsim files"; }
    std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

std::error_code not_a_regular_file() {
    static const FileErrors category;
    return {1, category};
}

std::error_code check_replaceable(const std::string& path) {
    const std::string file = replaced_file(path);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return errno == ENOENT ? std::error_code{} : last_error();
    }
    if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    // Writing to a device, a FIFO or a socket is not replacing a file; root would replace the
    // node itself.
    if (!S_ISREG(info.st_mode)) return not_a_regular_file();
    // A file the user made read-only stays as it is, whoever runs the program: access() says
    // yes to root for any file, so the mode bits decide.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        (::geteuid() != 0 && ::access(file.c_str(), W_OK) != 0)) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return {};
}

std::string reason(std::error_code error) { return error.message(); }

}  // namespace cellsim
