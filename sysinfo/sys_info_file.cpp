#include "sysinfo/sys_info_file.h"

namespace sysinfo {

void WriteSysInfoFile(const std::string&) {}

}  // namespace sysinfo
