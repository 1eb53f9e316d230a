// README.md's table of the Report.ini keys against the program's own table
// of settings: the same keys in the same order, each with its default, its
// rule quoted in its meaning.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "report/report_types.h"

namespace {

// The cells of a markdown table row, trimmed ("| a | b |" -> {"a", "b"}).
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::size_t at = 1;
    while (at < row.size()) {
        const std::size_t end = row.find(" | ", at);
        const std::size_t stop = end == std::string::npos ? row.rfind(" |") : end;
        const std::size_t begin = row.find_first_not_of(' ', at);
        cells.push_back(row.substr(begin, stop - begin));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return cells;
}

// The rows of the table headed "| Key | Default | Meaning |".
std::vector<std::vector<std::string>> ReadmeSettingsRows() {
    std::ifstream in(CASEWRIGHT_README);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line) && line != "| Key | Default | Meaning |") {}
    if (!std::getline(in, line)) return rows;  // the line under the head
    while (std::getline(in, line) && line.rfind("| ", 0) == 0) rows.push_back(Cells(line));
    return rows;
}

std::string KeyCell(const report::Setting& setting) {
    const std::string key = setting.Key;
    if (setting.Kind != report::SettingKind::List) return "`" + key + "`";
    return "`" + key + "1`, `" + key + "2`, \xE2\x80\xA6";
}

std::string DefaultCell(const report::Setting& setting) {
    if (setting.Kind == report::SettingKind::List) return "none";
    const std::string value = setting.Default;
    return value.empty() ? "empty" : "`" + value + "`";
}

TEST(SettingsTable, TheReadmeTableIsTheProgramsTable) {
    const std::vector<std::vector<std::string>> rows = ReadmeSettingsRows();
    ASSERT_EQ(rows.size(), std::size(report::kSettings)) << "rows of the README's table of settings";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const report::Setting& setting = report::kSettings[i];
        SCOPED_TRACE(setting.Key);
        ASSERT_EQ(rows[i].size(), 3u);
        EXPECT_EQ(rows[i][0], KeyCell(setting));
        EXPECT_EQ(rows[i][1], DefaultCell(setting));
        EXPECT_NE(rows[i][2].find(setting.Rule), std::string::npos) << rows[i][2];
    }
}

// A row copied without its key changed would read one key into two fields.
TEST(SettingsTable, EveryKeyOnce) {
    for (std::size_t i = 0; i < std::size(report::kSettings); ++i)
        for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(report::kSettings[i].Key, report::kSettings[j].Key);
}

}  // namespace
