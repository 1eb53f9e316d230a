// One side of a comparison: a report (a .zip, or the .zip of a split set
// with its volumes beside it) or a bare DirInfo.txt.
#pragma once

#include <cstdint>
#include <string>

namespace compare {

struct ReportInput {
    std::string Path;       // as given
    bool IsReport = false;  // false: a bare listing
    std::uint32_t Volumes = 0;
    bool HasDirInfo = false, HasSysInfo = false, HasIncidentInfo = false;
    std::string DirInfo, SysInfo, IncidentInfo;
};

// Reads path: a ZIP archive (its name ends with ".zip", or it starts as one)
// with its three text files, or else a listing. False with error (why, on
// one line) when it cannot be read at all, when an archive holds none of
// the three files, or when one of them is damaged.
bool ReadReportInput(const std::string& path, ReportInput& input, std::string& error);

}  // namespace compare
