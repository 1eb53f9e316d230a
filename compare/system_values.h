// The values of SysInfo.txt and the machine values of IncidentInfo.txt,
// read back by section and label.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace compare {

struct NamedValue {
    std::string Section;  // "PROCESSOR INFORMATION", ...; "" for the machine values
    std::string Label;    // "CPU Speed:", "FPU:", "Name: C:\" (a drive), "Serial Number:"
    std::string Value;    // the text after the label, blanks around it dropped
};

// Every value of SysInfo.txt in file order. A feature line gives two values;
// a drive line gives two: "Name: <root>" with "Type: ... Total: ..." and
// "Name: <root> Free:" with its free space.
std::vector<NamedValue> ParseSysInfo(std::string_view text);

// The nine machine values of IncidentInfo.txt ("Serial Number:" to
// "Option Word 5:"), as far as the file has them; none when the site reads
// no registry values. Lines of the description are never taken for them.
std::vector<NamedValue> ParseMachineValues(std::string_view text);

}  // namespace compare
