// The rule files, grids and rule strings used last (O), newest first, kept in recent.txt beside
// settings.ini: one per line, "rules PATH", "grid PATH" or "rule STRING".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellsim {

inline constexpr const char* kRecentPath = "recent.txt";

struct RecentItem {
    enum class Kind : std::uint8_t { Rules, Grid, RuleString };
    Kind kind = Kind::Rules;
    std::string value;  // an absolute path, or the rule string
    bool operator==(const RecentItem&) const = default;
};

class RecentList {
public:
    inline static constexpr std::size_t kMaxItems = 9;  // one digit key each

    // Lines that are no item (unknown kind, empty value) are passed over.
    static RecentList parse(std::string_view text);
    std::string text() const;

    // Newest first: an item used again moves to the front; the oldest beyond kMaxItems goes.
    void add(RecentItem item);
    const std::vector<RecentItem>& items() const { return items_; }

private:
    std::vector<RecentItem> items_;
};

// "rules", "grid" or "rule", as the file and the list name a kind.
std::string_view kind_word(RecentItem::Kind kind);

// The grid beside a rule file with the same name (life.xml: life.txt, life.rle, life.png,
// life.bmp, the first that exists), which the list offers to load with it.
std::optional<std::string> example_grid_for(const std::string& rules_path);

// The list on screen: a digit picks, any other key or a button closes. Like the help, the keys
// that open and close it are waited out.
class RecentPicker {
public:
    enum class State : std::uint8_t { Hidden, Opening, Shown, Closing };
    void open() { state_ = State::Opening; }
    // One tick: `digit` is the digit key down (1-9), if any; `other` any other key or button.
    // The item's number (from 1) when one was picked in a list of `items`.
    std::optional<std::size_t> tick(std::optional<int> digit, bool other, std::size_t items);
    bool takes_input() const { return state_ != State::Hidden; }
    bool shown() const { return state_ == State::Opening || state_ == State::Shown; }
    State state() const { return state_; }

private:
    State state_ = State::Hidden;
};

}  // namespace cellsim
