/*
 * Turns types described in words into lines for an overlay and compares the text, heading flags
 * and colour with what is expected. Both tests give a small line width, so that wrapping at spaces
 * and cutting inside a word can be followed by hand.
 */
#include "view/rules_overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellsim {
namespace {

std::vector<std::string> texts(const std::vector<OverlayLine>& lines) {
    std::vector<std::string> out;
    for (const OverlayLine& line : lines) out.push_back(line.text);
    return out;
}

TEST(RulesOverlay, AHeadingPerTypeThenItsRulesWrappedAtSpaces) {
    const std::vector<TypeInWords> types = {
        {"tree", 0, 200, 0, {"becomes fire when 1..8 of [fire] within radius 1 (square)"}},
        {"empty (default cell)", 0, 0, 0, {}},
    };
    const std::vector<OverlayLine> lines = rules_overlay_lines(types, 30);
    // "  becomes fire when 1..8 of" takes 27 characters, and " [fire]" would make 34, so it moves
    // down. Continuation lines are indented by six instead of two.
    EXPECT_EQ(texts(lines), (std::vector<std::string>{
                                "tree",
                                "  becomes fire when 1..8 of",
                                "      [fire] within radius 1",
                                "      (square)",
                                "empty (default cell)",
                                "  no rules: stays as it is",
                            }));
    EXPECT_TRUE(lines[0].heading);
    EXPECT_EQ(lines[0].g, 200);
    EXPECT_FALSE(lines[1].heading);
    // A heading has to stay two characters shorter than the given width, while other lines may
    // fill it.
    for (const OverlayLine& line : lines)
        EXPECT_LE(line.text.size() + (line.heading ? 2 : 0), 30u) << line.text;
}

TEST(RulesOverlay, AWordLongerThanALineIsCut) {
    // At width 12 the first line holds 10 characters after its indent and later ones 6, so 25
    // splits into 10, 6, 6 and 3.
    const std::vector<TypeInWords> types = {{"t", 0, 0, 0, {std::string(25, 'x')}}};
    EXPECT_EQ(texts(rules_overlay_lines(types, 12)),
              (std::vector<std::string>{"t", "  xxxxxxxxxx", "      xxxxxx", "      xxxxxx",
                                        "      xxx"}));
}

}  // namespace
}  // namespace cellsim
