// Files replaced whole, for writers that work through a C stream (the image libraries): on top of
// io/atomic_file.hpp (temporary file beside the target, flushed, renamed over it; removed on
// failure or on a signal).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "io/atomic_file.hpp"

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
    // Why the temporary file could not be created (no such directory, no permission).
    std::error_code error() const { return replacement_.error(); }
    // Flushes and closes the temporary file and puts it in place of the target. The reason, with
    // the target as it was, when any write to the stream failed or the rename did.
    std::error_code commit();

private:
    FileReplacement replacement_;
    File file_;
};

// Calls `write` with the stream of a temporary file beside `path` and puts that file in place of
// `path` when `write` returns true and every byte was written. Otherwise the reason (errno as
// the failing write left it), with `path` as it was.
std::error_code replace_file_through_stream(const std::string& path,
                                            const std::function<bool(std::FILE*)>& write);

}  // namespace cellsim
