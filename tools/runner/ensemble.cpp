#include "tools/runner/ensemble.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "automaton/parallel.hpp"

namespace cellsim::runner {

namespace {

// A running child: its pipe, and the bytes read from it so far.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t run = 0;  // index into the ends
    std::vector<char> bytes;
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

// In the child: never returns, and never lets an exception climb back into the parent's code.
[[noreturn]] void be_child(int fd, unsigned seed, const RunWork& work) {
    int status = 1;
    try {
        Series series;
        status = work(seed, series);
        if (!write_all(fd, series.to_bytes())) {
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
bool start_child(std::vector<RunEnd>& ends, std::size_t run, const RunWork& work,
                 std::vector<Child>& running) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ends[run].problem = std::string("no pipe for the run: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ends[run].problem = std::string("no process for the run: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        for (const Child& other : running) ::close(other.fd);
        be_child(fds[1], ends[run].seed, work);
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
    if (end.exit_code != 0) return;
    if (auto series = Series::from_bytes(child.bytes)) {
        end.series = std::move(*series);
    } else {
        end.exit_code = 1;
        end.problem = "sent back no whole statistics";
    }
}

// Reads what a child has written; true at the pipe's end.
bool read_some(Child& child) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;  // the end, or a pipe that can no longer be read
        child.bytes.insert(child.bytes.end(), buffer, buffer + n);
        return false;
    }
}

}  // namespace

std::vector<RunEnd> run_in_children(unsigned first_seed, std::uint32_t runs, std::uint32_t jobs,
                                    const RunWork& work,
                                    const std::function<void(std::size_t)>& finished) {
    std::vector<RunEnd> ends(runs);
    for (std::uint32_t k = 0; k < runs; ++k) ends[k].seed = first_seed + k;
    std::vector<Child> running;
    std::size_t next = 0;
    std::size_t done = 0;
    const auto count_end = [&] {
        ++done;
        if (finished) finished(done);
    };
    while (next < ends.size() || !running.empty()) {
        while (next < ends.size() && running.size() < std::max<std::uint32_t>(jobs, 1)) {
            if (start_child(ends, next, work, running)) {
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
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            watched.front().revents = POLLIN;  // poll cannot help: wait on the first child's pipe
        }
        for (std::size_t i = watched.size(); i-- > 0;) {
            if (watched[i].revents == 0 || !read_some(running[i])) continue;
            end_child(running[i], ends[running[i].run]);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            count_end();
        }
    }
    return ends;
}

std::uint32_t usable_processors() { return static_cast<std::uint32_t>(all_cores()); }

}  // namespace cellsim::runner
