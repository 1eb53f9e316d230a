#include "job/casewright_doc.h"

#include <chrono>

#include "archive/build_archive.h"
#include "dirinfo/dir_info.h"
#include "incident/incident_info.h"
#include "job/ini_file.h"
#include "platform/platform.h"
#include "sysinfo/sys_info_file.h"

namespace {

const char* const kIncidentInfoFile = "IncidentInfo.txt";
const char* const kDirInfoFile = "DirInfo.txt";
const char* const kSysInfoFile = "SysInfo.txt";

}  // namespace

CCasewrightDoc::CCasewrightDoc(IReportFrontEnd* frontEnd) : FrontEnd(frontEnd) {}

CCasewrightDoc::~CCasewrightDoc() { StopReport(); }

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
    if (FrontEnd != nullptr) FrontEnd->ShowStatus(text);
}

void CCasewrightDoc::ReportThreadProc(CCasewrightDoc* document) {
    document->ShowStatus("Creating report started...");
    document->ReadSettings();
    const std::string archiveName = document->MakeArchiveName();
    document->ShowStatus("Creating IncidentInfo.txt...");
    document->WriteIncidentInfo(archiveName);
    document->ShowStatus("Creating DirInfo.txt...");
    document->WriteDirInfo();
    document->ShowStatus("Creating SysInfo.txt...");
    document->WriteSysInfoFile();
    document->BuildArchive(document->SplitArchive.load(), archiveName);
    document->ShowStatus("Cleanup...");
    platform::DeleteFile(kIncidentInfoFile);
    platform::DeleteFile(kDirInfoFile);
    platform::DeleteFile(kSysInfoFile);
    document->ShowStatus("Ready");
    document->ReportDone = true;
    document->StopEvent->Wait();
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
}

ReportSettings CCasewrightDoc::GetSettings() const {
    ReportSettings s;
    s.InfoDirs = InfoDirs;
    s.AddDirs = AddDirs;
    s.AddFiles = AddFiles;
    s.ReportsDir = ReportsDir;
    s.SystemIntegrationRegistryPath = SystemIntegrationRegistryPath;
    s.AutoCloseAfterReportCompletion = AutoCloseAfterReportCompletion;
    return s;
}

std::string CCasewrightDoc::MakeArchiveName() {
    // The name holds no year and only whole seconds, so an earlier report can
    // carry the same name; it must never be overwritten. Wait for the next
    // second until the name (and the first volume of a spanned archive) is free.
    for (;;) {
        const platform::CalendarTime now = platform::Now();
        std::tm local{};
        if (!platform::LocalTime(now, local)) return std::string();
        std::string name = platform::FormatTime("IncidentReport_%d%m_%H%M%S.zip", local, 31);
        std::string path = ReportsDir.empty() ? name : ReportsDir + std::string(1, platform::kPathSeparator) + name;
        std::string firstVolume = path.substr(0, path.size() - 3) + "000";
        if (!platform::PathExists(path) && !platform::PathExists(firstVolume)) return name;
        while (platform::Now() == now) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CCasewrightDoc::WriteIncidentInfo(const std::string& archiveName) {
    const IncidentData* incident = FrontEnd != nullptr ? FrontEnd->GetIncidentData() : nullptr;
    incident::WriteIncidentInfo(kIncidentInfoFile, incident, archiveName, SystemIntegrationRegistryPath);
}

void CCasewrightDoc::WriteDirInfo() { dirinfo::WriteDirInfo(InfoDirs, kDirInfoFile); }

void CCasewrightDoc::WriteSysInfoFile() { sysinfo::WriteSysInfoFile(kSysInfoFile); }

bool CCasewrightDoc::BuildArchive(bool splitArchive, const std::string& archiveName) {
    const IncidentData* incident = FrontEnd != nullptr ? FrontEnd->GetIncidentData() : nullptr;
    const bool failed = archive::BuildArchive(GetSettings(), incident, splitArchive, archiveName, FrontEnd);
    LastArchiveFailed = failed;
    return failed;
}
