/*
 * Renders what a result came from in three shapes: key and value pairs, prefixed comment lines
 * built from those pairs, and a JSON manifest written straight from the struct. Each is appended
 * to a string and returned, so nothing here touches a file. Text is made fit for its place as it
 * is appended: JSON escapes in the manifest, shell quoting for the command, line breaks turned to
 * spaces in comment lines.
 */
#include "tools/runner/provenance.hpp"

#include <nettle/sha2.h>

#include <array>
#include <cstdio>


namespace cellsim::runner {

namespace {

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        // The high four bits come first, so 0x2f gives "2f"; a byte below 16 keeps its leading
        // zero, and the text has two characters per byte.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Ends the hash: Nettle's sha256_digest also resets the context, so a second call would give the
// hash of no bytes.
std::string digest_hex(sha256_ctx& context) {
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return hex(digest);
}

// The quotes are part of the result, so it can be appended as a whole JSON key or value. Bytes
// from 0x80 up pass through as they are, which keeps UTF-8 text intact.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + '"';
}

// A comment line must stay one line, whatever a file name holds.
std::string one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    return digest_hex(context);
}

std::string shell_line(std::span<const std::string> arguments) {
    std::string out;
    for (const std::string& a : arguments) {
        // An empty argument still adds two quotes, so out is empty only before the first argument.
        if (!out.empty()) out += ' ';
        const bool plain = !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789-_./=:,+%@") == std::string::npos;
        if (plain) {
            out += a;
            continue;
        }
        out += '\'';
        for (const char c : a) {
            // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
            // escaped quote and opens it again: it's becomes 'it'\''s'.
            if (c == '\'') out += "'\\''";
            else out += c;
        }
        out += '\'';
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> provenance_notes(const Provenance& p, std::optional<unsigned> seed) {
    std::vector<std::pair<std::string, std::string>> notes = {
        {"program", p.program}, {"rules", p.rules}, {"rules_sha256", p.rules_sha256}};
    if (seed) notes.emplace_back("seed", std::to_string(*seed));
    notes.emplace_back("random", p.random);
    // The key repeats for each parameter, so the pairs must not be put in a map with unique keys.
    for (const auto& [name, value] : p.parameters) notes.emplace_back("parameter", name + "=" + value);
    notes.emplace_back("command", shell_line(p.command_line));
    return notes;
}

std::string provenance_lines(const Provenance& p, std::optional<unsigned> seed, std::string_view prefix) {
    std::string out;
    for (const auto& [key, value] : provenance_notes(p, seed)) out += std::string(prefix) + key + ": " + one_line(value) + '\n';
    return out;
}

std::string manifest_json(const Provenance& p, const std::vector<std::string>& conditions,
                          std::span<const RunSummary> runs,
                          std::span<const std::vector<std::pair<std::string, std::string>>> per_run) {
    std::string out = "{\n";
    out += "  \"program\": " + json_string(p.program) + ",\n";
    out += "  \"rules\": " + json_string(p.rules) + ",\n";
    out += "  \"rules_sha256\": " + json_string(p.rules_sha256) + ",\n";
    out += "  \"random\": " + json_string(p.random) + ",\n";
    out += "  \"parameters\": {";
    for (std::size_t i = 0; i < p.parameters.size(); ++i) {
        out += (i == 0 ? "" : ", ") + json_string(p.parameters[i].first) + ": " + json_string(p.parameters[i].second);
    }
    out += "},\n  \"command_line\": [";
    for (std::size_t i = 0; i < p.command_line.size(); ++i) out += (i == 0 ? "" : ", ") + json_string(p.command_line[i]);
    out += "],\n  \"runs\": [";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunSummary& r = runs[i];
        // An index outside conditions, such as the -1 run_seed records when no condition ended the
        // run, is written as kStoppedBySteps.
        const bool by_condition = r.stopped_by >= 0 && static_cast<std::size_t>(r.stopped_by) < conditions.size();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f", r.seconds);
        out += i == 0 ? "\n" : ",\n";
        out += "    {";
        // An empty per_run leaves the key out of every run; a list shorter than runs leaves it out
        // of the rest.
        if (i < per_run.size()) {
            out += "\"parameters\": {";
            for (std::size_t k = 0; k < per_run[i].size(); ++k) {
                out += (k == 0 ? "" : ", ") + json_string(per_run[i][k].first) + ": " + json_string(per_run[i][k].second);
            }
            out += "}, ";
        }
        out += "\"seed\": " + std::to_string(r.seed) + ", \"generations\": " + std::to_string(r.generations) +
               ", \"stopped_by\": " +
               json_string(by_condition ? conditions[static_cast<std::size_t>(r.stopped_by)] : kStoppedBySteps) +
               ", \"seconds\": " + seconds + "}";
    }
    out += runs.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace cellsim::runner
