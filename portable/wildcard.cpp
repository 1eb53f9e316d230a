// File name wildcards with the meaning Windows gives them.
#include "portable/wildcard.h"

#include "portable/text.h"

namespace platform {

namespace {

// '*' matches any run of characters, '?' exactly one, anything else itself
// without regard to ASCII case.
bool Glob(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ToUpperAscii(pattern[p]) == ToUpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (pattern.empty() || name.empty()) return false;
    const std::size_t lastNonDot = pattern.find_last_not_of('.');
    // "*." and "name.": only names without a dot ("." and ".." patterns match literally).
    if (pattern.back() == '.' && lastNonDot != std::string::npos)
        return name.find('.') == std::string::npos && Glob(pattern.substr(0, lastNonDot + 1), name);
    if (Glob(pattern, name)) return true;
    // A final ".*" also matches where the name ends: "*.*" matches "README",
    // "trace.*" matches "trace".
    const std::size_t lastNonStar = pattern.find_last_not_of('*');
    if (lastNonStar != std::string::npos && lastNonStar + 1 < pattern.size() && pattern[lastNonStar] == '.')
        return Glob(pattern.substr(0, lastNonStar), name);
    return false;
}

}  // namespace platform
