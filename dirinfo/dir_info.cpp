#include "dirinfo/dir_info.h"

namespace dirinfo {

void WriteDirInfo(const std::vector<std::string>&, const std::string&) {}

}  // namespace dirinfo
