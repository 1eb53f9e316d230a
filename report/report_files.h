// The names of the report's files: the archive and its working file, the
// volumes of a split archive, the text files packed into it, the working
// directory's lock, and which leftovers of an ended run are cleaned up.
#pragma once

#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

namespace report {

// The report text files, written into the working directory by their stages,
// packed first in this order by the archive stage and deleted by the job.
inline constexpr const char* kIncidentInfoFile = "IncidentInfo.txt";
inline constexpr const char* kDirInfoFile = "DirInfo.txt";
inline constexpr const char* kSysInfoFile = "SysInfo.txt";
inline constexpr const char* kTextFiles[] = {kIncidentInfoFile, kDirInfoFile, kSysInfoFile};

// kTextFiles as a list.
inline std::vector<std::string> TextFileNames() {
    return std::vector<std::string>(std::begin(kTextFiles), std::end(kTextFiles));
}

// The lock file of the working directory, held while a report is made there.
inline constexpr const char* kLockFileName = "Casewright.lock";

// Appended to the archive's path: the archive's reservation, the file a plain
// archive is written into until it is complete ("IncidentReport_...zip.part").
inline constexpr const char* kPartSuffix = ".part";

// A split archive has at most this many volumes (".000" to ".998").
inline constexpr std::uint32_t kMaxVolumes = 999;

// The archive's name for a local time: "IncidentReport_DDMM_HHMMSS.zip";
// empty when the time cannot be written.
std::string ArchiveName(const std::tm& local);

// The archive archiveName in reportsDir, or in the working directory when
// reportsDir is empty.
std::string ArchivePath(const std::string& reportsDir, const std::string& archiveName);

// The archive's reservation: archivePath with kPartSuffix.
std::string PartPath(const std::string& archivePath);

// The archive path without its extension (a dot in a directory name is
// none), and the file of a split archive's volume: that base with the
// extension ".000", ".001", ...
std::string BasePath(const std::string& path);
std::string VolumePath(const std::string& base, std::uint32_t volume);
// A split archive's finished name: the base with ".zip".
std::string FinishedSplitPath(const std::string& base);

// The leftovers of runs that ended before their archive was finished, in
// reportsDir (the working directory when empty): every reservation
// "IncidentReport_DDMM_HHMMSS.zip.part" that no running instance holds, and
// with it the volumes "IncidentReport_DDMM_HHMMSS.NNN" of its name unless a
// finished archive of that name stands beside it.
void RemoveUnfinishedReports(const std::string& reportsDir);

}  // namespace report
