// Files replaced whole: written to a temporary file beside the target, then renamed over it, so a
// failed or interrupted write leaves the old file as it was and no reader sees half a file.
//
// A stand-in with a small surface (write_file_whole, and PendingFile for files written over a
// whole run, such as an animation), meant to be swapped for a shared helper.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace cellsim {

// A temporary file beside `path`, renamed over it by commit() and removed if never committed.
class PendingFile {
public:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<std::FILE, Closer>;

    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the temporary file could not be created (no such directory, no permission).
    bool is_open() const { return file_ != nullptr; }
    // Where to write; null when not open, and after commit().
    std::FILE* stream() const { return file_.get(); }
    // Flushes and closes the temporary file and puts it in place of the target. False, with the
    // target as it was, when any write to the stream failed or the rename did.
    bool commit();

private:
    std::string path_;
    std::string temp_path_;
    File file_;
};

// Calls `write` with the stream of a temporary file beside `path` and puts that file in place of
// `path` when `write` returns true and every byte was written. False, with `path` as it was,
// otherwise.
bool write_file_whole(const std::string& path, const std::function<bool(std::FILE*)>& write);

}  // namespace cellsim
