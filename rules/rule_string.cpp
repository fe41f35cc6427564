/*
 * Reads a cellular automaton rule written as one line of text in any of three notations, and
 * writes such a rule back in one fixed spelling. The parser first checks and cuts off a torus
 * suffix, then chooses the notation from the look of what remains. Its methods share one cursor,
 * pos_, which moves forward as text is accepted. Most helpers return nothing on success and a
 * complete fault result on failure, so callers pass a fault straight up. The canonical functions
 * go the other way, from the ranges held in a RuleString to text.
 */
#include "rules/rule_string.hpp"

#include <algorithm>
#include <array>


namespace cellsim {

namespace {

constexpr std::int32_t max_states = 128;  // cells hold the types 0 to 127
constexpr std::int32_t max_radius = 500;  // as far as Golly's Larger than Life reaches
constexpr std::int64_t max_torus_side = 32767;  // as large as cellsim-rule's --size

// Changes ASCII letters only, whatever the locale, so bytes above 0x7F pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// What may follow a count in Hensel's non-totalistic notation: its letters, or '-' before them.
bool is_hensel(char c) { return c == '-' || std::string_view("aceijknqrtwyz").find(lower(c)) != std::string_view::npos; }

// A character as messages show it.
std::string shown(char c) {
    // The casts matter where char is signed: a byte such as 0xE9 would otherwise be negative, and
    // would index the hex table wrongly below.
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) return std::string("'") + c + "'";
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    const auto u = static_cast<unsigned char>(c);
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Counts in increasing order, folded into ranges that neither overlap nor touch.
std::vector<CountRange> ranges_of(const std::vector<bool>& counts) {
    // Flags set at 2, 3 and 5 give {2,3} and {5,5}: 3 extends the range that ends at 2, while 5
    // starts a new one because 4 is not set.
    std::vector<CountRange> ranges;
    for (std::size_t n = 0; n < counts.size(); ++n) {
        if (!counts[n]) continue;
        const auto count = static_cast<std::int32_t>(n);
        if (!ranges.empty() && ranges.back().max == count - 1) ranges.back().max = count;
        else ranges.push_back({count, count});
    }
    return ranges;
}

// One pass over the string; every fault is the first one met, with its place.
class Parser {
public:
    // A parser serves one string: parse() shortens text_ and moves pos_, so a second call would
    // not start afresh. The view must outlive the parser.
    explicit Parser(std::string_view text) : text_(text) {}

    RuleStringResult parse() {
        if (text_.empty()) return fault(0, "the rule string is empty");
        // Both sides stay 0 when the string has no suffix.
        std::int32_t torus_width = 0, torus_height = 0;
        if (const std::size_t colon = text_.find(':'); colon != std::string_view::npos) {
            if (auto bad = torus_suffix(colon, torus_width, torus_height)) return *bad;
            // The suffix goes before the rule is looked at, because the rule parsers take the end
            // of text_ as the end of the rule and rule() counts commas. What is kept starts at
            // offset 0, so fault positions still fit the string as given.
            text_ = text_.substr(0, colon);
            if (text_.empty()) return fault(0, "the rule string is empty");
        }
        RuleStringResult result = rule();
        if (result.rule) {
            result.rule->torus_width = torus_width;
            result.rule->torus_height = torus_height;
        }
        return result;
    }

private:
    // :T<width>,<height> or :T<side>, each side from 1 to max_torus_side. Golly's other grids
    // (a bounded plane :P, a Klein bottle :K, ...) and its sides of 0 (unbounded, a cylinder)
    // have no rule file.
    std::optional<RuleStringResult> torus_suffix(std::size_t colon, std::int32_t& width, std::int32_t& height) {
        // This runs on the uncut text, so positions inside the suffix are offsets into the full
        // string. A bad suffix is therefore reported ahead of any fault in the rule before it.
        pos_ = colon + 1;
        if (!take('t'))
            return fault(colon, "of Golly's grid suffixes only a torus (':T<width>,<height>') is supported; "
                                "give the size of a bounded plane with --size");
        const auto side = [&](std::int32_t& out) -> std::optional<RuleStringResult> {
            // The start is kept because number() moves the cursor: a side out of range is reported
            // at its first digit, not after its last.
            const std::size_t at = pos_;
            const std::optional<std::int64_t> n = number();
            if (!n) return unexpected(pos_, "a side of the torus");
            if (*n < 1 || *n > max_torus_side)
                return fault(at, "a side of the torus is from 1 to " + std::to_string(max_torus_side));
            out = static_cast<std::int32_t>(*n);
            return std::nullopt;
        };
        if (auto bad = side(width)) return bad;
        // One side alone means a square, so :T30 gives 30 by 30; a second number replaces the
        // height.
        height = width;
        if (take(',')) {
            if (auto bad = side(height)) return bad;
        }
        if (auto bad = at_end()) return bad;
        // The rule starts at the front again, and the two comma-separated forms read from pos_
        // without setting it themselves.
        pos_ = 0;
        return std::nullopt;
    }

    RuleStringResult rule() {
        // Reading text_[0] relies on parse() having refused an empty string, before and after the
        // cut. R with a digit behind it selects the lettered form, a leading digit with exactly
        // four commas the five-number form, and everything else falls to the slash notation, whose
        // messages then cover strings that fit nothing.
        const bool mcell = lower(text_[0]) == 'r' && text_.size() > 1 && is_digit(text_[1]);
        const bool evans = std::count(text_.begin(), text_.end(), ',') == 4 && is_digit(text_[0]);
        if (mcell) return larger_than_life();
        if (evans) return evans_form();
        return totalistic();
    }

    RuleStringResult fault(std::size_t at, std::string problem) const {
        // The place may be one past the last character, for a string that ends too early, but no
        // further.
        return {std::nullopt, std::min(at, text_.size()), std::move(problem)};
    }
    RuleStringResult unexpected(std::size_t at, std::string_view wanted) const {
        if (at >= text_.size()) return fault(at, "the string ends where " + std::string(wanted) + " should follow");
        return fault(at, std::string(wanted) + " expected, not " + shown(text_[at]));
    }

    // Consumes the character only on a match and ignores case in the text; c itself must be given
    // in lower case, or a letter would never match.
    bool take(char c) {
        if (pos_ < text_.size() && lower(text_[pos_]) == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Decimal digits; far too large values stop at a bound every check refuses.
    std::optional<std::int64_t> number() {
        if (pos_ >= text_.size() || !is_digit(text_[pos_])) return std::nullopt;
        // The cap of 2^40 lies above INT32_MAX, the largest limit a caller tests against, and ten
        // times it still fits in 64 bits. A string of any length thus neither overflows nor wraps
        // back into range.
        std::int64_t value = 0;
        for (; pos_ < text_.size() && is_digit(text_[pos_]); ++pos_)
            value = std::min<std::int64_t>(value * 10 + (text_[pos_] - '0'), std::int64_t{1} << 40);
        return value;
    }

    // ----- B3/S23, 23/3, B2/S/C3, /2/3, with V at the end -----

    struct Digits {
        std::vector<bool> counts = std::vector<bool>(9, false);
        std::size_t highest_at = 0;  // where the highest count stands, for the von Neumann bound
        // Stays -1 for a part without digits, which passes the von Neumann bound.
        std::int32_t highest = -1;
    };

    // Digits up to the next '/' or the end of the part.
    std::optional<RuleStringResult> digits(std::size_t end, Digits& d) {
        // Counts may come in any order and may repeat, since each only sets a flag. An empty part
        // is accepted and leaves all flags unset, as for the survival part of B2/S/C3.
        for (; pos_ < end; ++pos_) {
            const char c = text_[pos_];
            if (is_digit(c) && c != '9') {
                const std::int32_t n = c - '0';
                d.counts[static_cast<std::size_t>(n)] = true;
                // The strict comparison keeps the first place of the highest count: in B565 that
                // is the 6.
                if (n > d.highest) d.highest = n, d.highest_at = pos_;
                continue;
            }
            if (c == '9') return fault(pos_, "a cell has at most 8 neighbours, not 9");
            // A letter is taken for the non-totalistic notation only right behind a digit: B2a
            // gets this message, while in Ba the letter is simply not a count.
            if (pos_ > 0 && is_digit(text_[pos_ - 1]) && is_hensel(c))
                return fault(pos_, "letters after a count (non-totalistic rules) are not supported");
            return unexpected(pos_, "a count from 0 to 8");
        }
        return std::nullopt;
    }

    RuleStringResult totalistic() {
        RuleString rule;
        // From here on end, not text_.size(), marks where the parts stop, so a closing V belongs
        // to none of them.
        std::size_t end = text_.size();
        const char last = lower(text_.back());
        if (last == 'v') {
            rule.neighbourhood = Neighbourhood::VonNeumann;
            --end;
        } else if (last == 'h') {
            return fault(end - 1, "the hexagonal neighbourhood is none of cellsim's shapes");
        }
        std::vector<std::pair<std::size_t, std::size_t>> parts;  // begin, end
        // Parts are half-open and may be empty: B3/S23 gives (0,2) and (3,6), and /2/3 begins with
        // (0,0). Taking the smaller of the slash and end also covers a search that finds nothing.
        for (std::size_t begin = 0;;) {
            const std::size_t slash = std::min(text_.find('/', begin), end);
            parts.emplace_back(begin, slash);
            if (slash >= end) break;
            begin = slash + 1;
        }
        // With no slash at all, the fault is put on the first character that cannot belong to a
        // first part: in B3S23 that is the S at offset 2. If there is none, it is put at the end.
        if (parts.size() < 2) {
            for (std::size_t i = 0; i < end; ++i)
                if (!is_digit(text_[i]) && !(i == 0 && (lower(text_[i]) == 'b' || lower(text_[i]) == 's')))
                    return unexpected(i, "'/'");
            return unexpected(end, "'/'");
        }
        if (parts.size() > 3) return fault(parts[3].first - 1, "at most three parts, separated by '/'");

        Digits birth, survival;
        // The first character decides for both parts, so lettered and bare parts cannot be mixed.
        const bool letters = parts[0].first < parts[0].second &&
                             (lower(text_[0]) == 'b' || lower(text_[0]) == 's');
        if (letters) {
            // The letters may come in either order, B3/S23 or S23/B3. Refusing a repeated letter
            // over exactly two parts ensures that one of each was read.
            bool seen_b = false, seen_s = false;
            for (std::size_t p = 0; p < 2; ++p) {
                pos_ = parts[p].first;
                const bool is_b = take('b');
                if (!is_b && !take('s')) return unexpected(pos_, p == 0 ? "'B' or 'S'" : (seen_b ? "'S'" : "'B'"));
                bool& seen = is_b ? seen_b : seen_s;
                if (seen) return fault(pos_ - 1, std::string("a second ") + (is_b ? "B" : "S") + " part");
                seen = true;
                if (auto bad = digits(parts[p].second, is_b ? birth : survival)) return *bad;
            }
        } else {
            // Without letters survival comes first: 23/3 survives on 2 and 3 and is born on 3, the
            // same rule as B3/S23.
            pos_ = parts[0].first;
            if (auto bad = digits(parts[0].second, survival)) return *bad;
            pos_ = parts[1].first;
            if (auto bad = digits(parts[1].second, birth)) return *bad;
        }
        if (parts.size() == 3) {
            pos_ = parts[2].first;
            // The C is optional, so B2/S/C3 and /2/3 both give three states; the result of take is
            // ignored on purpose.
            take('c');
            const std::size_t at = pos_;
            const std::optional<std::int64_t> states = number();
            if (!states) return unexpected(pos_, "the number of states");
            // number() stops quietly at the first character that is no digit, so anything left in
            // the part has to be refused here.
            if (pos_ < parts[2].second) return unexpected(pos_, "a digit");
            if (*states < 2) return fault(at, "a rule has at least 2 states");
            if (*states > max_states)
                return fault(at, "cells hold at most " + std::to_string(max_states) + " types, so at most " +
                                     std::to_string(max_states) + " states");
            // A third part makes the rule a Generations one even when it asks for just 2 states.
            rule.family = RuleFamily::Generations;
            rule.states = static_cast<std::int32_t>(*states);
        }
        // The V stands at the end of the string but limits counts read before it, so the check
        // waits until both parts are known. B36/S23V fails at the 6. Birth is checked first, even
        // where survival is written first.
        if (rule.neighbourhood == Neighbourhood::VonNeumann) {
            for (const Digits* d : {&birth, &survival})
                if (d->highest > 4)
                    return fault(d->highest_at, "the von Neumann neighbourhood has 4 cells, so no count of " +
                                                    std::to_string(d->highest));
            birth.counts.resize(5);
            survival.counts.resize(5);
        }
        rule.birth = ranges_of(birth.counts);
        rule.survival = ranges_of(survival.counts);
        return {rule, 0, {}};
    }

    // ----- R5,C0,M1,S34..58,B34..45,NM and 5,34,45,34,58 -----

    // A letter (none for '\0'), then a number within [low, high].
    std::optional<RuleStringResult> field(char letter, std::int64_t low, std::int64_t high, std::int64_t& value,
                                          std::string_view what) {
        // Subtracting 32 turns an ASCII lower-case letter into its capital for the message. With
        // '\0' the letter test is skipped, so that value never gets here.
        if (letter != '\0' && !take(letter)) return unexpected(pos_, std::string("'") + static_cast<char>(letter - 32) + "'");
        // Taken after the letter, so a value out of range is reported at the number. value is
        // written only once everything has passed.
        const std::size_t at = pos_;
        const std::optional<std::int64_t> n = number();
        if (!n) return unexpected(pos_, "a number");
        if (*n < low || *n > high)
            return fault(at, std::string(what) + " must be from " + std::to_string(low) + " to " + std::to_string(high));
        value = *n;
        return std::nullopt;
    }

    std::optional<RuleStringResult> comma() {
        if (take(',')) return std::nullopt;
        return unexpected(pos_, "','");
    }

    // "S34..58": a range of counts, each within Golly's neighbourhood of the rule.
    std::optional<RuleStringResult> range(char letter, std::int64_t limit, CountRange& out) {
        std::int64_t low = 0, high = 0;
        const std::string name(1, static_cast<char>(letter - 32));
        if (auto bad = field(letter, 0, limit, low, name + " minimum")) return bad;
        // number() leaves the cursor on the first dot, and the two calls take one dot each. For
        // S34.58 the second fails and the fault lands on the 5.
        if (!take('.') || !take('.')) return unexpected(pos_, "'..'");
        const std::size_t at = pos_;
        if (auto bad = field('\0', 0, limit, high, name + " maximum")) return bad;
        // Equal ends are allowed and mean a single count. Past this point the minimum never
        // exceeds the maximum, which later checks rely on.
        if (low > high) return fault(at, name + " maximum is below the minimum");
        out = {static_cast<std::int32_t>(low), static_cast<std::int32_t>(high)};
        return std::nullopt;
    }

    std::optional<RuleStringResult> at_end() {
        if (pos_ == text_.size()) return std::nullopt;
        return unexpected(pos_, "the end of the rule");
    }

    RuleStringResult larger_than_life() {
        RuleString rule;
        rule.family = RuleFamily::LargerThanLife;
        std::int64_t r = 0, c = 0, m = 0;
        if (auto bad = field('r', 1, max_radius, r, "the range R")) return *bad;
        if (auto bad = comma()) return *bad;
        if (auto bad = field('c', 0, max_states, c, "the number of states C")) return *bad;
        if (auto bad = comma()) return *bad;
        if (auto bad = field('m', 0, 1, m, "M")) return *bad;
        if (auto bad = comma()) return *bad;
        // The counts are bounded by the neighbourhood, which is named last: checked after it.
        const std::size_t s_at = pos_;
        CountRange s, b;
        // A provisional limit that only makes sure the counts fit into 32 bits.
        constexpr std::int64_t any = INT32_MAX;
        if (auto bad = range('s', any, s)) return *bad;
        if (auto bad = comma()) return *bad;
        const std::size_t b_at = pos_;
        if (auto bad = range('b', any, b)) return *bad;
        if (auto bad = comma()) return *bad;
        if (!take('n')) return unexpected(pos_, "'N'");
        if (take('m')) rule.neighbourhood = Neighbourhood::Moore;
        else if (take('n')) rule.neighbourhood = Neighbourhood::VonNeumann;
        else if (take('c')) rule.neighbourhood = Neighbourhood::Circular;
        else return unexpected(pos_, "'M', 'N' or 'C'");
        // Text left over is reported before any count that is too large for the neighbourhood.
        if (auto bad = at_end()) return *bad;
        rule.radius = static_cast<std::int32_t>(r);
        rule.states = std::max<std::int32_t>(2, static_cast<std::int32_t>(c));  // C0 and C1 mean 2
        rule.centre_counts = m == 1;
        rule.survival = {s};
        rule.birth = {b};
        return within_neighbourhood(std::move(rule), s_at, b_at);
    }

    RuleStringResult evans_form() {
        RuleString rule;
        rule.family = RuleFamily::LargerThanLife;
        rule.centre_counts = true;
        // The four values are birth minimum, birth maximum, survival minimum and survival maximum,
        // and at holds the place of each. 5,34,45,34,58 gives radius 5, birth 34..45 and survival
        // 34..58; note that birth comes first here, unlike in the lettered form.
        std::int64_t r = 0, values[4] = {};
        std::size_t at[4] = {};
        if (auto bad = field('\0', 1, max_radius, r, "the range")) return *bad;
        for (std::size_t i = 0; i < 4; ++i) {
            if (auto bad = comma()) return *bad;
            at[i] = pos_;
            if (auto bad = field('\0', 0, INT32_MAX, values[i], "a count")) return *bad;
        }
        if (auto bad = at_end()) return *bad;
        if (values[0] > values[1]) return fault(at[1], "the birth maximum is below the minimum");
        if (values[2] > values[3]) return fault(at[3], "the survival maximum is below the minimum");
        rule.radius = static_cast<std::int32_t>(r);
        rule.birth = {{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1])}};
        rule.survival = {{static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])}};
        // The places go in as survival, then birth, the reverse of the order in the text.
        return within_neighbourhood(std::move(rule), at[2], at[0]);
    }

    // Golly's bound: counts up to the cells of the neighbourhood, its centre included.
    RuleStringResult within_neighbourhood(RuleString rule, std::size_t survival_at, std::size_t birth_at) const {
        // Testing the maxima is enough, since both callers have already refused a minimum above
        // its maximum. Both also set exactly one range in each list, which front() needs. With
        // radius 5 and the Moore neighbourhood the bound is 11 * 11 = 121.
        const std::int32_t size = golly_neighbourhood(rule.neighbourhood, rule.radius);
        if (rule.survival.front().max > size)
            return fault(survival_at, "survival counts go up to " + std::to_string(size) + " here, not " +
                                          std::to_string(rule.survival.front().max));
        if (rule.birth.front().max > size)
            return fault(birth_at, "birth counts go up to " + std::to_string(size) + " here, not " +
                                       std::to_string(rule.birth.front().max));
        return {std::move(rule), 0, {}};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};
// Writes each count of each range with nothing between them, so {2,3} and {5,5} become 235. This
// is unambiguous only for counts of one digit, which is what the slash notation holds.
std::string digits_of(const std::vector<CountRange>& ranges) {
    std::string text;
    for (const CountRange& r : ranges)
        for (std::int32_t n = r.min; n <= r.max; ++n) text += std::to_string(n);
    return text;
}

std::string range_text(const CountRange& r) { return std::to_string(r.min) + ".." + std::to_string(r.max); }

}  // namespace

// The centre is part of the result: radius 5 gives 121 for Moore and 61 for von Neumann. At the
// parser's largest radius, 500, the Moore square has 1002001 cells, well within 32 bits.
std::int32_t golly_neighbourhood(Neighbourhood n, std::int32_t r) {
    switch (n) {
        case Neighbourhood::Moore: return (2 * r + 1) * (2 * r + 1);
        case Neighbourhood::VonNeumann: return 2 * r * (r + 1) + 1;
        case Neighbourhood::Circular: {
            // Nearer than r + 1/2: dx^2 + dy^2 <= r^2 + r. Rows narrow outwards; one walk does.
            std::int32_t total = 0;
            // w is the half-width of the row and is never reset, since rows only get wider towards
            // the centre. For r = 2 the limit is 6: dy = 2 gives w = 1, dy = 1 and dy = 0 give w =
            // 2. Rows off the centre count twice for their mirror image, so the total is 6 + 10 +
            // 5 = 21.
            for (std::int32_t dy = r, w = 0; dy >= 0; --dy) {
                while ((w + 1) * (w + 1) + dy * dy <= r * r + r) ++w;
                total += (dy == 0 ? 1 : 2) * (2 * w + 1);
            }
            return total;
        }
    }
    return 0;
}

// Different spellings of a rule meet in one text: 23/3 and S23/B3 both come out as B3/S23. The V
// goes last, behind any C part, where the parser looks for it.
std::string RuleString::canonical_rule() const {
    const std::string v = neighbourhood == Neighbourhood::VonNeumann ? "V" : "";
    switch (family) {
        case RuleFamily::LifeLike: return "B" + digits_of(birth) + "/S" + digits_of(survival) + v;
        case RuleFamily::Generations:
            return "B" + digits_of(birth) + "/S" + digits_of(survival) + "/C" + std::to_string(states) + v;
        case RuleFamily::LargerThanLife: {
            const char n = neighbourhood == Neighbourhood::Moore ? 'M' : neighbourhood == Neighbourhood::VonNeumann ? 'N' : 'C';
            // Stands in for an empty list and prints as 0..-1, a range that holds no count.
            const CountRange none{0, -1};
            // Two states are written as C0, so C0, C1 and C2 on input all end in the same text.
            return "R" + std::to_string(radius) + ",C" + std::to_string(states == 2 ? 0 : states) + ",M" +
                   (centre_counts ? "1" : "0") + ",S" + range_text(survival.empty() ? none : survival.front()) +
                   ",B" + range_text(birth.empty() ? none : birth.front()) + ",N" + n;
        }
    }
    return {};
}

std::string RuleString::canonical() const {
    std::string text = canonical_rule();
    // Both sides are written even for a square: :T30 comes back as :T30,30.
    if (on_torus()) text += ":T" + std::to_string(torus_width) + "," + std::to_string(torus_height);
    return text;
}

RuleStringResult parse_rule_string(std::string_view text) { return Parser(text).parse(); }

}  // namespace cellsim
