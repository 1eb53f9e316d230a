/*
 * Reads a file until its end, not by its reported size, which is 0 for files under /proc.
 */
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace platform {

bool ReadWholeFile(const std::string& path, std::string& content) {
    content.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    content = text.str();
    return true;
}

}  // namespace platform
