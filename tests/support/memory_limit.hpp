// Running out of memory on purpose: a piece of a test run in a child process whose address space
// may grow only so far (RLIMIT_AS), so that the test process itself keeps its memory.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace cellsim::testing {

// AddressSanitizer reserves terabytes of address space at start: a limit on it cannot work.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif
#else
inline constexpr bool address_sanitizer = false;
#endif

// The address space the process has now, in bytes.
inline std::size_t address_space_in_use() {
    std::size_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs `body` in a child process that may take only `extra_bytes` more address space than it
// has when it starts. What body returns comes back (by convention empty when all was as
// expected, else what was not); a child that did not end normally comes back as such.
inline std::string run_with_memory_limit(std::size_t extra_bytes,
                                         const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        const rlim_t limit = address_space_in_use() + extra_bytes;
        const rlimit rl{limit, limit};
        std::string said = ::setrlimit(RLIMIT_AS, &rl) == 0 ? body() : "setrlimit failed";
        if (said.empty()) said = "ok";
        [[maybe_unused]] const ssize_t n = ::write(channel[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "the child was killed by signal " + std::to_string(WTERMSIG(status));
    if (said == "ok") return "";
    return said;
}

}  // namespace cellsim::testing
