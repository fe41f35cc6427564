// The X clipboard (the CLIPBOARD selection) as text, so that patterns move between this program
// and others. The window library has no clipboard: a connection of our own and an unmapped
// window own the selection, served from a thread of their own so that a running automaton never
// keeps another program waiting.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace cellsim {

class XClipboard {
public:
    // Connects to $DISPLAY; without one the clipboard stays inside the program.
    XClipboard();
    ~XClipboard();
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    // The clipboard holds `text` from now on, until another program takes it.
    void offer(std::string text);
    // What the clipboard holds as text (our own offer as it is); nothing when it holds no text,
    // nobody owns it, or its owner does not answer within `timeout`.
    std::optional<std::string> text(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cellsim
