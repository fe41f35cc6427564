#include "app/rule_watch.hpp"

#include <system_error>

namespace cellsim {

std::optional<RuleFileWatch::Stamp> RuleFileWatch::stamp() const {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path_, error);
    if (error) return std::nullopt;
    const auto size = std::filesystem::file_size(path_, error);
    if (error) return std::nullopt;
    return Stamp{modified, size};
}

void RuleFileWatch::watch(const std::string& path) {
    path_ = path;
    loaded();
}

void RuleFileWatch::loaded() { loaded_ = seen_ = stamp(); }

bool RuleFileWatch::changed() {
    const std::optional<Stamp> now = stamp();
    const bool settled = now == seen_;
    seen_ = now;
    // A file that is gone (while an editor replaces it, say) is waited for.
    return now && settled && now != loaded_;
}

}  // namespace cellsim
