#include "job/ini_file.h"

#include <cstdint>

#include "platform/platform.h"

std::string CIniFile::GetString(const std::string& key, const std::string& defaultValue, const char* section) {
    if (section != nullptr) Section = section;
    ValueBuffer = platform::ReadProfileValue(Section, key, defaultValue, FilePath, kValueBufferSize);
    return ValueBuffer;
}

std::int32_t CIniFile::GetInt(const std::string& key, std::int32_t defaultValue, const char* section) {
    return AsciiToInt(GetString(key, std::to_string(defaultValue), section));
}

std::int32_t AsciiToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
