// Reading a rule file: bytes into a rule set (parse_rules), or a file into an automaton.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "automaton/rule_set.hpp"
#include "rules/parameters.hpp"
#include "rules/xml_reader.hpp"

namespace cellsim {

// Where the parts of a loaded rule set stand in their file, for messages that point at them. The
// lists run parallel to the rule set's: types, each type's rules, each rule's conditions. Lines
// count from 1; 0 stands for an element the file left out.
struct NamedPlace {
    std::string name;  // the element's text as the file gives it ("" for none)
    std::int32_t line = 0;
};

struct ConditionPlaces {
    std::int32_t line = 0;
    std::vector<std::int32_t> check_for;  // one per name, in order
    // Every child whose name begins with "pattern", in document order: the loader picks the
    // first known shape by a fixed precedence and passes over the rest without a word.
    std::vector<NamedPlace> pattern_elements;
};

struct RulePlaces {
    std::int32_t line = 0;
    std::int32_t change_to = 0;
    std::vector<ConditionPlaces> conditions;
    std::optional<NamedPlace> chance;       // its text, for the checks
    std::optional<NamedPlace> probability;  // likewise
};

struct TypePlaces {
    std::int32_t line = 0;
    std::optional<NamedPlace> name;  // none when the type has no name with text
    std::vector<RulePlaces> rules;
};

struct RuleFilePlaces {
    std::vector<TypePlaces> types;
    // The names the file gives; the model keeps only the indices they resolve to.
    std::optional<NamedPlace> default_cell;
    std::optional<NamedPlace> outside_cell;
    std::optional<NamedPlace> boundary;
};

// What a rule file leaves out of a rule set keeps its value from before: a fresh automaton's, or
// those of the automaton the file is loaded into.
struct SpecialCells {
    std::int32_t default_cell = 0;
    std::int32_t outside_cell = -1;
};

// A rule set read from bytes, or why none could be read.
struct ParsedRules {
    std::optional<RuleSet> rules;
    XmlResult fault;             // status, line and column of the fault; Ok when rules holds a set
    bool out_of_memory = false;  // the fault was memory running out, not the bytes

    explicit operator bool() const { return rules.has_value(); }
    // The text users are shown, naming the file as path.
    std::string message(std::string_view path) const;
};

// Reads a whole rule file from memory into a rule set; places, when given, is filled for a set
// that was read. Never throws: running out of memory comes back as a fault.
// Every ${name} is first replaced by its parameter's value; one without a value is a fault at its
// place. Faults are placed in the text as written, before the values went in.
ParsedRules parse_rules(std::string_view bytes, SpecialCells before = {}, RuleFilePlaces* places = nullptr,
                        const Parameters& parameters = {});

// The bytes of a rule file, or the fault that kept them from being read: only a regular file of
// at most max_xml_file_bytes is read (FileNotFound, NotRegularFile, FileTooLarge otherwise).
struct RuleFileBytes {
    XmlResult fault;
    std::string bytes;
};
RuleFileBytes read_rule_file(const std::string& path);

// Reads a rule file into the automaton's rule set and used size. A file that cannot be read
// leaves the automaton as it was; the outcome's message is the text the user is shown. Running
// out of memory is an outcome too (out_of_memory set), the automaton again as it was.
Outcome load_rules(Automaton& automaton, const std::string& path);
// The same, noting where each part stood in the file (places is filled only for a file that loaded).
Outcome load_rules(Automaton& automaton, const std::string& path, RuleFilePlaces& places,
                   const Parameters& parameters = {});

// load_rules for a document already in memory; path only names the file in the message.
Outcome load_rules_from_bytes(Automaton& automaton, std::string_view bytes, const std::string& path);
Outcome load_rules_from_bytes(Automaton& automaton, std::string_view bytes, const std::string& path,
                              RuleFilePlaces& places);

// Reads a probability: a decimal number with or without an exponent ("0.001", "1e-4"), blanks
// around it allowed. Nothing when the text is none, or beyond 0 to 1.
std::optional<double> probability_from_text(std::string_view text);

// Reads an integer as the C library's atoi does (blanks, an optional sign, then decimal digits up
// to the first other character; no digit gives 0). Values beyond 32 bits stop at the nearest limit.
std::int32_t integer_from_text(std::string_view text);

}  // namespace cellsim
