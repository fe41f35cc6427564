#include "files/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

namespace cellsim {

namespace {

// A name no other writer of this process or another picks at the same moment. The file is
// created with O_EXCL, so a clash is never silent; a few tries get past a leftover one.
PendingFile::File create_beside(const std::string& path, std::string& temp_path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_path = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // 0666 before the umask, as for any file the program creates.
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            PendingFile::File file(::fdopen(fd, "wb"));
            if (!file) {
                ::close(fd);
                ::unlink(temp_path.c_str());
                break;
            }
            return file;
        }
        if (errno != EEXIST) break;
    }
    temp_path.clear();
    return nullptr;
}

}  // namespace

PendingFile::PendingFile(std::string path)
    : path_(std::move(path)), file_(create_beside(path_, temp_path_)) {}

PendingFile::~PendingFile() {
    if (file_) {
        file_.reset();
        ::unlink(temp_path_.c_str());
    }
}

bool PendingFile::commit() {
    if (!file_) return false;
    const bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    const bool closed = std::fclose(file_.release()) == 0;
    if (!written || !closed || std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        ::unlink(temp_path_.c_str());
        return false;
    }
    return true;
}

bool write_file_whole(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    PendingFile file(path);
    return file.is_open() && write(file.stream()) && file.commit();
}

}  // namespace cellsim
