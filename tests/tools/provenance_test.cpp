// Provenance: the digest of the rule file, the command line as a shell takes it back, and the
// manifest as JSON.
#include "tools/runner/provenance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellsim::runner {
namespace {

// The inputs differ in how they fill SHA-256's blocks of 64 bytes, so that the padding is tested
// as well as the digest.
TEST(Sha256, KnownAnswers) {
    // FIPS 180-2's examples.
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes fit one block, but not together with the padding byte and the 8-byte length,
    // so the padding spills into a second block.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // More bytes than one block, as a rule file's are.
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// An argument of harmless characters stays bare, and any other is put in single quotes as a whole.
// A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'. An empty argument needs '' or the shell would drop it.
TEST(ShellLine, QuotesWhatAShellWouldSplitOrExpand) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"cellsim-run", "--steps", "10", "rules.xml"}, "cellsim-run --steps 10 rules.xml"},
        {{"--fill", "tree=0.6,fire=0.001"}, "--fill tree=0.6,fire=0.001"},
        {{"--stats", "a b.csv"}, "--stats 'a b.csv'"},
        {{"--until", "fire<=0"}, "--until 'fire<=0'"},
        {{"--stats", "run_{seed}.csv"}, "--stats 'run_{seed}.csv'"},
        {{"it's"}, "'it'\\''s'"},
        {{""}, "''"},
    };
    for (const auto& [arguments, line] : cases) EXPECT_EQ(shell_line(arguments), line);
}

TEST(ProvenanceLines, OneCommentLineEachAndTheSeedOnlyForOneRun) {
    // The newline in the rule file's name must come out as a space; otherwise the rest of the name
    // would start a line without the comment prefix.
    const Provenance p{"cellsim-run 1.2.3", "a\nb.xml", "00ff", "per-cell", {{"p", "0.5"}}, {"cellsim-run", "x.xml"}};
    EXPECT_EQ(provenance_lines(p, 7u, "# "),
              "# program: cellsim-run 1.2.3\n# rules: a b.xml\n# rules_sha256: 00ff\n# seed: 7\n"
              "# random: per-cell\n# parameter: p=0.5\n# command: cellsim-run x.xml\n");
    // No other field of p contains "seed", so not finding it shows that the whole line is left
    // out.
    EXPECT_EQ(provenance_lines(p, std::nullopt, "# ").find("seed"), std::string::npos);
}

TEST(ManifestJson, EscapesNamesAndListsEveryRun) {
    const Provenance p{"cellsim-run 1.2.3", "dir \"q\"\\r.xml", "ab", "sequential", {}, {"cellsim-run", "tab\there"}};
    RunSummary one;
    one.seed = 3;
    one.generations = 40;
    // An index into the list of conditions given to manifest_json: 0 is written as "extinct:fire".
    // The -1 of the second run means that no condition held, and is written as "steps".
    one.stopped_by = 0;
    one.seconds = 0.5;
    RunSummary two = one;
    two.seed = 4;
    two.stopped_by = -1;
    EXPECT_EQ(manifest_json(p, {"extinct:fire"}, std::vector{one, two}),
              "{\n"
              "  \"program\": \"cellsim-run 1.2.3\",\n"
              "  \"rules\": \"dir \\\"q\\\"\\\\r.xml\",\n"
              "  \"rules_sha256\": \"ab\",\n"
              "  \"random\": \"sequential\",\n"
              "  \"parameters\": {},\n"
              "  \"command_line\": [\"cellsim-run\", \"tab\\there\"],\n"
              "  \"runs\": [\n"
              "    {\"seed\": 3, \"generations\": 40, \"stopped_by\": \"extinct:fire\", \"seconds\": 0.500000},\n"
              "    {\"seed\": 4, \"generations\": 40, \"stopped_by\": \"steps\", \"seconds\": 0.500000}\n"
              "  ]\n"
              "}\n");
}

}  // namespace
}  // namespace cellsim::runner
