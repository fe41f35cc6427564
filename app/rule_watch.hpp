// Auto-reload: notices that the rule file changed on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cellsim {

class RuleFileWatch {
public:
    // Watches `path`; the file as it is now counts as loaded.
    void watch(const std::string& path);
    // True once the file differs from the last load and looked the same at two looks in a row:
    // an editor may write a file in pieces. Call a few times a second.
    bool changed();
    // The file as it is now was loaded, or failed to load: wait for its next change.
    void loaded();

private:
    struct Stamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> stamp() const;  // nothing while the file cannot be looked at

    std::string path_;
    std::optional<Stamp> loaded_;
    std::optional<Stamp> seen_;  // at the last look
};

}  // namespace cellsim
