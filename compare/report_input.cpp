/*
 * Loads one side of a comparison into memory. A path counts as an archive by its extension or,
 * failing that, by its first four bytes; ZipReader then opens the path anew and unpacks the three
 * text files into the result. Other content becomes the listing as a whole and is not checked here
 * for being one. After a failure the result may be partly filled, so the return value decides
 * whether it can be used.
 */
#include "compare/report_input.h"

#include "compare/zip_reader.h"
#include "platform/files.h"
#include "platform/operator_text.h"
#include "portable/text.h"

namespace compare {

namespace {

bool EndsWithZip(const std::string& path) {
    return path.size() >= 4 && platform::EqualsAsciiNoCase(std::string_view(path).substr(path.size() - 4), ".zip");
}

bool ReadAll(const std::string& path, std::string& content, std::string& error) {
    platform::InputFile file;
    if (!file.Open(path, platform::ShareMode::Any)) {
        error = "cannot open it: " + platform::SystemErrorText();
        return false;
    }
    content.clear();
    platform::FileStatus status;
    // The size only saves reallocations: the loop below reads to the end of the file whatever it
    // says, so a failed status or a size of 4 GiB or more merely skips the reserve.
    if (platform::GetFileStatus(path, status) && status.Size < (std::uint64_t(1) << 32))
        content.reserve(static_cast<std::size_t>(status.Size));
    char buffer[1 << 16];
    for (;;) {
        const long long n = file.Read(buffer, sizeof buffer);
        if (n < 0) {
            error = "cannot read it: " + platform::SystemErrorText();
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool ReadReportInput(const std::string& path, ReportInput& input, std::string& error) {
    input = ReportInput();
    input.Path = path;
    bool zip = EndsWithZip(path);
    std::string content;
    if (!zip) {
        if (!ReadAll(path, content, error)) return false;
        // An archive without entries starts with its end record, hence the second signature.
        // Content shorter than four bytes matches neither, so an empty file goes on as a listing.
        zip = content.compare(0, 4, "PK\x03\x04") == 0 || content.compare(0, 4, "PK\x05\x06") == 0;
        // The first volume of a split set starts with the spanning signature.
        if (content.compare(0, 4, "PK\x07\x08") == 0) {
            error = "a volume of a split report: give the report's .zip, with its volumes beside it";
            return false;
        }
    }
    if (!zip) {
        input.HasDirInfo = true;
        input.DirInfo = std::move(content);
        input.Volumes = 1;
        return true;
    }
    content.clear();
    ZipReader reader;
    if (!reader.Open(path, error)) return false;
    input.IsReport = true;
    input.Volumes = reader.VolumeCount();
    struct Part {
        const char* Name;
        bool& Has;
        std::string& Text;
    } parts[] = {{"IncidentInfo.txt", input.HasIncidentInfo, input.IncidentInfo},
                 {"DirInfo.txt", input.HasDirInfo, input.DirInfo},
                 {"SysInfo.txt", input.HasSysInfo, input.SysInfo}};
    for (Part& part : parts) {
        if (!reader.Has(part.Name)) continue;
        // An absent file only leaves its flag false, but one that is present and damaged fails the
        // whole input.
        if (!reader.Read(part.Name, part.Text, error)) return false;
        part.Has = true;
    }
    if (!input.HasDirInfo && !input.HasSysInfo && !input.HasIncidentInfo) {
        error = "a ZIP archive, but no incident report: it holds no DirInfo.txt, SysInfo.txt or IncidentInfo.txt";
        return false;
    }
    return true;
}

}  // namespace compare
