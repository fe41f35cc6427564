#include "rules/parameters.hpp"

#include <gtest/gtest.h>

#include <string>

#include "rules/rule_loader.hpp"

namespace cellsim {
namespace {

const Parameters values{{"p", "0.001"}, {"side", "40"}, {"long_name_2", "-12345.5e-3"}};

TEST(Parameters, ReplacesPlaceholdersOutsideComments) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"<p>${p}</p>", "<p>0.001</p>"},
        {"${side}x${side}", "40x40"},
        {"${long_name_2}", "-12345.5e-3"},
        {"no placeholder", "no placeholder"},
        // Not placeholders: left as written.
        {"$p ${} ${1p} ${p ${p", "$p ${} ${1p} ${p ${p"},
        {"<!-- ${nothing} -->${p}", "<!-- ${nothing} -->0.001"},
        {"<!-- open ${nothing}", "<!-- open ${nothing}"},
    };
    for (const Case& c : cases) {
        const Substitution s(c.text, values);
        EXPECT_EQ(s.text(), c.expected) << c.text;
        EXPECT_FALSE(s.undefined()) << c.text;
    }
}

TEST(Parameters, TheFirstPlaceholderWithoutAValueIsNamedAtItsPlace) {
    const Substitution s("<a>\n  <b>${p}</b> <c>${q}</c> ${r}\n", values);
    ASSERT_TRUE(s.undefined());
    EXPECT_EQ(s.undefined()->name, "q");
    EXPECT_EQ(s.undefined()->line, 2);
    EXPECT_EQ(s.undefined()->column, 18);  // where "${q}" begins in the text as written

    // Columns count characters, as the XML reader's do.
    const Substitution wide("<n>\xC3\xA9${x}</n>", values);
    ASSERT_TRUE(wide.undefined());
    EXPECT_EQ(wide.undefined()->column, 5);
}

// A fault the parser finds after a value that is longer or shorter than its placeholder is placed
// where it stands in the file as written.
TEST(Parameters, ParseFaultsArePlacedInTheTextAsWritten) {
    const std::string bad_end = "</widht>";
    for (const char* value : {"1", "123456789012"}) {
        const std::string text = "<automaton>\n<width>${w}" + bad_end + "<x>${w}</x>\n</automaton>";
        const ParsedRules parsed = parse_rules(text, {}, nullptr, Parameters{{"w", value}});
        ASSERT_FALSE(parsed) << value;
        EXPECT_EQ(parsed.fault.status, XmlStatus::UnmatchedEndTag) << value;
        EXPECT_EQ(parsed.fault.line, 2);
        // The same fault in a file where ${w} stands in place, as a parser that never substituted
        // would see it: the column is the one of the text as written.
        const ParsedRules literal = parse_rules("<automaton>\n<width>abcd" + bad_end + "</automaton>");
        EXPECT_EQ(parsed.fault.column, literal.fault.column) << value;
    }
    const ParsedRules missing = parse_rules("<automaton>\n <width>${w}</width></automaton>");
    EXPECT_EQ(missing.fault.status, XmlStatus::UndefinedParameter);
    EXPECT_EQ(missing.fault.line, 2);
    EXPECT_EQ(missing.fault.column, 9);
    EXPECT_NE(missing.message("f.xml").find("Parameter '${w}' has no value"), std::string::npos);

    const ParsedRules read = parse_rules("<automaton><width>${w}</width></automaton>", {}, nullptr, {{"w", "77"}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read.rules->width, 77);
}

TEST(Parameters, DefinitionsAreNamesAndNumbers) {
    struct Case {
        const char* text;
        bool good;
    };
    const Case cases[] = {
        {"p=0.001", true}, {"beta=1e-4", true}, {"_x9=-3", true}, {"n=+42", true}, {"r=.5", true},
        {"r=5.", true}, {"r=2E+3", true},
        {"p", false}, {"=1", false}, {"9p=1", false}, {"p-q=1", false}, {"p=", false}, {"p=abc", false},
        {"p=1e", false}, {"p=.", false}, {"p=1 ", false}, {"p=0x10", false}, {"p=<1>", false},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::optional<Definition> d = read_definition(c.text, why);
        EXPECT_EQ(d.has_value(), c.good) << c.text << ": " << why;
        if (!c.good) {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
    std::string why;
    const std::optional<Definition> d = read_definition("rate=0.25", why);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "rate");
    EXPECT_EQ(d->value, "0.25");
}

TEST(Parameters, ShortTextsSuchAsAFill) {
    EXPECT_EQ(substitute_parameters("tree=${p},fire=0.1", values).text, "tree=0.001,fire=0.1");
    EXPECT_EQ(substitute_parameters("tree=${q}", values).undefined, "q");
}

}  // namespace
}  // namespace cellsim
