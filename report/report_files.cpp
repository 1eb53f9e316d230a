/*
 * Builds the names a report goes through and clears away what ended runs left behind. A report is
 * named after its local time; its reservation adds kPartSuffix to the archive name, and split
 * volumes replace ".zip" with a three-digit number. RemoveUnfinishedReports relies on these forms:
 * it finds reservations, takes each one to learn that its run is over, and derives the volume
 * names from it.
 */
#include "report/report_files.h"

#include <cstdio>

#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "portable/time_format.h"

namespace report {

namespace {

// Must match the literal in ArchiveName's pattern, or the cleanup would no longer recognise the
// reports.
const char* const kNamePrefix = "IncidentReport_";
// The working name of a plain archive: its reservation.
const std::string kArchivePartSuffix = std::string(".zip") + kPartSuffix;

bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
    if (text.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// "IncidentReport_DDMM_HHMMSS" followed by suffix, as ArchiveName makes them.
bool IsReportName(const std::string& name, const std::string& suffix) {
    const std::size_t prefix = std::char_traits<char>::length(kNamePrefix);
    // The 11 is four digits, '_' and six digits. Testing the exact size first keeps the later
    // indexing inside name.
    return name.size() == prefix + 11 + suffix.size() && name.compare(0, prefix, kNamePrefix) == 0 &&
           IsDigits(name, prefix, 4) && name[prefix + 4] == '_' && IsDigits(name, prefix + 5, 6) &&
           name.compare(prefix + 11, std::string::npos, suffix) == 0;
}

}  // namespace

std::string ArchiveName(const std::tm& local) {
    // The name has 15 + 11 + 4 = 30 characters, within the limit of 31; a longer result would come
    // back empty.
    return platform::FormatTime("IncidentReport_%d%m_%H%M%S.zip", local, 31);
}

std::string ArchivePath(const std::string& reportsDir, const std::string& archiveName) {
    return reportsDir.empty() ? archiveName : reportsDir + std::string(1, platform::kPathSeparator) + archiveName;
}

std::string PartPath(const std::string& archivePath) { return archivePath + kPartSuffix; }

std::string BasePath(const std::string& path) {
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (platform::IsPathSeparator(path[i])) nameStart = i + 1;
    const std::size_t dot = path.rfind('.');
    // A dot before nameStart belongs to a directory, so "a.b/report" is returned unchanged.
    return (dot != std::string::npos && dot >= nameStart) ? path.substr(0, dot) : path;
}

std::string VolumePath(const std::string& base, std::uint32_t volume) {
    char ext[16];
    // The precision pads with zeros: volume 1 gives ".001". Even the largest 32-bit number fits in
    // ext.
    std::snprintf(ext, sizeof ext, ".%.3u", static_cast<unsigned>(volume));
    return base + ext;
}

std::string FinishedSplitPath(const std::string& base) { return base + ".zip"; }

void RemoveUnfinishedReports(const std::string& reportsDir) {
    // With an empty directory, join would begin with the separator and point at the root instead
    // of the current directory.
    const std::string directory = reportsDir.empty() ? std::string(".") : reportsDir;
    auto join = [&](const std::string& name) { return directory + std::string(1, platform::kPathSeparator) + name; };
    // Names are gathered first, so the search object is gone before any reservation is taken or
    // removed.
    std::vector<std::string> parts;
    {
        platform::DirectorySearch search(join(std::string(kNamePrefix) + "*" + kArchivePartSuffix));
        platform::DirEntry entry;
        while (search.Next(entry))
            if (!entry.IsDirectory() && IsReportName(entry.Name, kArchivePartSuffix)) parts.push_back(entry.Name);
    }
    for (const std::string& part : parts) {
        // A running instance holds its reservation until its archive is
        // finished: what can be taken belongs to a run that has ended.
        platform::HeldFile held;
        if (!held.Take(join(part))) continue;
        const std::string base = part.substr(0, part.size() - kArchivePartSuffix.size());
        // A finished report beside it ended between its last two steps: its
        // volumes are part of it.
        if (!platform::PathExists(join(FinishedSplitPath(base)))) {
            platform::DirectorySearch volumes(join(base + ".???"));
            platform::DirEntry entry;
            // The pattern only narrows the search; the exact length, base and three digits are
            // checked before anything is deleted.
            while (volumes.Next(entry)) {
                const std::string& name = entry.Name;
                if (!entry.IsDirectory() && name.size() == base.size() + 4 && name.compare(0, base.size(), base) == 0 &&
                    name[base.size()] == '.' && IsDigits(name, base.size() + 1, 3))
                    platform::RemoveFile(join(name));
            }
        }
        // Removed last: if the cleanup is interrupted earlier, the reservation remains and a later
        // call finds the remaining volumes through it.
        held.Remove();
    }
}

}  // namespace report
