#include "archive/archive_plan.h"
#include "platform/code_page.h"
#include "platform/dir_search.h"

#include <ctime>

namespace archive {

namespace {

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

// The part after the last separator; a trail byte of a two-byte character
// (0x5C among them) is no separator.
std::string LastPathPart(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (platform::IsPathSeparator(path[i]))
            start = i + 1;
        else if (platform::IsLeadByte(path[i]))
            ++i;
    }
    return path.substr(start);
}

// The entry of the directory search for name itself in directory.
bool FindEntry(const std::string& directory, const std::string& name, platform::DirEntry& found) {
    platform::DirectorySearch search(JoinPath(directory, name));
    while (search.Next(found))
        if (found.Name == name) return true;
    return false;
}

// The files of one AddDirs value, in the order they are considered.
void PlanDirectory(PlanSection& section, const IncidentData& incident) {
    const AddDirEntry& entry = section.Entry;
    const platform::CalendarTime incidentTime = MakeIncidentTime(incident);
    const platform::CalendarTime windowStart =
        entry.MinutesBefore >= 0 ? incidentTime - 60 * static_cast<std::int64_t>(entry.MinutesBefore) : incidentTime;
    const platform::CalendarTime windowEnd =
        entry.MinutesAfter >= 0 ? incidentTime + 60 * static_cast<std::int64_t>(entry.MinutesAfter) : incidentTime;
    section.WindowStart = windowStart;
    section.WindowEnd = windowEnd;
    std::ptrdiff_t trailing = -1;  // index in Files of the trailing file so far
    bool anySelected = false;

    platform::DirectorySearch search(JoinPath(entry.Directory, entry.Pattern));
    platform::DirEntry found;
    while (search.Next(found)) {
        if (IsDotName(found.Name)) continue;
        PlannedFile file;
        file.SourcePath = JoinPath(entry.Directory, found.Name);
        file.Name = found.Name;
        std::string directory;
        if (!found.RealName.empty() && platform::ToUtf8(entry.Directory, directory))
            file.RealPath = JoinPath(directory, found.RealName);
        file.StartOffset = entry.StartOffset;
        platform::DirEntry judged = found;
        if ((found.Attributes & platform::kAttrReparsePoint) != 0) {
            // A link is followed only to a file of this directory, and that
            // file is judged and packed; any other link stays out.
            std::string target;
            if (!platform::LinkTargetInOwnDirectory(file.SourcePath, target) ||
                !FindEntry(entry.Directory, target, judged)) {
                file.Reason = PlanReason::LinkElsewhere;
                section.Files.push_back(std::move(file));
                continue;
            }
            if (target != found.Name) {
                file.LinkPath = file.SourcePath;
                file.SourcePath = JoinPath(entry.Directory, target);
                file.RealPath.clear();
                file.Name = target;
            }
        }
        // The file system's own seconds: a wall-clock time would judge a
        // file of the repeated autumn hour an hour off.
        const std::int64_t written = judged.LastWriteSeconds;
        const std::int64_t created = judged.CreationSeconds;
        if (entry.MinutesBefore >= 0 && written <= windowStart) {
            file.Reason = PlanReason::BeforeWindow;
        } else if (written < windowEnd || created < windowEnd || entry.MinutesAfter < 0) {
            file.Reason = PlanReason::InsideWindow;
            anySelected = true;
        } else if (anySelected) {
            // Created and written after the window: only the last of these,
            // after everything selected, goes in.
            if (trailing >= 0) section.Files[static_cast<std::size_t>(trailing)].Reason = PlanReason::ReplacedTrailing;
            file.Reason = PlanReason::TrailingFile;
            trailing = static_cast<std::ptrdiff_t>(section.Files.size());
        } else {
            file.Reason = PlanReason::NothingBefore;
        }
        section.Files.push_back(std::move(file));
    }
    // The trailing file is packed after everything the search selected.
    if (trailing >= 0) {
        PlannedFile last = std::move(section.Files[static_cast<std::size_t>(trailing)]);
        section.Files.erase(section.Files.begin() + trailing);
        section.Files.push_back(std::move(last));
    }
}

}  // namespace

platform::CalendarTime MakeIncidentTime(const IncidentData& incident) {
    std::tm date{};
    std::tm time{};
    if (!platform::LocalTime(incident.Date, date) || !platform::LocalTime(incident.Time, time))
        return platform::kInvalidTime;
    std::tm fields{};
    fields.tm_year = date.tm_year;
    fields.tm_mon = date.tm_mon;
    fields.tm_mday = date.tm_mday;
    fields.tm_hour = time.tm_hour;
    fields.tm_min = time.tm_min;
    fields.tm_sec = time.tm_sec;
    return platform::ReadLocalTime(fields);
}

const char* ReasonText(PlanReason reason) {
    switch (reason) {
    case PlanReason::InsideWindow:
        return "inside the window";
    case PlanReason::TrailingFile:
        return "the trailing file";
    case PlanReason::NamedFile:
        return "named by the setting";
    case PlanReason::BeforeWindow:
        return "before the window";
    case PlanReason::ReplacedTrailing:
        return "after the window but replaced by a later trailing file";
    case PlanReason::NothingBefore:
        return "after the window with no file inside it before";
    case PlanReason::Missing:
        return "does not exist";
    case PlanReason::LinkElsewhere:
        return "a link that does not lead to a file in its own directory";
    }
    return "";
}

bool IsPacked(PlanReason reason) {
    return reason == PlanReason::InsideWindow || reason == PlanReason::TrailingFile || reason == PlanReason::NamedFile;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    return directory + std::string(1, platform::kPathSeparator) + name;
}

ArchivePlan MakeArchivePlan(const ReportSettings& settings, const IncidentData& incident) {
    ArchivePlan plan;
    plan.IncidentTime = MakeIncidentTime(incident);
    for (std::size_t i = 0; i < settings.AddDirs.size(); ++i) {
        PlanSection section;
        section.IsAddDir = true;
        section.Number = i + 1;
        section.Value = settings.AddDirs[i];
        section.Text = RemoveBlanks(section.Value);
        section.Refused = ParseAddDirEntry(section.Text, section.Entry) < 5;
        if (!section.Refused) PlanDirectory(section, incident);
        plan.Sections.push_back(std::move(section));
    }
    for (std::size_t i = 0; i < settings.AddFiles.size(); ++i) {
        // Used exactly as read: no blanks removed.
        PlanSection section;
        section.IsAddDir = false;
        section.Number = i + 1;
        section.Value = settings.AddFiles[i];
        PlannedFile file;
        file.SourcePath = section.Value;
        file.Name = LastPathPart(section.Value);
        file.StartOffset = 0;
        file.Reason = platform::PathExists(section.Value) ? PlanReason::NamedFile : PlanReason::Missing;
        platform::FileStatus status;
        if (file.Reason == PlanReason::NamedFile && platform::GetFileStatus(section.Value, status) &&
            (status.Attributes & platform::kAttrReparsePoint) != 0) {
            // A link is followed only to a file of its own directory.
            std::string packed;
            if (!ResolveLinkInOwnDirectory(section.Value, packed)) {
                file.Reason = PlanReason::LinkElsewhere;
            } else if (packed != section.Value) {
                file.LinkPath = section.Value;
                file.SourcePath = packed;
                file.Name = LastPathPart(packed);
            }
        }
        section.Files.push_back(std::move(file));
        plan.Sections.push_back(std::move(section));
    }
    return plan;
}

SourceOpen ProbeSource(const PlannedFile& file, SourceFile& source) {
    SourceOpen opened = SourceOpen::Skipped;
    try {
        opened = OpenSource(file.SourcePath, file.RealPath, file.StartOffset, source);
    } catch (...) {
        // Its first bytes cannot be read: the writer would fail on it.
    }
    source.In.reset();
    return opened;
}

}  // namespace archive
