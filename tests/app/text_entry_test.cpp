/*
 * Checks the one-line text entry, which is fed key presses as pairs of Allegro scancode and
 * character. Keys edit the text at the caret until Return accepts it or Esc cancels it. After that
 * the entry is hidden but holds on to the input until it is told that the keys were released. An
 * accepted text can be refused, which shows the entry again with a message and the place of the
 * fault.
 */
#include "app/text_entry.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cellsim {
namespace {

using Outcome = TextEntry::Outcome;

// A key by its character: printable ones carry their ASCII code, the rest their scancode.
std::pair<int, int> typed(char c) { return {KEY_A, static_cast<unsigned char>(c)}; }
// A character of 0 means that only the scancode can tell the key. Typed characters go the other
// way: all share the scancode KEY_A, so the text must come from the character alone.
std::pair<int, int> pressed(int scancode) { return {scancode, 0}; }

TEST(TextEntry, EditsAtTheCaret) {
    struct Case {
        const char* what;
        std::string start;
        std::vector<std::pair<int, int>> keys;
        std::string text;
        std::size_t caret;
    };
    // The caret counts the characters before it, from 0 to the length of the text. Opening puts it
    // at the end, which is why cases about the start press Home first. The last case goes up to
    // '~', the highest printable ASCII character, while 0xe9 lies beyond ASCII.
    const std::vector<Case> cases = {
        {"typing appends", "", {typed('B'), typed('3')}, "B3", 2},
        {"opens with the caret after the text", "B3/S23", {typed('V')}, "B3/S23V", 7},
        {"backspace takes the character before", "B36", {pressed(KEY_BACKSPACE)}, "B3", 2},
        {"backspace at the start does nothing", "B3",
         {pressed(KEY_HOME), pressed(KEY_BACKSPACE)}, "B3", 0},
        {"delete takes the character after", "B3/S23",
         {pressed(KEY_HOME), pressed(KEY_DEL)}, "3/S23", 0},
        {"delete at the end does nothing", "B3", {pressed(KEY_DEL)}, "B3", 2},
        {"typing in the middle", "B/S23",
         {pressed(KEY_HOME), pressed(KEY_RIGHT), typed('3')}, "B3/S23", 2},
        {"left stops at the start", "B", {pressed(KEY_LEFT), pressed(KEY_LEFT)}, "B", 0},
        {"right stops at the end", "B", {pressed(KEY_RIGHT)}, "B", 1},
        {"end after home", "B3", {pressed(KEY_HOME), pressed(KEY_END)}, "B3", 2},
        {"control characters and non-ASCII are not typed", "",
         {{KEY_TAB, '\t'}, {KEY_A, 0xe9}, typed('~')}, "~", 1},
    };
    for (const Case& c : cases) {
        TextEntry entry;
        entry.open("Rule:", c.start);
        for (const auto& [scancode, ascii] : c.keys)
            EXPECT_EQ(entry.key(scancode, ascii), Outcome::Editing) << c.what;
        EXPECT_EQ(entry.text(), c.text) << c.what;
        EXPECT_EQ(entry.caret(), c.caret) << c.what;
        EXPECT_TRUE(entry.shown()) << c.what;
    }
}

TEST(TextEntry, NeverGrowsBeyondItsLength) {
    TextEntry entry;
    // Opening cuts a text that is too long instead of refusing it. With the entry full, a further
    // character is dropped and pushes nothing out.
    entry.open("", std::string(TextEntry::kMaxLength + 5, 'x'));
    EXPECT_EQ(entry.text().size(), TextEntry::kMaxLength);
    entry.key(KEY_A, 'y');
    EXPECT_EQ(entry.text(), std::string(TextEntry::kMaxLength, 'x'));
}

// Return and Esc close it, but it keeps the input until every key is let go: the Esc that
// cancelled must not also quit the program.
TEST(TextEntry, ClosesOnReturnOrEscAndKeepsTheKeysUntilLetGo) {
    for (const auto& [scancode, outcome] :
         {std::pair{KEY_ENTER, Outcome::Accepted}, std::pair{KEY_ENTER_PAD, Outcome::Accepted},
          std::pair{KEY_ESC, Outcome::Cancelled}}) {
        TextEntry entry;
        entry.open("Rule:", "B3/S23");
        // The scancode alone closes the entry, as the character passed is 0.
        EXPECT_EQ(entry.key(scancode, 0), outcome);
        EXPECT_FALSE(entry.shown());
        EXPECT_TRUE(entry.takes_input());
        EXPECT_EQ(entry.key(KEY_A, 'a'), Outcome::Editing) << "a closing entry types nothing";
        EXPECT_EQ(entry.text(), "B3/S23");
        // The entry does not see releases by itself, so the caller has to report them before other
        // parts get the keys again.
        entry.keys_released();
        EXPECT_FALSE(entry.takes_input());
    }
}

TEST(TextEntry, ARefusedTextOpensAgainPointingAtTheFault) {
    TextEntry entry;
    entry.open("Rule:", "B3/Q23");
    ASSERT_EQ(entry.key(KEY_ENTER, '\r'), Outcome::Accepted);
    // Refusing comes after the text was accepted, while the entry is closing. It keeps the text
    // for correction and moves the caret from the end to position 3, the Q.
    entry.refuse("unexpected Q", 3);
    EXPECT_TRUE(entry.shown());
    EXPECT_EQ(entry.text(), "B3/Q23");
    EXPECT_EQ(entry.caret(), 3u);
    EXPECT_EQ(entry.problem(), "unexpected Q");
    EXPECT_EQ(entry.problem_at(), std::optional<std::size_t>(3));
    // Opening afresh forgets the problem.
    entry.open("Rule:", "B3/S23");
    EXPECT_TRUE(entry.problem().empty());
    EXPECT_FALSE(entry.problem_at());
}

}  // namespace
}  // namespace cellsim
