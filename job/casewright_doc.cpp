#include "job/casewright_doc.h"

#include <chrono>
#include <iterator>
#include <string>

#include "archive/build_archive.h"
#include "archive/zip_writer.h"
#include "dirinfo/dir_info.h"
#include "incident/incident_info.h"
#include "job/ini_file.h"
#include "platform/time.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/operator_text.h"
#include "platform/report_text_file.h"
#include "platform/profile.h"
#include "portable/text.h"
#include "portable/time_format.h"
#include "sysinfo/sys_info_file.h"

namespace {

const char* const kNamePrefix = "IncidentReport_";
// The working name the archive writer gives a plain archive: its reservation.
const std::string kPartSuffix = std::string(".zip") + archive::ZipWriter::kPartSuffix;

bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
    if (text.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// "IncidentReport_DDMM_HHMMSS" followed by suffix, as MakeArchiveName makes them.
bool IsReportName(const std::string& name, const std::string& suffix) {
    const std::size_t prefix = std::char_traits<char>::length(kNamePrefix);
    return name.size() == prefix + 11 + suffix.size() && name.compare(0, prefix, kNamePrefix) == 0 &&
           IsDigits(name, prefix, 4) && name[prefix + 4] == '_' && IsDigits(name, prefix + 5, 6) &&
           name.compare(prefix + 11, std::string::npos, suffix) == 0;
}

// path of a file in the working directory as the operator finds it.
std::string InWorkingDirectory(const std::string& name) {
    const std::string cwd = platform::CurrentDirectory(4096);
    return cwd.empty() ? name : cwd + std::string(1, platform::kPathSeparator) + name;
}

// The front end as the archive stage sees it: what it shows holds names of
// files, which may hold any byte; no control character of theirs reaches a
// status bar, a terminal or a message box.
class ShownFrontEnd : public IReportFrontEnd {
public:
    explicit ShownFrontEnd(IReportFrontEnd* inner) : Inner(inner) {}
    void ShowStatus(const std::string& text) override { Inner->ShowStatus(platform::ShownName(text)); }
    void ShowMessage(const std::string& text, MessageIcon icon) override {
        Inner->ShowMessage(platform::ShownName(text, true), icon);
    }
    const IncidentData* GetIncidentData() override { return Inner->GetIncidentData(); }

private:
    IReportFrontEnd* Inner;
};

}  // namespace

CCasewrightDoc::CCasewrightDoc(IReportFrontEnd* frontEnd) : FrontEnd(frontEnd) {}

CCasewrightDoc::~CCasewrightDoc() {
    StopReport();
    ArchiveReservation.Remove();  // a name made outside a job and never used
}

bool CCasewrightDoc::StartReport(bool splitArchive) {
    SplitArchive = splitArchive;
    if (WorkerThread) return false;
    try {
        StopEvent = std::make_unique<AutoResetEvent>();
    } catch (...) {
        return false;
    }
    ReportDone = false;
    try {
        WorkerThread = std::make_unique<std::thread>(&CCasewrightDoc::ReportThreadProc, this);
    } catch (...) {
        StopEvent.reset();
        return false;
    }
    return true;
}

bool CCasewrightDoc::StopReport() {
    if (!WorkerThread) return false;
    StopEvent->Set();
    if (WorkerThread->joinable()) WorkerThread->join();
    WorkerThread.reset();
    StopEvent.reset();
    ReportDone = false;
    return true;
}

void CCasewrightDoc::ShowStatus(const std::string& text) {
    if (FrontEnd == nullptr) return;
    try {
        FrontEnd->ShowStatus(platform::ShownName(text));
    } catch (...) {
        // A front end that cannot show the text loses it; the job goes on.
    }
}

void CCasewrightDoc::ShowMessage(const std::string& text, MessageIcon icon) {
    if (FrontEnd == nullptr) return;
    try {
        FrontEnd->ShowMessage(platform::ShownName(text, true), icon);
    } catch (...) {}
}

const char* const CCasewrightDoc::kLockFileName = "Casewright.lock";

std::string CCasewrightDoc::BusyMessage(const std::string& workingDirectory) {
    std::string text = "Another incident report is being created in the working directory";
    text += workingDirectory.empty() ? std::string(".") : "\n" + platform::ShownName(workingDirectory);
    text += "\nThis report was not created. Please try again when the other report is ready.";
    return text;
}

std::string CCasewrightDoc::LockRefusedMessage(const std::string& lockPath, const std::string& problem) {
    return "The lock file of the working directory cannot be used:\n" + platform::ShownName(lockPath) + ": " + problem +
           "\nThis report was not created. Remove what stands under that name, then create the report again.";
}

std::string CCasewrightDoc::MissingTextFilesMessage(const std::vector<std::string>& pathsAndReasons) {
    std::string text = "These text files are missing from the incident report:";
    for (const std::string& line : pathsAndReasons) text += "\n" + line;
    return text;
}

void CCasewrightDoc::ReportThreadProc(CCasewrightDoc* document) {
    document->RunPipeline();
    document->ReportDone = true;
    document->StopEvent->Wait();
}

void CCasewrightDoc::RunPipeline() {
    LastOutcome = ReportOutcome::NotMade;
    LastArchive = archive::ArchiveOutcome();
    LastArchiveKnown = false;
    // A second job in the same working directory would overwrite, pack and
    // delete the text files of this one: only one job at a time may use it.
    // Something under the lock file's name that cannot be locked (a
    // directory, a link) would let every job in: the report is refused. Where
    // no lock file can be made at all (a directory without write access, a
    // full disk), no text file can be written either: the job runs without
    // the lock, and the report says what it lacks.
    platform::DirectoryLock lock;
    const platform::LockResult locked = lock.TryAcquire(kLockFileName);
    ShowStatus("Creating report started...");
    if (locked == platform::LockResult::Busy || locked == platform::LockResult::Refused) {
        LastArchiveFailed = true;
        ShowMessage(locked == platform::LockResult::Busy
                        ? BusyMessage(platform::CurrentDirectory(4096))
                        : LockRefusedMessage(InWorkingDirectory(kLockFileName), lock.Problem()),
                    MessageIcon::Error);
        ShowStatus("Ready");
        return;
    }

    // The time zone's rules are read once per report, not for every time converted.
    platform::RefreshTimeZone();

    // A stage that throws all the same (out of memory) loses its own work
    // only: the job goes on, so that it always ends with "Ready".
    auto guarded = [](auto&& stage) {
        try {
            stage();
        } catch (...) {}
    };
    // The text files of an earlier run are removed before this run writes
    // its own. One that cannot be removed (a read-only directory, another
    // user's file) is not this run's: it is neither packed nor deleted.
    TextFilesWritten.clear();
    std::vector<std::string> notReplaced;  // why, for each text file that could not be removed
    for (const char* name : report::kTextFiles) {
        const bool removed = platform::RemoveFile(name);
        const std::string why = removed ? std::string() : platform::SystemErrorText();
        if (!platform::PathExists(name)) {
            TextFilesWritten.push_back(name);
            notReplaced.emplace_back();
        } else {
            notReplaced.push_back("an earlier file stands there and cannot be replaced: " + why);
        }
    }

    SettingsProblem.clear();
    guarded([&] { ReadSettings(); });
    // Told once: every setting took its default.
    if (!SettingsProblem.empty()) ShowStatus(SettingsProblem);
    std::string archiveName;
    guarded([&] { archiveName = MakeArchiveName(); });
    LastArchiveName = archiveName;
    ShowStatus("Creating IncidentInfo.txt...");
    guarded([&] { WriteIncidentInfo(archiveName); });
    ShowStatus("Creating DirInfo.txt...");
    guarded([&] { WriteDirInfo(); });
    ShowStatus("Creating SysInfo.txt...");
    guarded([&] { WriteSysInfoFile(); });

    // Only complete text files are packed (a stage removes one it could not
    // finish); each one missing is named, with why.
    TextFilesComplete.clear();
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < std::size(report::kTextFiles); ++i) {
        const std::string name = report::kTextFiles[i];
        std::string why = notReplaced[i];
        platform::FileStatus status;
        if (why.empty() && platform::GetFileStatus(name, status) && (status.Attributes & platform::kAttrDirectory) == 0)
            TextFilesComplete.push_back(name);
        else if (why.empty())
            why = platform::ReportTextFileProblem(name).empty() ? "not written" : platform::ReportTextFileProblem(name);
        if (!why.empty()) missing.push_back(platform::ShownName(InWorkingDirectory(name)) + ": " + why);
    }

    bool archiveFailed = true;
    guarded([&] { archiveFailed = BuildArchive(SplitArchive.load(), archiveName); });
    LastArchiveFailed = archiveFailed;
    // A stage that does not say what became of the archive made it when it did not fail.
    const bool made = LastArchiveKnown ? LastArchive.Finished : !archiveFailed;
    if (made && !missing.empty()) ShowMessage(MissingTextFilesMessage(missing), MessageIcon::Exclamation);
    if (made) {
        const bool whole = missing.empty() && SettingsProblem.empty() && !(LastArchiveKnown && LastArchive.Incomplete);
        LastOutcome = whole ? ReportOutcome::Complete : ReportOutcome::Incomplete;
    }
    ShowStatus("Cleanup...");
    for (const std::string& name : TextFilesWritten) platform::RemoveFile(name);
    ArchiveReservation.Remove();  // still held: the archive stage never took it over
    lock.Release();
    ShowStatus("Ready");
}

void CCasewrightDoc::ReadSettings() {
    // A working directory that cannot be named counts as one without Report.ini.
    std::string path = platform::CurrentDirectory(255);
    if (!path.empty()) path += std::string(1, platform::kPathSeparator) + report::kSettingsFileName;
    CIniFile ini(path);
    ini.SetSection(report::kSettingsSection);
    // A file that stands there but cannot be read gives the defaults too;
    // unlike a missing one, that is said.
    const std::string problem = path.empty() ? std::string() : platform::ProfileFileProblem(path);
    SettingsProblem = problem.empty() ? std::string()
                                      : "Report.ini cannot be read, the report is made with the default settings: " +
                                            platform::ShownName(path) + ": " + problem;

    ReportSettings& settings = *this;
    for (const report::Setting& setting : report::kSettings) {
        switch (setting.Kind) {
        case report::SettingKind::List: {
            std::vector<std::string>& list = settings.*setting.List;
            list.clear();
            // The list ends at the first key that is missing or empty.
            for (int n = 1;; ++n) {
                std::string value = ini.GetString(setting.Key + std::to_string(n));
                if (value.empty()) break;
                list.push_back(std::move(value));
            }
            break;
        }
        case report::SettingKind::Text:
            settings.*setting.Text = ini.GetString(setting.Key, setting.Default);
            break;
        case report::SettingKind::Number:
            settings.*setting.Number = ini.GetInt(setting.Key, platform::AsciiToInt(setting.Default));
            break;
        }
    }
}

std::string CCasewrightDoc::MakeArchiveName() {
    ArchiveReservation.Remove();  // a name made before and never used
    RemoveUnfinishedReports();
    // The name holds no year and only whole seconds, so an earlier report can
    // carry the same name; it must never be overwritten. And instances in
    // other working directories may share the reports directory and start in
    // the same second. So the name is reserved where it is made:
    // "<name>.part" is created exclusively (the plain archive is written into
    // it; for a split one it stands for the set) and held until the archive
    // is finished. Wait for the next second until the name, the first volume
    // of a spanned archive and the reservation are all free.
    for (;;) {
        const platform::CalendarTime now = platform::Now();
        std::tm local{};
        if (!platform::LocalTime(now, local)) return std::string();
        std::string name = platform::FormatTime("IncidentReport_%d%m_%H%M%S.zip", local, 31);
        std::string path = ReportsDir.empty() ? name : ReportsDir + std::string(1, platform::kPathSeparator) + name;
        std::string firstVolume = path.substr(0, path.size() - 3) + "000";
        if (!platform::PathExists(path) && !platform::PathExists(firstVolume)) {
            const std::string reservation = path + archive::ZipWriter::kPartSuffix;
            if (ArchiveReservation.Create(reservation)) return name;
            // Nothing can be created there (no such directory): the archive
            // stage finds that out and tells the operator.
            if (!platform::PathExists(reservation)) return name;
        }
        while (platform::Now() == now) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CCasewrightDoc::RemoveUnfinishedReports() {
    const std::string directory = ReportsDir.empty() ? std::string(".") : ReportsDir;
    auto join = [&](const std::string& name) { return directory + std::string(1, platform::kPathSeparator) + name; };
    std::vector<std::string> parts;
    {
        platform::DirectorySearch search(join(std::string(kNamePrefix) + "*" + kPartSuffix));
        platform::DirEntry entry;
        while (search.Next(entry))
            if (!entry.IsDirectory() && IsReportName(entry.Name, kPartSuffix)) parts.push_back(entry.Name);
    }
    for (const std::string& part : parts) {
        // A running instance holds its reservation until its archive is
        // finished: what can be taken belongs to a run that has ended.
        platform::HeldFile held;
        if (!held.Take(join(part))) continue;
        const std::string base = part.substr(0, part.size() - kPartSuffix.size());
        // A finished report beside it ended between its last two steps: its
        // volumes are part of it.
        if (!platform::PathExists(join(base + ".zip"))) {
            platform::DirectorySearch volumes(join(base + ".???"));
            platform::DirEntry entry;
            while (volumes.Next(entry)) {
                const std::string& name = entry.Name;
                if (!entry.IsDirectory() && name.size() == base.size() + 4 && name.compare(0, base.size(), base) == 0 &&
                    name[base.size()] == '.' && IsDigits(name, base.size() + 1, 3))
                    platform::RemoveFile(join(name));
            }
        }
        held.Remove();
    }
}

void CCasewrightDoc::WriteIncidentInfo(const std::string& archiveName) {
    const IncidentData* incident = FrontEnd != nullptr ? FrontEnd->GetIncidentData() : nullptr;
    incident::WriteIncidentInfo(report::kIncidentInfoFile, incident, archiveName, SystemIntegrationRegistryPath);
}

void CCasewrightDoc::WriteDirInfo() { dirinfo::WriteDirInfo(InfoDirs, report::kDirInfoFile); }

void CCasewrightDoc::WriteSysInfoFile() { sysinfo::WriteSysInfoFile(report::kSysInfoFile); }

bool CCasewrightDoc::BuildArchive(bool splitArchive, const std::string& archiveName) {
    const IncidentData* incident = FrontEnd != nullptr ? FrontEnd->GetIncidentData() : nullptr;
    archive::JobFiles job;
    job.TextFiles = TextFilesComplete;
    job.Reservation = &ArchiveReservation;
    job.Outcome = &LastArchive;
    LastArchiveKnown = true;
    ShownFrontEnd shown(FrontEnd);
    return archive::BuildArchive(GetSettings(), incident, splitArchive, archiveName,
                                 FrontEnd != nullptr ? &shown : nullptr, job);
}
