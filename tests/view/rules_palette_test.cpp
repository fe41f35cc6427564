/*
 * Builds a 256-entry palette from a list of cell types and checks it both directly and through
 * makecol, which searches whichever palette was set last. One test checks that similar shades stay
 * apart and that fixed colours remain exact. The other gives more types than there are entries.
 */
#include "view/rules_palette.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <tuple>
#include <vector>

namespace cellsim {
namespace {

class RulesPalette : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(8);
    }
    // The current palette is global to Allegro, so it is put back before another test calls
    // makecol.
    void TearDown() override { set_palette(default_palette); }
};

// Forty-eight shades the default palette folds into a handful: each gets an entry of its own,
// makecol finds it, and the program's own colours are still there exactly.
TEST_F(RulesPalette, EachTypeItsOwnEntryAndTheProgramsColoursKept) {
    std::vector<CellType> types;
    // Palette components have 6 bits, so steps of 4 are the smallest that stay distinct after the
    // shift by 2: green becomes exactly k.
    for (int k = 0; k < 48; ++k)
        types.push_back({static_cast<std::uint8_t>(255 - 4 * k), static_cast<std::uint8_t>(4 * k), 0, {}});
    types.push_back({0, 0, 0, {}});
    // Collected while the default palette is still set, since the same makecol calls give other
    // indices once the new one is in place.
    std::set<int> default_indices;
    set_palette(default_palette);
    for (const CellType& t : types) default_indices.insert(makecol(t.r, t.g, t.b));

    PALETTE palette;
    make_rules_palette(types, palette);
    set_palette(palette);
    std::set<int> indices;
    for (std::size_t t = 0; t < types.size(); ++t) {
        const int index = makecol(types[t].r, types[t].g, types[t].b);
        indices.insert(index);
        EXPECT_EQ(palette[index].r, types[t].r >> 2) << "type " << t;
        EXPECT_EQ(palette[index].g, types[t].g >> 2) << "type " << t;
    }
    // A set drops repeats, so equal sizes mean that no two types share an entry.
    EXPECT_EQ(indices.size(), types.size());
    EXPECT_LT(default_indices.size(), types.size() / 2) << "the case shows nothing";
    EXPECT_EQ(makecol(types[40].r, types[40].g, types[40].b), 1 + 40) << "type k at entry k + 1";
    for (const auto& [r, g, b] : {std::tuple{255, 255, 255}, std::tuple{0, 0, 0},
                                  std::tuple{128, 128, 128}, std::tuple{150, 150, 150},
                                  std::tuple{40, 40, 40}, std::tuple{255, 255, 0}}) {
        const RGB& got = palette[makecol(r, g, b)];
        EXPECT_EQ(std::tuple(got.r, got.g, got.b), std::tuple(r >> 2, g >> 2, b >> 2))
            << r << "," << g << "," << b;
    }
}

TEST_F(RulesPalette, MoreTypesThanEntriesTakeWhatIsLeft) {
    // Types start at entry 1 and six entries at the end are kept back, so 249 of the 300 types
    // fit, in entries 1..249.
    std::vector<CellType> types(300, CellType{10, 20, 30, {}});
    PALETTE palette;
    make_rules_palette(types, palette);
    EXPECT_EQ(palette[1].b, 30 >> 2);
    EXPECT_EQ(palette[255 - 6].b, 30 >> 2) << "the last entry before the program's colours";
    EXPECT_EQ(palette[255].r, 255 >> 2) << "the last of the program's colours (yellow)";
    EXPECT_EQ(palette[255].g, 255 >> 2);
    EXPECT_EQ(palette[255].b, 0);
}

}  // namespace
}  // namespace cellsim
