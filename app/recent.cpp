/*
 * Keeps the list of items used last, as text and in memory, and runs the picker that chooses from
 * it. Text goes through parse into a RecentList, and text() writes it back in the same form. The
 * picker is a state machine stepped once a tick, which gives a number counted from 1 and leaves
 * the lookup to its caller.
 */
#include "app/recent.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

namespace cellsim {

namespace {

constexpr std::array kKinds = {RecentItem::Kind::Rules, RecentItem::Kind::Grid,
                               RecentItem::Kind::RuleString};

}  // namespace

// parse matches these same words, so changing one makes lines already written unreadable.
std::string_view kind_word(RecentItem::Kind kind) {
    switch (kind) {
        case RecentItem::Kind::Rules:
            return "rules";
        case RecentItem::Kind::Grid:
            return "grid";
        case RecentItem::Kind::RuleString:
            return "rule";
    }
    return "";
}

RecentList RecentList::parse(std::string_view text) {
    RecentList list;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // A last line without a line break has `end` at the text's size; removing one more
        // character than there are would be undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Only the first space separates, so "rules my life.xml" keeps "my life.xml" whole.
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space + 1 == line.size()) continue;
        for (const RecentItem::Kind kind : kKinds)
            if (line.substr(0, space) == kind_word(kind) &&
                list.items_.size() < kMaxItems)
                list.items_.push_back({kind, std::string(line.substr(space + 1))});
    }
    return list;
}

std::string RecentList::text() const {
    std::string text;
    for (const RecentItem& item : items_)
        text += std::string(kind_word(item.kind)) + " " + item.value + "\n";
    return text;
}

void RecentList::add(RecentItem item) {
    // A line break would split the item in two in the file.
    if (item.value.empty() || item.value.find_first_of("\r\n") != std::string::npos) return;
    // Erased before it is inserted, so an item with the same kind and value stands in the list
    // once.
    std::erase(items_, item);
    items_.insert(items_.begin(), std::move(item));
    if (items_.size() > kMaxItems) items_.resize(kMaxItems);
}

std::optional<std::string> example_grid_for(const std::string& rules_path) {
    for (const char* extension : {".txt", ".rle", ".png", ".bmp"}) {
        std::filesystem::path grid(rules_path);
        grid.replace_extension(extension);
        std::error_code error;
        // A rule file that itself ends in .txt is not offered as its own grid.
        if (grid != std::filesystem::path(rules_path) &&
            std::filesystem::is_regular_file(grid, error))
            return grid.string();
    }
    return std::nullopt;
}

// The list is visible from Opening on, but picks only in Shown, after a tick with nothing held. A
// key still down from opening it therefore picks nothing.
std::optional<std::size_t> RecentPicker::tick(std::optional<int> digit, bool other,
                                              std::size_t items) {
    const bool held = digit.has_value() || other;
    switch (state_) {
        case State::Hidden:
            break;
        case State::Opening:
            if (!held) state_ = State::Shown;
            break;
        case State::Shown:
            if (!held) break;
            state_ = State::Closing;
            // Any press closes the list; a digit picks only when it is pressed alone and within
            // the list: 5 in a list of 3 just closes it.
            if (!other && *digit >= 1 && static_cast<std::size_t>(*digit) <= items)
                return static_cast<std::size_t>(*digit);
            break;
        case State::Closing:
            if (!held) state_ = State::Hidden;
            break;
    }
    return std::nullopt;
}

}  // namespace cellsim
