// A one-line text entry over the grid: what was typed, where the caret stands, and what went
// wrong with the last attempt. The keys reach it from the library's key buffer (entry_tick);
// the caller decides what an accepted text means and may keep the entry open with a problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cellsim {

class TextEntry {
public:
    enum class State : std::uint8_t {
        Hidden,
        Open,
        Closing,  // hidden; the keys that closed it still down, and nothing else may read them
    };
    enum class Outcome : std::uint8_t { Editing, Accepted, Cancelled };

    inline static constexpr std::size_t kMaxLength = 200;

    void open(std::string prompt, std::string text = {});
    // One key as the library's readkey gives it: the scancode in the high byte, the character
    // in the low one. Return accepts and Esc cancels; both start closing.
    Outcome key(int scancode, int ascii);
    // The accepted text was refused: the entry opens again as it was, saying why and pointing at
    // the character `position` of the text (none when no one character is to blame).
    void refuse(std::string problem, std::optional<std::size_t> position = std::nullopt);
    // Every key was let go: a closing entry is hidden.
    void keys_released() {
        if (state_ == State::Closing) state_ = State::Hidden;
    }

    State state() const { return state_; }
    bool takes_input() const { return state_ != State::Hidden; }
    bool shown() const { return state_ == State::Open; }
    const std::string& prompt() const { return prompt_; }
    const std::string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    const std::string& problem() const { return problem_; }
    std::optional<std::size_t> problem_at() const { return problem_at_; }

private:
    State state_ = State::Hidden;
    std::string prompt_, text_, problem_;
    std::size_t caret_ = 0;
    std::optional<std::size_t> problem_at_;
};

// One tick of an entry that takes input: every key waiting in the library's buffer, in order,
// up to the first that accepts or cancels (the rest of the buffer is dropped with it). Nothing
// when the entry was still editing or waiting for keys to be let go.
std::optional<TextEntry::Outcome> entry_tick(TextEntry& entry);

}  // namespace cellsim
