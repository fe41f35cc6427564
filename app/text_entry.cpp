/*
 * Edits one line of text with the keys waiting in the library's buffer. entry_tick passes them to
 * TextEntry::key until one accepts or cancels; the entry is then Closing until a later tick finds
 * no key down. The text outlives the closing, so a caller that cannot use it calls refuse, which
 * opens the entry again with the text unchanged.
 */
#include "app/text_entry.hpp"

#include <allegro.h>

#include <algorithm>
#include <utility>

namespace cellsim {

void TextEntry::open(std::string prompt, std::string text) {
    state_ = State::Open;
    prompt_ = std::move(prompt);
    text_ = std::move(text);
    if (text_.size() > kMaxLength) text_.resize(kMaxLength);
    caret_ = text_.size();
    problem_.clear();
    problem_at_.reset();
}

TextEntry::Outcome TextEntry::key(int scancode, int ascii) {
    if (state_ != State::Open) return Outcome::Editing;
    switch (scancode) {
        case KEY_ENTER:
        case KEY_ENTER_PAD:
            state_ = State::Closing;
            return Outcome::Accepted;
        case KEY_ESC:
            state_ = State::Closing;
            return Outcome::Cancelled;
        case KEY_BACKSPACE:
            // The caret is a gap between characters, from 0 to text_.size(). With "abc" and the
            // caret at 2, this removes the b and leaves the caret at 1.
            if (caret_ > 0) text_.erase(--caret_, 1);
            break;
        case KEY_DEL:
            if (caret_ < text_.size()) text_.erase(caret_, 1);
            break;
        case KEY_LEFT:
            if (caret_ > 0) --caret_;
            break;
        case KEY_RIGHT:
            caret_ = std::min(caret_ + 1, text_.size());
            break;
        case KEY_HOME:
            caret_ = 0;
            break;
        case KEY_END:
            caret_ = text_.size();
            break;
        default:
            // Printable ASCII only: the library's font has nothing else to draw.
            if (ascii >= 0x20 && ascii < 0x7f && text_.size() < kMaxLength)
                text_.insert(caret_++, 1, static_cast<char>(ascii));
            return Outcome::Editing;
    }
    // An edit or a move leaves the problem said: it still tells what to mend.
    return Outcome::Editing;
}

void TextEntry::refuse(std::string problem, std::optional<std::size_t> position) {
    state_ = State::Open;
    problem_ = std::move(problem);
    problem_at_ = position;
    // A position past the end puts the caret at the end; without a position the caret stays where
    // it was.
    if (position) caret_ = std::min(*position, text_.size());
}

std::optional<TextEntry::Outcome> entry_tick(TextEntry& entry) {
    if (entry.state() == TextEntry::State::Closing) {
        // Looks at the keys held now, not at the buffer.
        if (std::none_of(key, key + KEY_MAX, [](char k) { return k != 0; })) entry.keys_released();
        return std::nullopt;
    }
    while (entry.shown() && keypressed()) {
        const int k = readkey();
        const TextEntry::Outcome outcome = entry.key(k >> 8, k & 0xff);
        if (outcome != TextEntry::Outcome::Editing) {
            // Keys typed after Enter would otherwise become text if refuse opens the entry again.
            clear_keybuf();
            return outcome;
        }
    }
    return std::nullopt;
}

}  // namespace cellsim
