#include "tools/runner/ensemble.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

#include "automaton/parallel.hpp"
#include "tools/runner/options.hpp"

namespace cellsim::runner {

namespace {

// A supervisor stopping the parent alone (kill PID) must not leave its runs writing on with no
// one to wait for them: the parent passes the signal on, waits for the children (whose own
// handlers remove their temporary files), then ends by the same signal.
constexpr std::array<int, 3> kPassedOn = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t stop_signal = 0;
int wake_write_fd = -1;

extern "C" void note_stop(int signal_number) {
    const int saved_errno = errno;
    if (stop_signal == 0) stop_signal = signal_number;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_write_fd, &byte, 1);
    errno = saved_errno;
}

// While it lives, the signals wake the parent's poll through a pipe instead of ending it.
class SignalsPassedOn {
public:
    SignalsPassedOn() {
        stop_signal = 0;
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals act as before
        wake_write_fd = wake_[1];
        for (std::size_t i = 0; i < kPassedOn.size(); ++i) {
            struct sigaction current {};
            if (::sigaction(kPassedOn[i], nullptr, &current) != 0) continue;
            // An ignored signal (nohup's SIGHUP, SIGINT in a background job) stays ignored.
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
            struct sigaction ours {};
            ours.sa_handler = note_stop;
            sigemptyset(&ours.sa_mask);
            installed_[i] = ::sigaction(kPassedOn[i], &ours, &previous_[i]) == 0;
        }
    }
    ~SignalsPassedOn() {
        restore();
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
        wake_write_fd = -1;
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

    // The actions there were before: in a new child, and before the parent ends by the signal.
    void restore() {
        for (std::size_t i = 0; i < kPassedOn.size(); ++i) {
            if (installed_[i]) ::sigaction(kPassedOn[i], &previous_[i], nullptr);
            installed_[i] = false;
        }
    }
    int wake_fd() const { return wake_[0]; }
    void drain() const {
        char bytes[64];
        while (wake_[0] >= 0 && ::read(wake_[0], bytes, sizeof bytes) > 0) {
        }
    }

private:
    int wake_[2] = {-1, -1};
    std::array<struct sigaction, kPassedOn.size()> previous_{};
    std::array<bool, kPassedOn.size()> installed_{};
};

// Blocks the passed-on signals for its life: a child must not run the parent's handler in the
// moment between fork() and putting the old actions back.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : kPassedOn) sigaddset(&held, signal_number);
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

bool write_all(int fd, const std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A running child: its pipe, and the bytes read from it so far.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t run = 0;  // index into the ends
    std::vector<char> partial;  // the start of a row not yet whole
};

// Rows on their way to the parent: through the pipe a buffer at a time.
class PipeSender {
public:
    PipeSender(int fd, std::size_t width) : fd_(fd), width_(width) {}
    bool send(std::span<const std::int64_t> row) {
        if (broken_ || width_ == 0 || row.size() != width_) return false;
        const auto* bytes = reinterpret_cast<const char*>(row.data());
        buffer_.insert(buffer_.end(), bytes, bytes + row.size_bytes());
        return buffer_.size() < kBufferBytes || flush();
    }
    bool flush() {
        broken_ = broken_ || !write_all(fd_, buffer_);
        buffer_.clear();
        return !broken_;
    }

private:
    static constexpr std::size_t kBufferBytes = 1 << 16;
    int fd_;
    std::size_t width_;
    std::vector<char> buffer_;
    bool broken_ = false;
};


// In the child: never returns, and never lets an exception climb back into the parent's code.
[[noreturn]] void be_child(int fd, unsigned seed, const RunWork& work, std::size_t width) {
    int status = 1;
    try {
        PipeSender sender(fd, width);
        status = work(seed, [&sender](std::span<const std::int64_t> row) { return sender.send(row); });
        if (!sender.flush()) {
            std::fprintf(stderr, "cellsim-run: the run with seed %u could not send its statistics\n", seed);
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cellsim-run: the run with seed %u failed: %s\n", seed, e.what());
    } catch (...) {
        std::fprintf(stderr, "cellsim-run: the run with seed %u failed\n", seed);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit: the parent's atexit handlers and buffers are the parent's.
    ::_exit(status & 0xFF);
}

// Starts the child for ends[run]; false when no process could be made (ends[run] says why).
bool start_child(std::vector<RunEnd>& ends, std::size_t run, const RunWork& work, std::size_t width,
                 std::vector<Child>& running, SignalsPassedOn& signals) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ends[run].problem = std::string("no pipe for the run: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::optional<SignalsHeld> held(std::in_place);
    const pid_t pid = ::fork();
    if (pid == 0) {
        signals.restore();
        held.reset();
    }
    held.reset();
    if (pid < 0) {
        ends[run].problem = std::string("no process for the run: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        for (const Child& other : running) ::close(other.fd);
        be_child(fds[1], ends[run].seed, work, width);
    }
    ::close(fds[1]);
    running.push_back({pid, fds[0], run, {}});
    return true;
}

// The child's pipe is at its end: wait for it and record how it ended.
void end_child(Child& child, RunEnd& end) {
    ::close(child.fd);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        end.exit_code = WEXITSTATUS(status);
    } else {
        end.exit_code = 1;
        end.problem = WIFSIGNALED(status)
                          ? std::string("ended by signal ") + std::to_string(WTERMSIG(status)) +
                                " (" + ::strsignal(WTERMSIG(status)) + ")"
                          : "ended without an exit status";
        return;
    }
    if (end.exit_code == 0 && !child.partial.empty()) {
        end.exit_code = 1;
        end.problem = "sent back no whole statistics";
    }
}

// Reads what a child has written into the store, whole rows at once; true at the pipe's end.
bool read_some(Child& child, RunEnd& end, SampleRows* rows) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;  // the end, or a pipe that can no longer be read
        child.partial.insert(child.partial.end(), buffer, buffer + n);
        const std::size_t row_bytes = rows != nullptr ? rows->width() * sizeof(std::int64_t) : 0;
        if (row_bytes == 0) return false;  // no store: the rows stay, and the run fails
        const std::size_t whole = child.partial.size() / row_bytes;
        std::vector<std::int64_t> row(rows->width());
        for (std::size_t r = 0; r < whole; ++r) {
            std::memcpy(row.data(), child.partial.data() + r * row_bytes, row_bytes);
            const std::uint64_t at = rows->rows();
            if (!rows->add(row)) break;  // the store's error is told when the table is written
            if (!end.rows.empty() && end.rows.back().first + end.rows.back().count == at) {
                ++end.rows.back().count;
            } else {
                end.rows.push_back({at, 1});
            }
        }
        child.partial.erase(child.partial.begin(), child.partial.begin() + static_cast<std::ptrdiff_t>(whole * row_bytes));
        return false;
    }
}

}  // namespace

std::vector<RunEnd> run_in_children(unsigned first_seed, std::uint32_t runs, std::uint32_t jobs,
                                    const RunWork& work, const std::function<void(std::size_t)>& finished,
                                    SampleRows* rows) {
    const std::size_t width = rows != nullptr ? rows->width() : 0;
    std::vector<RunEnd> ends(runs);
    for (std::uint32_t k = 0; k < runs; ++k) ends[k].seed = first_seed + k;
    std::vector<Child> running;
    SignalsPassedOn signals;
    bool stopping = false;
    std::size_t next = 0;
    std::size_t done = 0;
    const auto count_end = [&] {
        ++done;
        if (finished) finished(done);
    };
    while (next < ends.size() || !running.empty()) {
        if (stop_signal != 0 && !stopping) {
            stopping = true;
            for (const Child& child : running) ::kill(child.pid, stop_signal);
            for (; next < ends.size(); ++next) {
                ends[next].exit_code = 1;
                ends[next].problem = "not started: the runs were stopped";
            }
        }
        while (next < ends.size() && running.size() < std::max<std::uint32_t>(jobs, 1)) {
            if (start_child(ends, next, work, width, running, signals)) {
                ++next;
                continue;
            }
            // Out of processes or pipes: wait for a running child to free one, else give up
            // on this run.
            if (!running.empty()) break;
            ends[next].exit_code = 1;
            ++next;
            count_end();
        }
        if (running.empty()) continue;
        std::vector<pollfd> watched;
        for (const Child& child : running) watched.push_back({child.fd, POLLIN, 0});
        watched.push_back({signals.wake_fd(), POLLIN, 0});  // last: not a child's
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            watched.front().revents = POLLIN;  // poll cannot help: wait on the first child's pipe
        }
        if (watched.back().revents != 0) signals.drain();
        watched.pop_back();
        for (std::size_t i = watched.size(); i-- > 0;) {
            if (watched[i].revents == 0 || !read_some(running[i], ends[running[i].run], rows)) continue;
            end_child(running[i], ends[running[i].run]);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            count_end();
        }
    }
    if (stop_signal != 0) {
        // Every child has ended: now the parent, as the signal would have ended it.
        signals.restore();
        std::fflush(stdout);
        std::fflush(stderr);
        ::raise(stop_signal);
    }
    return ends;
}

std::uint32_t usable_processors() { return static_cast<std::uint32_t>(all_cores()); }

std::optional<std::int32_t> threads_per_run(std::optional<std::int32_t> threads, std::uint32_t jobs) {
    if (threads || jobs <= 1) return threads;
    return static_cast<std::int32_t>(std::max<std::uint32_t>(1, usable_processors() / jobs));
}

std::optional<SampleRows> combined_store(const std::optional<std::string>& path, std::size_t types) {
    if (!path) return std::nullopt;
    const std::string folder = std::filesystem::path(*path).parent_path().string();
    return std::optional<SampleRows>(std::in_place, types + 2, folder.empty() ? "." : folder);
}

int tell_failed_runs(std::span<const RunEnd> ends, const std::function<std::string(unsigned seed)>& described) {
    int code = exit_ok;
    for (const RunEnd& end : ends) {
        if (end.exit_code == exit_ok) continue;
        std::fprintf(stderr, "cellsim-run: the run with %s failed (exit code %d%s%s)\n", described(end.seed).c_str(),
                     end.exit_code, end.problem.empty() ? "" : ", ", end.problem.c_str());
        if (code == exit_ok) code = end.exit_code;
    }
    return code;
}

}  // namespace cellsim::runner
