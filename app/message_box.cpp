#include "app/message_box.hpp"

#include <allegro.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace cellsim {

namespace {

// The box open now, for the signal handler: 0 when there is none.
std::atomic<pid_t> box_process{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

extern "C" void end_on_signal(int signal_number) {
    if (const pid_t box = box_process.load(); box > 0) ::kill(box, SIGTERM);
    // What the signal does by default: the process ends, with the signal as its status.
    ::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // it is blocked while its handler runs
    ::raise(signal_number);
}

constexpr int kNotStarted = 127;  // what the child reports when the program cannot be run

// Runs a program with the given arguments, no shell in between, and waits for it to end. False
// when it could not be started.
bool run_and_wait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(kNotStarted);
    }
    box_process.store(child);
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    box_process.store(0);
    if (waited < 0) return false;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == kNotStarted);
}

}  // namespace

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::vector<int> ending_signals() {
    std::vector<int> signals;
    for (const int s : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        signals.push_back(s);
    }
    return signals;
}

void end_on_signals(const std::vector<int>& signals) {
    for (const int s : kEndingSignals) {
        const bool ends = std::find(signals.begin(), signals.end(), s) != signals.end();
        struct sigaction ours {};
        // One ignored at start-up (nohup's SIGHUP, SIGINT for a job in the background) stays
        // ignored: the library's handler must not take it over.
        ours.sa_handler = ends ? end_on_signal : SIG_IGN;
        sigemptyset(&ours.sa_mask);
        ::sigaction(s, &ours, nullptr);
    }
}

void show_message(const std::string& text) {
    // xmessage as the library would run it, but as a process this program knows.
    if (!run_and_wait({"xmessage", "-center", "-buttons", "OK:0", "-default", "OK", text}))
        allegro_message("%s", text.c_str());
}

void show_error_box(const std::string& title, const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    // xmessage has no icon; it is the box every X11 desktop has (the library's own boxes use it).
    const bool shown = run_and_wait(
        {"xmessage", "-title", title, "-center", "-buttons", "OK:0", "-default", "OK", text});
    if (!shown) show_message(text);
}

}  // namespace cellsim
