// IncidentInfo.txt: the operator's input and the machine's counters.
#pragma once

#include <string>

#include "incident/machine_values.h"
#include "report/report_types.h"

namespace incident {

// Writes the incident file fileName. incident null (no form): nothing is written.
void WriteIncidentInfo(const std::string& fileName, const IncidentData* incident, const std::string& archiveName,
                       const std::string& registryPath);

}  // namespace incident
