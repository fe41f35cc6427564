/*
 * Checks how recently used rules, grids and rule strings are remembered and offered again. The
 * list puts the newest item first and turns to and from text with one item a line, and the picker
 * turns a digit key into a choice among the items. A further test covers the lookup of a grid file
 * that lies beside a rule file.
 */
#include "app/recent.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

using Kind = RecentItem::Kind;

TEST(RecentList, NewestFirstWithoutRepeatsAndAtMostNine) {
    RecentList list;
    list.add({Kind::Rules, "/r/life.xml"});
    list.add({Kind::Grid, "/g/gun.txt"});
    list.add({Kind::RuleString, "B3/S23"});
    // Adding an item again moves it to the front instead of listing it twice.
    list.add({Kind::Rules, "/r/life.xml"});
    EXPECT_EQ(list.items(), (std::vector<RecentItem>{{Kind::Rules, "/r/life.xml"},
                                                     {Kind::RuleString, "B3/S23"},
                                                     {Kind::Grid, "/g/gun.txt"}}));
    list.add({Kind::Grid, "/r/life.xml"});  // the same path as another kind is another item
    EXPECT_EQ(list.items().size(), 4u);
    // With one item a line, a line break would split the value in two, and an empty value would
    // leave a bare kind that parse passes over.
    list.add({Kind::Grid, "two\nlines"});
    list.add({Kind::Grid, ""});
    EXPECT_EQ(list.items().size(), 4u) << "nothing the file could not hold";
    // The index runs to 19 and 19 % 9 is 1, so B1/S ends in front. The nine different strings push
    // out the four older items.
    for (int i = 0; i < 20; ++i) list.add({Kind::RuleString, "B" + std::to_string(i % 9) + "/S"});
    EXPECT_EQ(list.items().size(), RecentList::kMaxItems);
    EXPECT_EQ(list.items().front().value, "B1/S");
}

TEST(RecentList, ReadsBackWhatItWritesAndPassesOverOtherLines) {
    RecentList list;
    list.add({Kind::Grid, "/g/a file with spaces.rle"});
    list.add({Kind::RuleString, "R5,C0,M1,S34..58,B34..45,NM"});
    list.add({Kind::Rules, "/r/life.xml"});
    EXPECT_EQ(RecentList::parse(list.text()).items(), list.items());
    // The lines are newest first, so parse has to keep their order. It must also cope with a
    // carriage return, an unknown kind, kinds without a value and a last line without a line
    // break.
    const RecentList read = RecentList::parse(
        "rules /a.xml\r\nbogus /b\n\ngrid \nrule B3/S23\nrules\ngrid /c.txt");
    EXPECT_EQ(read.items(), (std::vector<RecentItem>{{Kind::Rules, "/a.xml"},
                                                     {Kind::RuleString, "B3/S23"},
                                                     {Kind::Grid, "/c.txt"}}));
}

using ExampleGrid = testing::TempDir;

TEST_F(ExampleGrid, IsTheGridBesideARuleFileWithItsName) {
    write("life.xml", "x");
    write("other.txt", "x");
    EXPECT_FALSE(example_grid_for(path("life.xml")));
    write("life.png", "x");
    EXPECT_EQ(example_grid_for(path("life.xml")), path("life.png"));
    // When both a picture and a text file exist, the text file wins.
    write("life.txt", "x");
    EXPECT_EQ(example_grid_for(path("life.xml")), path("life.txt"));
    std::filesystem::create_directory(path("wire.txt"));
    write("wire.xml", "x");
    EXPECT_FALSE(example_grid_for(path("wire.xml"))) << "a folder is no grid";
}

// The picked number counts from one, so 2 is valid for two items and 3 is not. A digit pressed
// together with another key picks nothing, but still closes the picker.
TEST(RecentPicker, ADigitPicksAnItemThatIsThereAndTheKeysAreWaitedOut) {
    struct Case {
        std::optional<int> digit;
        bool other;
        std::optional<std::size_t> picked;
    };
    const std::vector<Case> cases = {
        {2, false, 2}, {1, false, 1}, {3, false, std::nullopt},  // of two items
        {std::nullopt, true, std::nullopt}, {1, true, std::nullopt},
    };
    for (const Case& c : cases) {
        RecentPicker picker;
        picker.open();
        EXPECT_FALSE(picker.tick(std::nullopt, true, 2)) << "O still down";
        EXPECT_FALSE(picker.tick(std::nullopt, false, 2));
        EXPECT_EQ(picker.state(), RecentPicker::State::Shown);
        EXPECT_EQ(picker.tick(c.digit, c.other, 2), c.picked);
        EXPECT_EQ(picker.state(), RecentPicker::State::Closing);
        EXPECT_FALSE(picker.tick(c.digit, c.other, 2)) << "held, it picks once";
        picker.tick(std::nullopt, false, 2);
        EXPECT_FALSE(picker.takes_input());
    }
}

}  // namespace
}  // namespace cellsim
