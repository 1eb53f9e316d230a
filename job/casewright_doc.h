// The document: owns the site settings (its ReportSettings, which the
// stages read as its fields) and runs the report job on a worker thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "archive/build_archive.h"
#include "job/auto_reset_event.h"
#include "platform/lock.h"
#include "report/report_types.h"

class CCasewrightDoc : public ReportSettings {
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
    // Also removes the unfinished archives of earlier runs that nobody holds,
    // and reserves the name it makes ("<name>.part" in ReportsDir).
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
    static const char* const kLockFileName;  // "Casewright.lock"
    static std::string BusyMessage(const std::string& workingDirectory);
    // What a job shows instead of a report when something stands under the
    // lock file's name that cannot be locked (a directory, a link): then no
    // job could keep another out. problem: what stands there, or why it
    // cannot be locked.
    static std::string LockRefusedMessage(const std::string& lockPath, const std::string& problem);
    // What a job shows after a report made without some of its text files:
    // each file's path and why it is missing, one line each.
    static std::string MissingTextFilesMessage(const std::vector<std::string>& pathsAndReasons);

    // The settings of the last run.
    ReportSettings GetSettings() const { return *this; }
    // Why the last ReadSettings found Report.ini but could not read it (the
    // settings then took their defaults), on one line with the file's path;
    // empty when it was read or there is none.
    const std::string& GetSettingsProblem() const { return SettingsProblem; }

    // What became of the last run's report; read it once the job has ended.
    enum class ReportOutcome {
        NotMade,     // no report: the archive was not made, or another job held the working directory
        Complete,    // made with everything configured that exists
        Incomplete,  // made, but without some of it (text files, files that could not be added, the settings)
    };
    ReportOutcome GetLastOutcome() const { return LastOutcome; }
    // Whether the archive stage of the last run failed or did not run.
    bool DidLastArchiveFail() const { return LastArchiveFailed.load(); }
    // The archive name the last run made (empty before the first run); read
    // it only once the job has ended.
    const std::string& GetLastArchiveName() const { return LastArchiveName; }

protected:
    static void ReportThreadProc(CCasewrightDoc* document);
    void RunPipeline();
    void ShowMessage(const std::string& text, MessageIcon icon);

    // In ReportsDir: removes "<name>.zip.part" of earlier runs that no
    // running instance holds, with the numbered volumes "<name>.NNN" of that
    // name unless "<name>.zip" (a finished report) stands beside them.
    void RemoveUnfinishedReports();

    // The reservation of the archive name made by MakeArchiveName, handed to
    // the archive stage, removed at the clean-up when the stage did not take it.
    platform::HeldFile ArchiveReservation;
    // The report text files that this run may pack and delete: all but those
    // that an earlier run left and that could not be removed.
    std::vector<std::string> TextFilesWritten = report::TextFileNames();
    // Those of them that the stages wrote completely: the ones packed.
    std::vector<std::string> TextFilesComplete = report::TextFileNames();
    // What the archive stage did with the archive; Known when it says.
    archive::ArchiveOutcome LastArchive;
    bool LastArchiveKnown = false;
    std::string SettingsProblem;
    ReportOutcome LastOutcome = ReportOutcome::NotMade;

    std::unique_ptr<AutoResetEvent> StopEvent;
    std::unique_ptr<std::thread> WorkerThread;
    std::atomic<bool> ReportDone{false};
    std::atomic<bool> SplitArchive{false};
    std::atomic<bool> LastArchiveFailed{false};
    std::string LastArchiveName;
    IReportFrontEnd* FrontEnd = nullptr;
};
