/*
 * Looks up INI values by section and key through platform::ReadProfileValue. A section passed to
 * one call stays current for later calls that pass null, so their order matters.
 */
#include "job/ini_file.h"

#include "platform/profile.h"
#include "portable/text.h"

std::string CIniFile::GetString(const std::string& key, const std::string& defaultValue, const char* section) {
    if (section != nullptr) Section = section;
    ValueBuffer = platform::ReadProfileValue(Section, key, defaultValue, FilePath, kValueBufferSize);
    return ValueBuffer;
}

std::int32_t CIniFile::GetInt(const std::string& key, std::int32_t defaultValue, const char* section) {
    return platform::AsciiToInt(GetString(key, std::to_string(defaultValue), section));
}
