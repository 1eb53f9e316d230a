#include "job/casewright_doc.h"

#include <chrono>
#include <string>

#include "archive/build_archive.h"
#include "archive/zip_writer.h"
#include "dirinfo/dir_info.h"
#include "incident/incident_info.h"
#include "job/ini_file.h"
#include "platform/platform.h"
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
        FrontEnd->ShowStatus(text);
    } catch (...) {
        // A front end that cannot show the text loses it; the job goes on.
    }
}

void CCasewrightDoc::ShowMessage(const std::string& text, MessageIcon icon) {
    if (FrontEnd == nullptr) return;
    try {
        FrontEnd->ShowMessage(text, icon);
    } catch (...) {}
}

const char* const CCasewrightDoc::kLockFileName = "Casewright.lock";

std::string CCasewrightDoc::BusyMessage(const std::string& workingDirectory) {
    std::string text = "Another incident report is being created in the working directory";
    text += workingDirectory.empty() ? std::string(".") : "\n" + workingDirectory;
    text += "\nThis report was not created. Please try again when the other report is ready.";
    return text;
}

void CCasewrightDoc::ReportThreadProc(CCasewrightDoc* document) {
    document->RunPipeline();
    document->ReportDone = true;
    document->StopEvent->Wait();
}

void CCasewrightDoc::RunPipeline() {
    // A second job in the same working directory would overwrite, pack and
    // delete the text files of this one: only one job at a time may use it.
    // Where no lock file can be made (a directory without write access), no
    // text file can be written either, and the job runs without the lock.
    platform::DirectoryLock lock;
    const bool busy = lock.TryAcquire(kLockFileName) == platform::LockResult::Busy;
    ShowStatus("Creating report started...");
    if (busy) {
        LastArchiveFailed = true;
        ShowMessage(BusyMessage(platform::CurrentDirectory(4096)), MessageIcon::Error);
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
    for (const char* name : report::kTextFiles) {
        platform::RemoveFile(name);
        if (!platform::PathExists(name)) TextFilesWritten.push_back(name);
    }

    guarded([&] { ReadSettings(); });
    std::string archiveName;
    guarded([&] { archiveName = MakeArchiveName(); });
    LastArchiveName = archiveName;
    ShowStatus("Creating IncidentInfo.txt...");
    guarded([&] { WriteIncidentInfo(archiveName); });
    ShowStatus("Creating DirInfo.txt...");
    guarded([&] { WriteDirInfo(); });
    ShowStatus("Creating SysInfo.txt...");
    guarded([&] { WriteSysInfoFile(); });
    bool archiveFailed = true;
    guarded([&] { archiveFailed = BuildArchive(SplitArchive.load(), archiveName); });
    LastArchiveFailed = archiveFailed;
    ShowStatus("Cleanup...");
    for (const std::string& name : TextFilesWritten) platform::RemoveFile(name);
    ArchiveReservation.Remove();  // still held: the archive stage never took it over
    lock.Release();
    ShowStatus("Ready");
}

void CCasewrightDoc::ReadSettings() {
    // A working directory that cannot be named counts as one without Report.ini.
    std::string path = platform::CurrentDirectory(255);
    if (!path.empty()) path += std::string(1, platform::kPathSeparator) + "Report.ini";
    CIniFile ini(path);
    ini.SetSection("ReportSettings");

    const std::pair<const char*, std::vector<std::string>*> lists[] = {
        {"InfoDir", &InfoDirs}, {"AddDir", &AddDirs}, {"AddFile", &AddFiles}};
    for (const auto& [prefix, list] : lists) {
        list->clear();
        // The list ends at the first key that is missing or empty.
        for (int n = 1;; ++n) {
            std::string value = ini.GetString(prefix + std::to_string(n));
            if (value.empty()) break;
            list->push_back(std::move(value));
        }
    }
    ReportsDir = ini.GetString("ReportsDir", "Reports");
    SystemIntegrationRegistryPath = ini.GetString("SystemIntegrationRegistryPath", "");
    AutoCloseAfterReportCompletion = ini.GetInt("AutoCloseAfterReportCompletion", 0);
    CompressionThreads = ini.GetInt("CompressionThreads", 0);
}

ReportSettings CCasewrightDoc::GetSettings() const {
    ReportSettings s;
    s.InfoDirs = InfoDirs;
    s.AddDirs = AddDirs;
    s.AddFiles = AddFiles;
    s.ReportsDir = ReportsDir;
    s.SystemIntegrationRegistryPath = SystemIntegrationRegistryPath;
    s.AutoCloseAfterReportCompletion = AutoCloseAfterReportCompletion;
    s.CompressionThreads = CompressionThreads;
    return s;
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
    job.TextFiles = TextFilesWritten;
    job.Reservation = &ArchiveReservation;
    return archive::BuildArchive(GetSettings(), incident, splitArchive, archiveName, FrontEnd, job);
}
