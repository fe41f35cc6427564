// Auto-reload: notices that the rule file changed on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cellsim {

class RuleFileWatch {
    struct Stamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };

public:
    // The file as it is now; nothing while it cannot be looked at.
    using State = std::optional<Stamp>;

    // Watches `path`; the file as it is now counts as loaded.
    void watch(const std::string& path);
    // True once the file differs from the last load and looked the same at two looks in a row:
    // an editor may write a file in pieces. Call a few times a second.
    bool changed();
    // The file as it is now was loaded, or failed to load: wait for its next change.
    void loaded();
    // The file as it was when looked at before reading it was loaded, or failed to load. What
    // changed since (while an error box was open, say) is a change still to be loaded.
    void loaded(const State& as_read) { loaded_ = seen_ = as_read; }
    State look() const { return stamp(); }

private:
    State stamp() const;

    std::string path_;
    std::optional<Stamp> loaded_;
    std::optional<Stamp> seen_;  // at the last look
};

}  // namespace cellsim
