// Loading a large rule file and writing its report.
//   build/release/bench/rules_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "automaton/automaton.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"

namespace {

// A rule file of n cell types, each with two rules of two conditions, laid out as people write
// them (one element per line, indented).
std::string rule_file(int n) {
    std::string xml = "<?xml version=\"1.0\"?>\n<automaton>\n  <width>128</width>\n  <height>96</height>\n"
                      "  <default_cell>t0</default_cell>\n";
    for (int i = 0; i < n; ++i) {
        // The last type wraps round to the first: with n = 100, type 99 names t0, so every rule
        // refers to a type the file defines.
        const std::string next = "t" + std::to_string((i + 1) % n);
        xml += "  <cell_type>\n    <name>t" + std::to_string(i) + "</name>\n"
               "    <color><r>" + std::to_string(i % 256) + "</r><g>" + std::to_string(i * 7 % 256) +
               "</g><b>" + std::to_string(i * 13 % 256) + "</b></color>\n";
        for (int rule = 0; rule < 2; ++rule) {
            xml += "    <rule>\n      <change_to>" + next + "</change_to>\n      <chance>50</chance>\n";
            for (int c = 0; c < 2; ++c)
                xml += "      <condition>\n        <check_for>" + next + "</check_for>\n        <check_for>t0</check_for>\n"
                       "        <min>1</min><max>3</max><radius>2</radius><pattern_circle/>\n      </condition>\n";
            xml += "    </rule>\n";
        }
        xml += "  </cell_type>\n";
    }
    return xml + "</automaton>\n";
}

// Writes the generated XML to a temporary file on construction and deletes it on destruction, so
// the object must outlive every load from path(). The process id and the type count in the name
// keep two processes, or two sizes in one run, from sharing a file.
class RuleFile {
public:
    explicit RuleFile(int types)
        : path_(std::filesystem::temp_directory_path() /
                ("cellsim_rules_bench_" + std::to_string(::getpid()) + "_" + std::to_string(types) + ".xml")) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before load_rules or size() looks at it.
        std::ofstream(path_, std::ios::binary) << rule_file(types);
    }
    ~RuleFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }
    std::uintmax_t size() const { return std::filesystem::file_size(path_); }

private:
    std::filesystem::path path_;
};

void BM_LoadRules(benchmark::State& state) {
    const RuleFile file(static_cast<int>(state.range(0)));
    cellsim::Automaton automaton(640, 480);
    for (auto _ : state) {
        if (!load_rules(automaton, file.path())) state.SkipWithError("the rule file was refused");
        benchmark::DoNotOptimize(automaton.cell_types.data());
    }
    // Total bytes over all iterations, from which the library reports a rate; the file size is
    // asked for after the timed loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["types"] = static_cast<double>(automaton.cell_types.size());
}
BENCHMARK(BM_LoadRules)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteRuleReport(benchmark::State& state) {
    const RuleFile file(static_cast<int>(state.range(0)));
    cellsim::Automaton automaton(640, 480);
    // Loading happens once, ahead of the timed loop, so only the writing of the report is
    // measured.
    if (!load_rules(automaton, file.path())) state.SkipWithError("the rule file was refused");
    const std::string report = file.path() + ".txt";
    for (auto _ : state) {
        if (!write_rule_report(automaton, report)) state.SkipWithError("the report was not written");
    }
    // RuleFile deletes only its own XML; the report beside it has to be removed here.
    std::filesystem::remove(report);
}
BENCHMARK(BM_WriteRuleReport)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
