/*
 * Runs the report job's own settings reader and archive planner and puts their results into words,
 * so that the check decides as a report would. RunCheck turns the command line into an incident,
 * and CheckSettings hands it to a Check object, whose Run first loads the settings and the plan
 * and then prints part by part. The parts share members and so have a fixed order: the registry is
 * read before its problems are judged, and files are counted before the summary. Problems are
 * collected in one list, which also decides between exit status 0 and 1.
 */
#include "app/settings_check.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive_plan.h"
#include "archive/build_archive.h"
#include "archive/parallel_deflate.h"
#include "incident/incident_info.h"
#include "job/casewright_doc.h"
#include "platform/time.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/space.h"
#include "platform/operator_text.h"
#include "portable/registry_types.h"
#include "portable/time_format.h"
#include "sysinfo/byte_count.h"

namespace {

// An invalid time and a failed conversion give the same placeholder, so callers can print an
// incident time or a window bound without testing it first.
std::string FormatInstant(platform::CalendarTime t) {
    std::tm local{};
    if (t == platform::kInvalidTime || !platform::LocalTime(t, local)) return "(no valid time)";
    return platform::FormatTime("%d.%m.%Y %H:%M:%S", local, 127);
}

// The syntax message for an AddDir value holds a line feed. It becomes a space here, before Shown
// would turn it into '?', and the problem stays on one "!" line.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// A name, path or configured value as the check prints it: its control
// characters written as '?', so that no name adds a line or reaches the
// terminal as a command.
std::string Shown(const std::string& text) { return platform::ShownName(text); }

// Groups digits by threes, counted from the right: 1234567 has seven digits, so commas go in where
// six and three digits remain, giving 1,234,567.
std::string Decimal(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Without i > 0, a number of three or six digits would begin with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Returns null for a type not listed here; TypeText handles that case, so messages should go
// through it.
const char* RegistryTypeName(std::uint32_t type) {
    switch (type) {
    case 0:
        return "REG_NONE";
    case platform::kRegSz:
        return "REG_SZ";
    case platform::kRegExpandSz:
        return "REG_EXPAND_SZ";
    case platform::kRegBinary:
        return "REG_BINARY";
    case platform::kRegDword:
        return "REG_DWORD";
    case platform::kRegDwordBigEndian:
        return "REG_DWORD_BIG_ENDIAN";
    case 6:
        return "REG_LINK";
    case platform::kRegMultiSz:
        return "REG_MULTI_SZ";
    case platform::kRegQword:
        return "REG_QWORD";
    }
    return nullptr;
}

// A type without a name is still reported by its number, for example "type 42".
std::string TypeText(std::uint32_t type) {
    const char* name = RegistryTypeName(type);
    return name != nullptr ? std::string(name) : "type " + std::to_string(type);
}

// Why directory cannot serve a listing or a search; empty when it can.
std::string DirectoryProblem(const std::string& directory) {
    // The tests run from the most basic to the most specific, and Attributes is read only after
    // the status call has succeeded. The answer is a sentence ending that callers append to the
    // path.
    platform::FileStatus status;
    if (!platform::GetFileStatus(directory, status)) return "does not exist";
    if ((status.Attributes & platform::kAttrDirectory) == 0) return "is not a directory";
    if (!platform::DirectoryReadable(directory)) return "cannot be read";
    return std::string();
}

// Good for a single Run: the problem list and the two packing totals only grow and are not reset,
// so a second Run would report the first one's findings again.
class Check {
public:
    explicit Check(std::ostream& out) : Out(out) {}

    int Run(const IncidentData& incident) {
        // The settings as the report job reads them, by the job's own code.
        CCasewrightDoc document;
        document.ReadSettings();
        Settings = document.GetSettings();
        SettingsProblem = document.GetSettingsProblem();
        // The plan is made once and then read by the settings, problem and file parts, so all
        // three speak of the same directory search.
        Plan = archive::MakeArchivePlan(Settings, incident);

        // The larger limit here lets the heading name a directory that PrintSettings then finds
        // too long for Report.ini.
        const std::string cwd = platform::CurrentDirectory(4096);
        Out << "Settings check in " << Shown(cwd) << " for an incident at " << FormatInstant(Plan.IncidentTime) << "\n";
        PrintSettings();
        PrintRegistry();
        // Needs the registry values that PrintRegistry has just stored. PrintSettings may already
        // have put a problem of its own into the list.
        FindProblems();
        // Problem texts hold raw paths and registry texts, so each is cleaned as a whole when
        // printed. Anything added to the list after this loop would change the exit status without
        // being shown.
        for (const std::string& problem : Problems) Out << "! " << Shown(problem) << "\n";
        PrintFiles();
        PrintSummary();
        return Problems.empty() ? 0 : 1;
    }

private:
    void PrintSettings() {
        // The report reads Report.ini from a working directory of at most
        // 255 characters; a longer one counts as one without the file.
        const std::string cwd = platform::CurrentDirectory(255);
        // An empty path stands for both failures, too long and unreadable. The problem is only
        // recorded here; its "!" line comes later with the others.
        if (cwd.empty()) {
            Problems.push_back(
                "the working directory's path is longer than 255 characters or cannot be read: "
                "the report reads no Report.ini and every key takes its default");
        } else {
            const std::string ini = cwd + std::string(1, platform::kPathSeparator) + report::kSettingsFileName;
            Out << "Report.ini: " << Shown(ini)
                << (platform::PathExists(ini) ? "" : " (not found: every key takes its default)") << "\n";
        }
        // Every key in the order of the settings' table, as the job read it.
        for (const report::Setting& setting : report::kSettings) {
            // Kind tells which of the member pointers List, Text and Number may be followed for
            // this setting; a new kind needs its own case, or its keys are left out of the
            // listing.
            switch (setting.Kind) {
            case report::SettingKind::List: {
                const std::vector<std::string>& list = Settings.*setting.List;
                for (std::size_t i = 0; i < list.size(); ++i) {
                    // List keys are numbered from 1, so element 0 prints with the suffix 1, the
                    // same number the plan gives its section. An empty list prints no line.
                    Out << setting.Key << i + 1 << "=" << Shown(list[i]) << "\n";
                    // The setting is recognised by the member it points to, not by its key text,
                    // so renaming a key does not lose the explanation below it.
                    if (setting.List == &ReportSettings::AddDirs) PrintAddDir(i + 1);
                }
                break;
            }
            case report::SettingKind::Text:
                Out << setting.Key << "=" << Shown(Settings.*setting.Text) << "\n";
                break;
            case report::SettingKind::Number:
                Out << setting.Key << "=" << Settings.*setting.Number << "\n";
                // The configured number and the number of threads really used can differ, so the
                // second is worked out by the archive code and shown under the first.
                if (setting.Number == &ReportSettings::CompressionThreads) {
                    const unsigned threads = archive::CompressionThreadsFor(Settings.CompressionThreads);
                    Out << "    " << threads << (threads == 1 ? " thread compresses" : " threads compress")
                        << " the archive\n";
                }
                break;
            }
        }
    }

    // What the report makes of the value of AddDir<number>.
    void PrintAddDir(std::size_t number) {
        for (const archive::PlanSection& section : Plan.Sections) {
            // Sections for AddFile are numbered from 1 as well, so the number alone does not
            // identify an AddDir.
            if (!section.IsAddDir || section.Number != number) continue;
            if (section.Refused) {
                Out << "    wrong syntax: the report skips this value\n";
                return;
            }
            const archive::AddDirEntry& e = section.Entry;
            Out << "    directory " << Shown(e.Directory) << ", pattern " << Shown(e.Pattern) << ", " << e.MinutesBefore
                << " minutes before, " << e.MinutesAfter << " minutes after, start offset " << e.StartOffset << "\n";
        }
    }

    // With no path configured, Machine keeps its initial state, and RegistryProblems returns early
    // on the same condition.
    void PrintRegistry() {
        if (Settings.SystemIntegrationRegistryPath.empty()) {
            Out << "No registry path: IncidentInfo.txt has no machine values\n";
            return;
        }
        // The reading of the incident file itself.
        Machine = incident::ReadMachineValues(Settings.SystemIntegrationRegistryPath);
        Out << "Registry key HKEY_CURRENT_USER\\"
            << Shown(incident::MachineValuesKey(Settings.SystemIntegrationRegistryPath)) << ":\n";
        // The values are printed even when the key could not be read in full; the reason then
        // follows as a problem.
        for (int i = 0; i < incident::kMachineValueCount; ++i)
            Out << "    " << incident::MachineValueLabel(i) << Shown(Machine.Texts[i]) << "\n";
    }

    void FindProblems() {
        if (!SettingsProblem.empty()) Problems.push_back(SettingsProblem);
        WorkingDirectoryProblems();
        for (std::size_t i = 0; i < Settings.InfoDirs.size(); ++i) {
            const std::string problem = DirectoryProblem(Settings.InfoDirs[i]);
            if (!problem.empty())
                Problems.push_back("InfoDir" + std::to_string(i + 1) + ": " + Settings.InfoDirs[i] + " " + problem);
        }
        // Refused is tested before the entry is used, because a refused value leaves its fields
        // partly filled. Taking front() for an AddFile relies on the planner putting exactly one
        // file into such a section, even when that file is missing.
        for (const archive::PlanSection& section : Plan.Sections) {
            const std::string key = (section.IsAddDir ? "AddDir" : "AddFile") + std::to_string(section.Number);
            if (section.IsAddDir && section.Refused) {
                Problems.push_back(key + ": " + OneLine(archive::SyntaxMessage(section.Number, section.Text)));
            } else if (section.IsAddDir) {
                const std::string problem = DirectoryProblem(section.Entry.Directory);
                if (!problem.empty())
                    Problems.push_back(key + ": the directory " + section.Entry.Directory + " " + problem);
            } else if (section.Files.front().Reason == archive::PlanReason::Missing) {
                Problems.push_back(key + ": " + section.Value + " does not exist");
            } else if (section.Files.front().Reason == archive::PlanReason::LinkElsewhere) {
                // A link leading elsewhere is a problem when AddFile names it; one met by an
                // AddDir search only gets a "-" line.
                Problems.push_back(key + ": " + section.Value + " is " +
                                   archive::ReasonText(archive::PlanReason::LinkElsewhere));
            }
        }
        ReportsDirProblem();
        RegistryProblems();
    }

    // The report writes its text files and its lock file into the working
    // directory.
    void WorkingDirectoryProblems() {
        const std::string cwd = platform::CurrentDirectory(4096);
        const std::string lacking = ": a report is made without IncidentInfo.txt, DirInfo.txt and SysInfo.txt";
        std::uint64_t free = 0;
        // Free space is asked for only in a writable directory, and a failed query is not a
        // problem: only a known zero counts as full.
        if (!platform::DirectoryLooksWritable(cwd))
            Problems.push_back("working directory " + cwd + " is not writable" + lacking);
        else if (platform::FreeBytesAvailable(cwd, free) && free == 0)
            Problems.push_back("working directory " + cwd + " is full" + lacking);
        const std::string lockPath = cwd + std::string(1, platform::kPathSeparator) + CCasewrightDoc::kLockFileName;
        // The obstacle is a sentence ending that follows the lock file's path, or empty when
        // nothing stands in the way.
        const std::string obstacle = platform::DirectoryLock::Obstacle(lockPath);
        if (!obstacle.empty())
            Problems.push_back(std::string(CCasewrightDoc::kLockFileName) + ": " + lockPath + " " + obstacle +
                               ": a report is refused, no lock can be taken");
    }

    // Reports at most one problem, the most basic first. An empty setting skips the first two
    // tests and goes straight to the writability test.
    void ReportsDirProblem() {
        const std::string& dir = Settings.ReportsDir;
        const std::string shown = dir.empty() ? "(empty: the working directory)" : dir;
        platform::FileStatus status;
        if (!dir.empty() && !platform::GetFileStatus(dir, status)) {
            // Past this test, a directory that is not empty has its status filled in, which the
            // next condition relies on.
            Problems.push_back("ReportsDir: " + shown + " does not exist: the archive cannot be created");
        } else if (!dir.empty() && (status.Attributes & platform::kAttrDirectory) == 0) {
            Problems.push_back("ReportsDir: " + shown + " is not a directory: the archive cannot be created");
        } else if (!platform::DirectoryLooksWritable(dir)) {
            Problems.push_back("ReportsDir: " + shown + " is not writable: the archive cannot be created");
        } else if (platform::DirectoryOpenToOthers(dir)) {
            // Unlike the cases above, this does not stop the archive from being created, but it
            // still makes the exit status 1.
            Problems.push_back("ReportsDir: " + shown +
                               " can be written by every user and has no sticky bit: another user can rename, "
                               "replace or remove a finished report there");
        }
    }

    void RegistryProblems() {
        if (Settings.SystemIntegrationRegistryPath.empty()) return;
        const std::string key =
            "HKEY_CURRENT_USER\\" + incident::MachineValuesKey(Settings.SystemIntegrationRegistryPath);
        // Quotes the line as PrintRegistry shows it, label and text joined, so a problem can be
        // matched with the listing above it.
        auto shows = [&](int i) {
            return std::string("IncidentInfo.txt shows \"") + incident::MachineValueLabel(i) + Machine.Texts[i] + "\"";
        };
        switch (Machine.End) {
        case incident::MachineReadEnd::NotRead:
        case incident::MachineReadEnd::Complete:
            // A value that was not found is recognised by its text "Unknown", so this comparison
            // has to change together with that placeholder.
            for (int i = 0; i < incident::kMachineValueCount; ++i)
                if (Machine.Texts[i] == "Unknown")
                    Problems.push_back(std::string("registry value ") + incident::MachineValueName(i) +
                                       " is missing: " + shows(i));
            return;
        case incident::MachineReadEnd::KeyNotOpened:
            // One problem covers the whole key instead of one for each value.
            Problems.push_back("registry key " + key +
                               " cannot be opened: IncidentInfo.txt shows \"Unknown\" "
                               "for all nine values");
            return;
        case incident::MachineReadEnd::EnumFailed:
            Problems.push_back("registry key " + key +
                               " cannot be read to its end: IncidentInfo.txt shows "
                               "\"Unknown\" for every value not read before");
            return;
        case incident::MachineReadEnd::WrongType:
        case incident::MachineReadEnd::WrongSize: {
            // Both cases mean that a single value stopped the reading. It gets the exact cause,
            // its type or its size, and the values not reached are listed after it as a
            // consequence.
            const int failed = Machine.FailedIndex;
            const std::string name = incident::MachineValueName(failed);
            if (Machine.End == incident::MachineReadEnd::WrongType) {
                Problems.push_back("registry value " + name + " is of type " + TypeText(Machine.FailedType) +
                                   ", not a 32-bit number: " + shows(failed));
            } else {
                Problems.push_back("registry value " + name + " holds " + std::to_string(Machine.FailedDataSize) +
                                   " bytes, not four: " + shows(failed));
            }
            // Values read before the stop keep their texts and are passed over; the failed one is
            // left out because it has been reported already.
            for (int i = 0; i < incident::kMachineValueCount; ++i)
                if (i != failed && Machine.Texts[i] == "Unknown")
                    Problems.push_back(std::string("registry value ") + incident::MachineValueName(i) +
                                       " not read: the reading ends at " + name + ": " + shows(i));
            return;
        }
        }
    }

    // The start-offset part of a "+" line.
    static std::string ContentText(const archive::PlannedFile& file, const archive::SourceFile& source) {
        // Tested first, since offsets have no meaning for an entry without content.
        if (source.IsDirectory) return ", a directory as an empty entry";
        std::string text;
        if (file.StartOffset > 0) {
            text = ", start offset " + std::to_string(file.StartOffset);
        } else if (file.StartOffset == -1) {
            // Both header cases return at once: the whole file is taken, so the test for a start
            // past the end does not apply.
            if (source.HeaderTooShort) return ", start offset from the header: four bytes or fewer, the whole file";
            if (source.HeaderNegative) return ", start offset from the header: negative, the whole file";
            text = ", start offset " + std::to_string(source.ContentStart) + " from the header";
        } else {
            // Zero and negative offsets other than -1 mean the whole file, which needs no remark.
            return text;
        }
        // A start of 500 in a file of 400 bytes adds the note, as does a start of exactly 400. The
        // test for a start above 0 keeps an empty file read from its beginning from being marked.
        if (source.ContentStart > 0 && source.ContentStart >= source.Status.Size) text += ", at or past the end: empty";
        return text;
    }

    void PrintFiles() {
        for (const archive::PlanSection& section : Plan.Sections) {
            const std::string key = (section.IsAddDir ? "AddDir" : "AddFile") + std::to_string(section.Number);
            if (section.IsAddDir) {
                // Already reported as a problem, and the planner ran no search for it.
                if (section.Refused) continue;
                const archive::AddDirEntry& e = section.Entry;
                Out << key << ": " << Shown(archive::JoinPath(e.Directory, e.Pattern)) << ", ";
                // A negative number removes its bound, so with two of them no time is worth
                // printing.
                if (e.MinutesBefore < 0 && e.MinutesAfter < 0) {
                    Out << "no window: every file";
                } else {
                    // Both bounds are exclusive. For an incident at 12:00:00 with 30 minutes
                    // before and 10 after, the line names 11:30:00 and 12:10:00, and a file
                    // written at exactly 11:30:00 stays out. The trailing file is the exception
                    // that may lie after the upper bound. A bound that is switched off holds the
                    // incident time in the plan, so it is replaced by words here.
                    Out << (e.MinutesBefore >= 0 ? "last written after " + FormatInstant(section.WindowStart)
                                                 : std::string("no lower bound"))
                        << ", "
                        << (e.MinutesAfter >= 0 ? "last written or created before " + FormatInstant(section.WindowEnd)
                                                : std::string("no upper bound"));
                }
                Out << "\n";
                // The plan also keeps the files it rejects, so an empty list means that the search
                // itself found nothing, not that the window excluded everything.
                if (section.Files.empty()) Out << "    no file matches\n";
            } else {
                Out << key << ": " << Shown(section.Value) << "\n";
            }
            for (const archive::PlannedFile& file : section.Files) PrintFile(key, file);
        }
    }

    // A file passes two stages: the plan's decision, then a trial opening. Only a file that passes
    // both gets a "+" line and enters the totals.
    void PrintFile(const std::string& key, const archive::PlannedFile& file) {
        if (!file.Packed()) {
            Out << "- " << Shown(file.SourcePath) << "  " << archive::ReasonText(file.Reason) << "\n";
            return;
        }
        archive::SourceFile source;
        // Opens the source with the planned offset to learn its stored name and content start,
        // then lets go of it again, so no file stays open during the listing.
        const archive::SourceOpen opened = archive::ProbeSource(file, source);
        if (opened == archive::SourceOpen::NotStorable) {
            Out << "- " << Shown(file.SourcePath) << "  no name to store it under\n";
            return;
        }
        // Covers the remaining outcomes together, including an error while the first bytes are
        // read, which ProbeSource catches.
        if (opened != archive::SourceOpen::Opened) {
            Out << "- " << Shown(file.SourcePath) << "  cannot be opened\n";
            return;
        }
        // A named file is explained by its numbered key, such as "named by AddFile2", which says
        // more than the general reason text.
        const std::string reason =
            file.Reason == archive::PlanReason::NamedFile ? "named by " + key : archive::ReasonText(file.Reason);
        // For a followed link the plan has put the target in place of the source path, so the
        // configured or found name would otherwise be lost.
        const std::string link = file.LinkPath.empty() ? std::string() : ", through the link " + Shown(file.LinkPath);
        Out << "+ " << Shown(source.StoredName) << "  " << reason << link << ContentText(file, source) << "\n";
        // Directories stored as empty entries count as files too.
        ++PackedFiles;
        PackedBytes += source.ContentSize();
    }

    void PrintSummary() {
        const std::string dir =
            Settings.ReportsDir.empty() ? std::string("the working directory") : Shown(Settings.ReportsDir);
        // The bytes are those read from the sources after their start offsets, not the size of the
        // finished archive.
        Out << PackedFiles << (PackedFiles == 1 ? " file" : " files") << " would be packed after the three text files, "
            << Decimal(PackedBytes) << " bytes read from them; ";
        std::uint64_t free = 0;
        // Unknown free space is stated but is no problem; the exit status has been settled by the
        // list before this point.
        if (platform::FreeBytesAvailable(Settings.ReportsDir, free))
            Out << sysinfo::FormatByteCount(free, 2) << " (" << Decimal(free) << " bytes) free in " << dir << "\n";
        else
            Out << "free space in " << dir << " unknown\n";
    }

    // Held by reference, so the stream must outlive the object.
    std::ostream& Out;
    ReportSettings Settings;
    std::string SettingsProblem;
    archive::ArchivePlan Plan;
    // Filled by PrintRegistry and judged by RegistryProblems.
    incident::MachineValues Machine;
    std::vector<std::string> Problems;
    // Both totals grow in PrintFile and are read by PrintSummary.
    std::size_t PackedFiles = 0;
    std::uint64_t PackedBytes = 0;
};

}  // namespace

int CheckSettings(const IncidentData& incident, std::ostream& out) {
    Check check(out);
    const int status = check.Run(incident);
    // Pushes the whole listing out before the status is returned.
    out.flush();
    return status;
}

int RunCheck(const CCasewrightApp& app, std::ostream& out, std::ostream& err) {
    // Checked before anything is read, so bad usage prints no partial listing. Only the first
    // surplus argument is named, and status 2 stays distinct from the check's own 0 and 1.
    if (!app.DocumentArguments.empty()) {
        err << "casewright: unexpected argument " << platform::ShownName(app.DocumentArguments.front())
            << " (flags are written /d=DD.MM.YYYY /t=H:M:S)" << std::endl;
        return 2;
    }
    IncidentData incident;
    // The planner takes the day from Date and the clock time from Time, so the two may come from
    // different instants.
    incident.Date = app.InitialDate;
    incident.Time = app.InitialTime;
    return CheckSettings(incident, out);
}
