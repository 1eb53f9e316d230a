/*
 * Each function reads its arguments and returns a decision or sets up the model, and none keeps
 * state between calls.
 */
#include "ui/report_form.h"

#include "job/casewright_doc.h"
#include "ui/resources.h"

namespace ui {

IncidentData InitialIncident(const FormStartValues& start) {
    IncidentData incident;
    incident.Date = start.Date;
    incident.Time = start.Time;
    incident.ErrorCode = start.ErrorCode;
    return incident;
}

int InitialFocusControl(const IncidentData& incident) {
    return incident.ErrorCode.empty() ? IDC_ERRORCODE : IDC_DESCRIPTION;
}

std::optional<MissingInput> FindMissingInput(const IncidentData& incident) {
    if (incident.ErrorCode.empty()) return MissingInput{IDC_ERRORCODE, MessageEnterErrorCode};
    if (incident.Description.empty()) return MissingInput{IDC_DESCRIPTION, MessageEnterDescription};
    return std::nullopt;
}

void SetUpReportBar(CActivityBarModel& bar) {
    bar.BackgroundColor = ReportBarBackground;
    bar.SetBandColors(static_cast<int>(sizeof(ReportBarColors) / sizeof(ReportBarColors[0])), ReportBarColors);
    // Nothing is removed here, so a style bit the model already had stays set beside these.
    bar.ModifyStyle(0, ReportBarStyles);
    bar.SetLabelFormat(std::string(), 0);
}

ReportTick OnReportTick(CCasewrightDoc& document, bool closeRequested) {
    if (!document.IsReportDone()) return ReportTick::Running;
    document.StopReport();
    // Either reason is enough, since || binds tighter than the conditional: a close requested
    // during the job takes effect on the tick that finds it done.
    return document.IsAutoCloseEnabled() || closeRequested ? ReportTick::EndedAndClose : ReportTick::Ended;
}

}  // namespace ui
