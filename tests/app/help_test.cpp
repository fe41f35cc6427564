// The help screen's rows: the key table's own, drawn headless with the real library, and the
// README's keys table checked against them.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/input.hpp"
#include "app/view_input.hpp"
#include "files/bitmap_ptr.hpp"
#include "tests/support/shows_text.hpp"
#include "view/headless.hpp"
#include "view/help.hpp"

namespace cellsim {
namespace {

// Every key the program reads through its key table is in the help, with the table's words:
// the help cannot leave out a key (it once left out Shift+5 and Ctrl+5).
TEST(Help, ListsEveryRowOfTheKeyTable) {
    const std::vector<KeyHelp> rows = help_rows();
    for (const KeyBinding& binding : key_bindings()) {
        if (*binding.keys == '\0') continue;  // a second key of the row above
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const KeyHelp& k) {
            return k.input == binding.keys && k.action == binding.what;
        });
        EXPECT_NE(found, rows.end()) << binding.keys;
    }
    std::set<std::string> inputs;
    for (const KeyHelp& k : rows)
        EXPECT_TRUE(inputs.insert(std::string(k.input)).second) << k.input << " twice";
    for (const char* wanted : {"Shift+5", "Ctrl+5", "Left button", "Middle button drag"})
        EXPECT_TRUE(inputs.contains(wanted)) << wanted;
}

TEST(Help, FitsTheDefaultWindow) {
    ASSERT_TRUE(init_headless_allegro().ok);
    const BitmapPtr b(create_bitmap(640, 480));
    const std::vector<KeyHelp> rows = help_rows();
    draw_help(b.get(), rows);
    // Every line drawn where the 640x480 window shows it: the last row's text is there in full.
    const int count = static_cast<int>(rows.size());
    const int line_height = std::min((480 - 24 - 8) / count, 12);
    ASSERT_GE(line_height, 8) << "rows would overlap";
    EXPECT_TRUE(shows_text(b.get(), 8, 24 + (count - 1) * line_height,
                           std::string(rows.back().input), makecol(255, 255, 0)));
    for (const KeyHelp& k : rows) {
        EXPECT_LT(k.input.size(), 24u) << k.input << ": the key column is 24 characters";
        EXPECT_LE(8 + 24 * 8 + 8 * static_cast<int>(k.action.size()), 640) << k.action;
    }
}

// The README's keys table and the help list the same inputs: every row of one is a row of the
// other.
TEST(Help, MatchesTheReadmesKeysTable) {
    std::ifstream readme(std::string(CELLSIM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md";
    std::set<std::string> readme_inputs;
    std::string line;
    bool in_table = false;
    while (std::getline(readme, line)) {
        if (line.rfind("| Input | What it does |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        if (line.rfind("|", 0) != 0) break;
        if (line.rfind("|---", 0) == 0) continue;
        const auto end = line.find(" |", 2);
        readme_inputs.insert(line.substr(2, end - 2));
    }
    std::set<std::string> help_inputs;
    for (const KeyHelp& k : help_rows()) help_inputs.insert(std::string(k.input));
    EXPECT_EQ(readme_inputs, help_inputs);
}

}  // namespace
}  // namespace cellsim
