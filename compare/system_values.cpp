/*
 * Turns the two text files of a report into flat lists of section, label and value. Both parsers
 * split the text with Lines and keep the file order. ParseSysInfo carries the current section from
 * title to title and has special rules for the lines that hold several values; ParseMachineValues
 * picks known labels and stops at the free text. No line is an error: what fits no special rule is
 * kept whole or passed over.
 */
#include "compare/system_values.h"

#include "portable/text.h"

namespace compare {

namespace {

// The views point into text, which must outlive them. A newline at the very end adds no empty
// line: "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = next;
    }
    return lines;
}

bool IsRule(std::string_view line) { return !line.empty() && line.find_first_not_of('-') == std::string_view::npos; }

std::string Trim(std::string_view s) { return std::string(platform::TrimBlanks(s, " \t")); }

}  // namespace

std::vector<NamedValue> ParseSysInfo(std::string_view text) {
    std::vector<NamedValue> values;
    const auto lines = Lines(text);
    std::string section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || IsRule(line)) continue;
        // A title stands between two rules.
        if (i > 0 && i + 1 < lines.size() && IsRule(lines[i - 1]) && IsRule(lines[i + 1])) {
            // The title holds for the lines that follow, up to the next one; lines before the
            // first title get an empty section.
            section = std::string(line);
            continue;
        }
        if (section == "PROCESSOR FEATURES") {
            // "FPU:     1              CMOV:    0": label, blanks, one digit, in pairs.
            for (std::size_t pos = 0; pos < line.size();) {
                const std::size_t colon = line.find(':', pos);
                if (colon == std::string_view::npos) break;
                std::size_t value = line.find_first_not_of(' ', colon + 1);
                // A label with nothing after it gets an empty value, and pos then passes the end
                // of the line and stops the loop.
                if (value == std::string_view::npos) value = line.size();
                values.push_back(
                    {section, Trim(line.substr(pos, colon + 1 - pos)), std::string(line.substr(value, 1))});
                // In the line above, the first colon is at 3 and the digit at 9, so the next label
                // is searched from 10 and Trim drops the blanks before "CMOV:".
                pos = value + 1;
            }
            continue;
        }
        if (section == "HARD DRIVE INFORMATION" && line.compare(0, 6, "Name: ") == 0) {
            // "Name: C:\ Type: Fixed Total: 100 GB Free: 20 GB", the parts unpadded.
            const std::size_t type = line.find(" Type: ");
            // Each search starts where the previous one hit, which enforces the order of the
            // parts; a miss is handed down to free, and the line then falls through to the general
            // rule.
            const std::size_t total = type == std::string_view::npos ? type : line.find(" Total: ", type);
            const std::size_t free = total == std::string_view::npos ? total : line.find(" Free: ", total);
            if (free != std::string_view::npos) {
                const std::string drive = "Name: " + std::string(line.substr(6, type - 6));
                // For the drive above this gives "Name: C:\" with "Type: Fixed Total: 100 GB". The
                // free space is a value of its own, so a change in it does not touch this one.
                values.push_back({section, drive, std::string(line.substr(type + 1, free - type - 1))});
                values.push_back({section, drive + " Free:", std::string(line.substr(free + 7))});
                continue;
            }
        }
        // Only the first colon divides the line, so a value may hold colons itself. The label
        // keeps its colon; a line without one becomes a label with an empty value.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            values.push_back({section, Trim(line), std::string()});
        else
            values.push_back({section, Trim(line.substr(0, colon + 1)), Trim(line.substr(colon + 1))});
    }
    return values;
}

std::vector<NamedValue> ParseMachineValues(std::string_view text) {
    static const char* const kLabels[] = {
        "Serial Number: ", "Print Counter: ", "Meter Counter: ", "Working Hours: ", "Option Word 1: ",
        "Option Word 2: ", "Option Word 3: ", "Option Word 4: ", "Option Word 5: "};
    std::vector<NamedValue> values;
    for (const std::string_view line : Lines(text)) {
        // Without this stop, a line of the description that happens to start with a label would be
        // taken for a machine value.
        if (line == "Description:") break;  // the operator's text follows
        for (const char* label : kLabels) {
            const std::string_view l(label);
            // The label must start the line, with the blank after its colon; Trim then drops that
            // blank, so "Print Counter: 120" gives "Print Counter:" and "120".
            if (line.substr(0, l.size()) == l) {
                values.push_back({"", Trim(l), Trim(line.substr(l.size()))});
                break;
            }
        }
    }
    return values;
}

}  // namespace compare
