// SysInfo.txt: the inventory of the PC.
#pragma once

#include <string>
#include <vector>

#include "sysinfo/system_sources.h"

namespace sysinfo {

class SystemInventory;

// Creates or replaces fileName and writes the inventory of this machine into
// it (clock measured, fixed and network drives, socket version 2.0). Never
// fails: writes that cannot be made are lost.
void WriteSysInfoFile(const std::string& fileName);

// The same with the inventory taken from the given sources.
void WriteSysInfoFile(const std::string& fileName, const SystemSources& sources);

// The lines of the file for an inventory, without line ends; every value is
// cut at its first NUL byte.
std::vector<std::string> SysInfoLines(const SystemInventory& inventory);

}  // namespace sysinfo
