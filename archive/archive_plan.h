// What a report archive takes after its three text files: for every AddDirs
// value the files of its directory that the time window selects, for every
// AddFiles value the file it names, in the order they are packed, each with
// the reason it goes in or stays out. BuildArchive packs what the plan says;
// the settings check prints it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/add_dir_entry.h"
#include "archive/source_file.h"
#include "platform/time.h"
#include "report/report_types.h"

namespace archive {

enum class PlanReason {
    // Packed.
    InsideWindow,  // written after the window opened, and written or created before it closed
    TrailingFile,  // wholly after the window: the last such file after the first selected one
    NamedFile,     // an AddFiles value that exists
    // Left out.
    BeforeWindow,      // last written at or before the window opened
    ReplacedTrailing,  // wholly after the window, and a later such file is the trailing file
    NothingBefore,     // wholly after the window, and no file inside it came before
    Missing,           // an AddFiles value that names nothing
    LinkElsewhere      // a link that does not lead to a regular file directly inside its own directory
};

// The reason as the settings check prints it ("inside the window", ...).
const char* ReasonText(PlanReason reason);
bool IsPacked(PlanReason reason);

struct PlannedFile {
    // The path the writer is handed: for a link followed, the file it leads
    // to (in the same directory), which is judged by its own times and
    // packed under its own name.
    std::string SourcePath;
    std::string Name;  // the name the status text shows
    // Windows, a name the ANSI code page cannot spell: SourcePath with the
    // real name (platform::DirEntry::RealName), in UTF-8; else empty.
    std::string RealPath;
    std::int32_t StartOffset = 0;  // as configured (AddDirs) or 0 (AddFiles)
    PlanReason Reason = PlanReason::InsideWindow;
    std::string LinkPath;  // the link found when SourcePath is where it leads, else empty
    bool Packed() const { return IsPacked(Reason); }
};

struct PlanSection {
    bool IsAddDir = true;    // false: one AddFiles value
    std::size_t Number = 0;  // n of the key AddDirn or AddFilen
    std::string Value;       // as read from Report.ini
    // AddDirs values only.
    std::string Text;      // the value without its blanks
    bool Refused = false;  // wrong syntax: the report shows SyntaxMessage(Number, Text) and skips it
    AddDirEntry Entry;
    platform::CalendarTime WindowStart = 0;  // meaningful when Entry.MinutesBefore >= 0
    platform::CalendarTime WindowEnd = 0;    // meaningful when Entry.MinutesAfter >= 0
    // For an AddDirs value, every entry of its search but "." and "..", in
    // search order, with the trailing file moved to the end, where it is
    // packed; for an AddFiles value, its one file.
    std::vector<PlannedFile> Files;
};

struct ArchivePlan {
    platform::CalendarTime IncidentTime = 0;  // as the windows are measured from
    std::vector<PlanSection> Sections;        // the AddDirs values in list order, then the AddFiles values
};

// Searches the AddDirs directories and looks for the AddFiles as a report
// made now for incident would.
ArchivePlan MakeArchivePlan(const ReportSettings& settings, const IncidentData& incident);

// The incident's instant: the local date of incident.Date at the local time
// of day of incident.Time (kInvalidTime when it cannot be formed).
platform::CalendarTime MakeIncidentTime(const IncidentData& incident);

// The joined path directory + separator + name, as the assembly forms it.
std::string JoinPath(const std::string& directory, const std::string& name);

// Opens a planned file as the writer does and closes it again, so that what
// cannot become an entry is known without writing. A file whose first bytes
// cannot be read counts as Skipped.
SourceOpen ProbeSource(const PlannedFile& file, SourceFile& source);

}  // namespace archive
