// Reader of one INI file with the Windows profile-file rules.
#pragma once

#include <cstdint>
#include <string>

class CIniFile {
public:
    explicit CIniFile(std::string path) : FilePath(std::move(path)) {}

    void SetSection(const std::string& section) { Section = section; }
    const std::string& GetSection() const { return Section; }
    const std::string& GetPath() const { return FilePath; }

    // The value of key in section (the current one when section is null; a
    // given section becomes the current one). At most 255 bytes.
    std::string GetString(const std::string& key, const std::string& defaultValue = std::string(),
                          const char* section = nullptr);
    // The value converted like atoi (platform::AsciiToInt); defaultValue is used as "%d" text.
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0, const char* section = nullptr);

    static constexpr std::size_t kValueBufferSize = 256;

private:
    std::string ValueBuffer;
    std::string FilePath;
    std::string Section;
};
