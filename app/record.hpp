// Pictures of the window as drawn (cells, overlays, panel): F12's PNG and F11's animated GIF.
#pragma once

#include <memory>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "files/gif.hpp"

struct BITMAP;

namespace cellsim {

// The first name of the form prefix-001.ext (up to 999) that no file in the current folder has.
std::string unused_name(const std::string& prefix, const std::string& extension);

// The window's picture as a PNG.
Outcome save_window_png(BITMAP* bitmap, const std::string& path);

class WindowRecording {
public:
    explicit WindowRecording(std::string path);
    const std::string& path() const { return path_; }
    // One frame as drawn; the first sets the size.
    Outcome add(BITMAP* bitmap);
    Outcome finish();

private:
    std::string path_;
    GifWriter writer_;
    std::unique_ptr<Automaton> picture_;
};

}  // namespace cellsim
