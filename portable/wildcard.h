// File name wildcards with the meaning Windows gives them. No operating
// system is involved.
#pragma once

#include <string>

namespace platform {

// Whether name matches a wildcard pattern ('*', '?', Windows meaning, ASCII
// case-insensitive). Shared by the implementations and the tests.
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace platform
