/*
 * Encodes an animation through giflib into a pending file. The first add_frame opens the file and
 * encoder and writes the size, palette, loop extension and notes; that call and later ones then
 * append a control block and an image. finish() closes the encoder before it commits the file,
 * since closing writes the last bytes. Failures go through failed(), which stores the outcome and
 * drops the open file, so later calls return the same error.
 */
#include "files/gif.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/default_palette.hpp"
#include "files/grid_pixels.hpp"
#include "files/whole_file.hpp"
#include "io/stream_file.hpp"

namespace cellsim {

namespace {

// Covers a writer dropped before finish(): the encoder is still freed, and the result is ignored
// because the file is being abandoned.
struct GifClose {
    // Writes the trailer and frees the encoder; only finish() asks whether that worked.
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

// The encoder takes its own copy of the colour map, so the one built for the header can be freed
// when its block ends.
struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The system's reason for the last write that failed; the library calls on after it.
thread_local int write_error = 0;

// giflib's output callback. Returning fewer bytes than asked tells the library that the write
// failed. The first errno is kept, as later writes could replace it with a less useful one.
int write_to_file(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), file);
    if (written != static_cast<std::size_t>(count) && write_error == 0) write_error = errno;
    return static_cast<int>(written);
}

// The delay field in the file is 16 bits wide, so 65535 (655.35 seconds) is the largest it can
// hold.
constexpr std::int32_t max_delay = 65535;

// The library's words, but for a failed write the system's reason ("No space left on device").
std::string gif_problem(int error) {
    const bool write_failed = error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_DISK_IS_FULL;
    if (write_failed && write_error != 0) return std::strerror(write_error);
    return GifErrorString(error);
}

// The notes as one comment extension, cut into the format's sub-blocks of at most 255 bytes.
// A line break inside a value would read as a note of its own, so it becomes a space.
bool put_comment(GifFileType* gif, FileNotes notes) {
    if (notes.empty()) return true;
    std::string text;
    for (const auto& [key, value] : notes) {
        text += key + ": ";
        for (char c : value) text += c == '\n' || c == '\r' ? ' ' : c;
        text += '\n';
    }
    if (EGifPutExtensionLeader(gif, COMMENT_EXT_FUNC_CODE) != GIF_OK) return false;
    // A text of 600 bytes goes out as blocks of 255, 255 and 90. The leader before and the trailer
    // after must enclose them, or a reader could not tell where the comment ends.
    for (std::size_t at = 0; at < text.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, text.size() - at);
        if (EGifPutExtensionBlock(gif, static_cast<int>(length), text.data() + at) != GIF_OK) return false;
    }
    return EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

struct GifWriter::Open {
    // Declared before the encoder so that it is destroyed after it: closing the encoder still
    // writes through this file's stream.
    PendingFile file;
    std::unique_ptr<GifFileType, GifClose> gif;

    explicit Open(const std::string& path) : file(path) {}
};

GifWriter::GifWriter(std::string path, GifOptions options)
    : path_(std::move(path)), options_(options) {}

// Defined here because destroying open_ needs the complete Open, which the header only declares.
GifWriter::~GifWriter() = default;

// Callers build the problem text from the encoder's error code before this runs, since the reset
// below frees the encoder.
Outcome GifWriter::failed(const std::string& problem) {
    error_ = not_saved(path_, problem);
    open_.reset();  // the temporary file goes; the target stays as it was
    return error_;
}

Outcome GifWriter::add_frame(const Automaton& automaton) {
    if (!error_) return error_;
    // The variable is shared by the writers on this thread, so an earlier failure's reason must be
    // cleared before new writes.
    write_error = 0;
    if (finished_) return failed("a frame after the animation was finished");
    // The size and delay are checked before the file is opened, so bad options never start one.
    const GridPixels pixels(automaton, options_.scale);
    if (const std::string problem = pixels.problem(); !problem.empty()) return failed(problem);
    if (options_.delay_centiseconds < 0 || options_.delay_centiseconds > max_delay) {
        return failed("a delay of " + std::to_string(options_.delay_centiseconds) +
                      " hundredths of a second, not 0 to " + std::to_string(max_delay));
    }
    // Opening waits for the first frame because the header needs the picture's size and palette.
    if (!open_) {
        open_ = std::make_unique<Open>(path_);
        if (!open_->file.is_open()) return failed(reason(open_->file.error()));
        int error = 0;
        open_->gif.reset(EGifOpen(open_->file.stream(), write_to_file, &error));
        if (!open_->gif) return failed(gif_problem(error));
        std::array<GifColorType, 256> colours{};
        std::transform(pixels.palette().begin(), pixels.palette().end(), colours.begin(),
                       [](Rgb c) {
                           return GifColorType{c.r, c.g, c.b};
                       });
        const std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(256, colours.data()));
        // The application extension that makes viewers loop: NETSCAPE2.0, sub-block 1, count 0
        // (forever).
        GifByteType loop_forever[] = {1, 0, 0};
        GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        GifFileType* gif = open_->gif.get();
        // Selects GIF89a, which the extensions need. It must come before the screen descriptor, as
        // the version is written along with it.
        EGifSetGifVersion(gif, true);
        if (!map ||
            EGifPutScreenDesc(gif, pixels.width(), pixels.height(), 8, 0, map.get()) != GIF_OK ||
            EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif, sizeof netscape, netscape) != GIF_OK ||
            EGifPutExtensionBlock(gif, sizeof loop_forever, loop_forever) != GIF_OK ||
            EGifPutExtensionTrailer(gif) != GIF_OK || !put_comment(gif, options_.notes)) {
            return failed(gif_problem(gif->Error));
        }
        columns_ = automaton.width;
        rows_ = automaton.height;
    }
    // The screen size is already in the file, so a later grid must match it: 40 x 30 cells after
    // 50 x 30 ends the animation with an error.
    if (automaton.width != columns_ || automaton.height != rows_) {
        return failed("the grid changed size from " + std::to_string(columns_) + " x " +
                      std::to_string(rows_) + " to " + std::to_string(automaton.width) + " x " +
                      std::to_string(automaton.height) + " cells");
    }

    GifFileType* gif = open_->gif.get();
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;  // every frame covers the whole picture
    control.DelayTime = options_.delay_centiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // A control block applies to the image that follows it, so it is written anew for each frame,
    // before the image descriptor. The null colour map makes the frame use the first frame's
    // palette.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, pixels.width(), pixels.height(), false, nullptr) != GIF_OK) {
        return failed(gif_problem(gif->Error));
    }
    // The encoder expects as many lines as the descriptor's height. A false result stops the rows
    // at the first failed line.
    const bool written = pixels.for_each_row([gif](std::span<std::uint8_t> row) {
        return EGifPutLine(gif, row.data(), static_cast<int>(row.size())) == GIF_OK;
    });
    if (!written) return failed(gif_problem(gif->Error));
    ++frames_;
    return Outcome::success();
}

Outcome GifWriter::finish() {
    if (!error_) return error_;
    write_error = 0;
    // A repeated finish() does nothing and succeeds, whereas a frame added after it is an error.
    if (finished_) return Outcome::success();
    // Also guards the pointer below: a frame that was counted means open_ is set.
    if (frames_ == 0) return failed("no frames");
    int error = 0;
    // release() keeps GifClose from closing the encoder a second time. Closing here, not in the
    // deleter, lets a failed trailer write stop the commit.
    if (EGifCloseFile(open_->gif.release(), &error) != GIF_OK) return failed(gif_problem(error));
    if (const std::error_code committed = open_->file.commit()) {
        return failed(reason(committed));
    }
    open_.reset();
    finished_ = true;
    return Outcome::success();
}

}  // namespace cellsim
