#include "archive/build_archive.h"

namespace archive {

bool BuildArchive(const ReportSettings&, const IncidentData*, bool, const std::string&, IReportFrontEnd*) {
    return false;
}

}  // namespace archive
