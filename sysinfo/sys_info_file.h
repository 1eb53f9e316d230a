// SysInfo.txt: the inventory of the PC.
#pragma once

#include <string>

namespace sysinfo {

void WriteSysInfoFile(const std::string& fileName);

}  // namespace sysinfo
