// Animated GIFs of the used part, a frame at a time, in the cell types' own colours (the palette
// of the first frame, as the PNGs the program saves have it), looping forever. No image library
// of the window is needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/file_notes.hpp"

namespace cellsim {

struct GifOptions {
    std::int32_t scale = 1;  // every cell becomes scale x scale pixels
    // Between frames, in hundredths of a second (the format's unit), 0 to 65535. Browsers show
    // delays below 2 as 10.
    std::int32_t delay_centiseconds = 10;
    // Written as one comment extension before the first frame, a "key: value" line each; none
    // when empty.
    std::vector<FileNote> notes = {};
};

// Frames go to a temporary file beside `path`, which replaces `path` whole at finish(); a writer
// destroyed before then, or that met an error, leaves `path` as it was. After an error every
// call returns it again. Messages start "FILE NOT SAVED: path".
class GifWriter {
public:
    explicit GifWriter(std::string path, GifOptions options = {});
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Appends the used part as a frame. The first frame sets the animation's size; a later used
    // part of another size is an error.
    Outcome add_frame(const Automaton& automaton);
    // Ends the animation and puts the file in place; an animation needs at least one frame.
    Outcome finish();

    std::int64_t frames() const { return frames_; }

private:
    struct Open;  // the temporary file and the encoder, from the first frame to finish()

    Outcome failed(const std::string& problem);

    std::string path_;
    GifOptions options_;
    std::unique_ptr<Open> open_;
    std::int32_t columns_ = 0, rows_ = 0;  // of cells, set by the first frame
    std::int64_t frames_ = 0;
    Outcome error_ = Outcome::success();  // the first failure, returned from then on
    bool finished_ = false;
};

}  // namespace cellsim
