#include "app/title.hpp"

#include <cstdio>
#include <filesystem>

namespace cellsim {

std::string window_title(const Session& session, double generations_per_second) {
    if (session.rules_path.empty()) return kProgramName;
    std::string title = std::filesystem::path(session.rules_path).filename().string();
    title += " - generation " + std::to_string(session.generation);
    if (session.running) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", generations_per_second);
        title += std::string(" - running ") + rate + " gen/s";
    } else {
        title += " - paused";
    }
    title += " (speed " + session.speed.label() + ")";
    if (session.auto_reload) title += " - auto-reload";
    // The reason goes to the panel and stderr: the library keeps only 127 characters of a title.
    if (!session.reload_error.empty()) title += " - RULES NOT RELOADED";
    return title + " - " + kProgramName;
}

}  // namespace cellsim
