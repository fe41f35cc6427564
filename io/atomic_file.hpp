// Files replaced whole: every file the program writes goes through here.
//
// A file is never written in place. The new contents go to a temporary file beside the target
// (same directory, so same file system), which is flushed to disk (fsync) and then renamed over
// the target; rename() swaps the two in one step. Whatever goes wrong before that (a full disk,
// no permission, a failing library, a signal) the temporary file is removed and the old file is
// left as it was, byte for byte. Readers see either the old file or the new one, never a part.
//
// Use, from the simplest:
//
//     std::error_code e = replace_file(path, text);          // bytes already in memory
//
//     std::error_code e = replace_file_with(path, [&](FileReplacement& out) {
//         for (...) if (!out.write(piece)) return false;     // written piece by piece
//         return true;
//     });
//
//     FileReplacement out(path);                             // a library that writes by path
//     if (!out) return out.error();
//     if (save_bitmap(out.temp_path().c_str(), ...) != 0) return ...;   // out's destructor
//     std::error_code e = out.commit();                                  // removes the temp file
//
// The temporary file is named ".NAME.XXXXXX.tmpEXT" for a target NAME with extension EXT
// (".savefile.bmp.k3Fq9Z.tmp.bmp"), so libraries that choose a format by the extension choose
// the target's. It gets the old file's permission bits, or 0666 less the umask for a new file.
// A target that is a symbolic link has the file it points to replaced (made, when the link
// dangles); the link stays. Only regular files are replaced, and none without a write bit.
//
// Signals: while a temporary file exists, SIGINT, SIGTERM and SIGHUP remove it before they take
// their course. The handler is installed when the first FileReplacement is made and chains to
// whatever handler was there before (the image library's, in the desktop program); a signal
// that is ignored stays ignored. Should a later handler be installed over it, that handler must
// chain to the one it replaced (the image library's does, when it shuts down) or temporary files
// of saves cut short by that signal stay behind. SIGKILL and a power cut leave the temporary file
// behind too, never a damaged target.
//
// Limits: the directory of the target must be writable (a new file is made there), and there
// must be room for the new file while the old one still exists. At most 16 saves at once (paths
// shorter than PATH_MAX) are known to the signal handler; more still work, without it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace cellsim {

// Removes every temporary file of a save still in progress, as a signal does: for a process that
// ends at once (std::_Exit, out of memory). Allocates nothing; only the saves the signal handler
// knows of (above) are removed.
void remove_temporary_files_now();

class FileReplacement {
public:
    // Creates the empty temporary file beside `target`, open for writing.
    explicit FileReplacement(const std::string& target);
    // Removes the temporary file unless commit() succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Whether the temporary file could be made (and nothing has failed since).
    explicit operator bool() const { return !error_; }
    // Why it could not be made, or the first failure of write() or commit().
    std::error_code error() const { return error_; }

    const std::string& target() const { return target_; }
    // For libraries that write a file by its path: they may open, truncate and write it, but
    // must not delete or rename it.
    const std::string& temp_path() const { return temp_path_; }

    // Appends bytes to the temporary file; false (and error() set) when they could not all be
    // written.
    bool write(std::string_view bytes);

    // Flushes the temporary file to disk and renames it over the target. On failure the target
    // is untouched and the temporary file gone. Only the first call does anything.
    std::error_code commit();

private:
    void abandon();

    std::string target_;
    std::string temp_path_;
    int fd_ = -1;
    int slot_ = -1;  // in the signal handler's list, -1 when not in it
    bool done_ = false;
    std::error_code error_;
};

// Replaces the file at `path` with `contents`.
std::error_code replace_file(const std::string& path, std::string_view contents);

// Replaces the file at `path` with what `write` writes into the replacement; when `write`
// returns false nothing is replaced (the error is then the replacement's, or
// std::errc::operation_canceled when it has none).
std::error_code replace_file_with(const std::string& path,
                                  const std::function<bool(FileReplacement&)>& write);

// Whether a save may replace what `path` names (following symbolic links, dangling ones too):
// nothing there, or a regular file with a write permission bit the process may use. A file
// without any write bit is refused for root as well (permission_denied); a directory is
// is_a_directory, a device, FIFO or socket not_a_regular_file().
std::error_code check_replaceable(const std::string& path);
std::error_code not_a_regular_file();

// The reason for a message: "No space left on device".
std::string reason(std::error_code error);

}  // namespace cellsim
