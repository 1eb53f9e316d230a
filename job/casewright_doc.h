// The document: owns the site settings and runs the report job on a worker thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "job/auto_reset_event.h"
#include "job/report_types.h"

class CCasewrightDoc {
public:
    explicit CCasewrightDoc(IReportFrontEnd* frontEnd = nullptr);
    virtual ~CCasewrightDoc();
    CCasewrightDoc(const CCasewrightDoc&) = delete;
    CCasewrightDoc& operator=(const CCasewrightDoc&) = delete;

    // The front end that receives status texts and messages (may be null).
    void SetFrontEnd(IReportFrontEnd* frontEnd) { FrontEnd = frontEnd; }
    IReportFrontEnd* GetFrontEnd() const { return FrontEnd; }

    // Job control, called by the front end's thread.
    bool StartReport(bool splitArchive);
    bool IsReportDone() const { return ReportDone.load(); }
    bool StopReport();
    bool IsAutoCloseEnabled() const { return AutoCloseAfterReportCompletion != 0; }
    bool IsJobRunning() const { return WorkerThread != nullptr; }

    // The stages, run by the worker in this order. A subclass that replaces
    // one must call StopReport in its own destructor, so that the job has
    // ended before the subclass is gone.
    virtual void ReadSettings();
    virtual std::string MakeArchiveName();
    virtual void WriteIncidentInfo(const std::string& archiveName);
    virtual void WriteDirInfo();
    virtual void WriteSysInfoFile();
    virtual bool BuildArchive(bool splitArchive, const std::string& archiveName);

    // Status text to the front end; nothing is sent when there is none.
    void ShowStatus(const std::string& text);

    // The file in the working directory that a job keeps locked from its
    // start to the end of its clean-up, and what a job shows and does
    // instead of a report when another job holds it.
    static const char* const kLockFileName;        // "Casewright.lock"
    static std::string BusyMessage(const std::string& workingDirectory);

    // The settings of the last run.
    ReportSettings GetSettings() const;
    // Whether the archive stage of the last run failed (for the batch front end's exit status).
    bool DidLastArchiveFail() const { return LastArchiveFailed.load(); }
    // The archive name the last run made (empty before the first run); read
    // it only once the job has ended.
    const std::string& GetLastArchiveName() const { return LastArchiveName; }

    // ReportSettings
    std::vector<std::string> InfoDirs;
    std::vector<std::string> AddDirs;
    std::vector<std::string> AddFiles;
    std::string ReportsDir;
    std::string SystemIntegrationRegistryPath;
    std::int32_t AutoCloseAfterReportCompletion = 0;

protected:
    static void ReportThreadProc(CCasewrightDoc* document);
    void RunPipeline();
    void ShowMessage(const std::string& text, MessageIcon icon);

    std::unique_ptr<AutoResetEvent> StopEvent;
    std::unique_ptr<std::thread> WorkerThread;
    std::atomic<bool> ReportDone{false};
    std::atomic<bool> SplitArchive{false};
    std::atomic<bool> LastArchiveFailed{false};
    std::string LastArchiveName;
    IReportFrontEnd* FrontEnd = nullptr;
};
