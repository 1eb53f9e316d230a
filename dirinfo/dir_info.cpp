#include "dirinfo/dir_info.h"

#include <charconv>
#include <ctime>

#include "platform/time.h"
#include "platform/files.h"
#include "platform/report_text_file.h"
#include "portable/time_format.h"
#include "portable/text.h"

namespace dirinfo {

namespace {

constexpr std::size_t kNameWidth = 30;
constexpr std::size_t kCrcWidth = 8;
constexpr std::size_t kSizeWidth = 9;
constexpr std::size_t kBatchSize = 64 * 1024;
const char* const kTimeFormat = "%m/%d/%y %H:%M ";
const char* const kCrcSet[] = {".EXE", ".DLL", ".HEX", ".GCC", ".BIN", ".SQL"};

// Appends text to line, padded to width or cut to it.
void AppendFitted(std::string& line, const std::string& text, std::size_t width) {
    if (text.size() >= width) {
        line.append(text, 0, width);
    } else {
        line.append(text);
        line.append(width - text.size(), ' ');
    }
}

void AppendHex8(std::string& line, std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 7; i >= 0; --i) {
        text[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    line.append(text, 8);
}

// Builds the lines of one listing; remembers the last time text, since
// neighbouring files often share their last-write time.
class LineBuilder {
public:
    void Append(std::string& line, const FileRecord& record) {
        const std::size_t start = line.size();
        AppendFitted(line, record.GetFileName(), kNameWidth);
        line += ' ';
        if (IsInCrcSet(record)) {
            AppendHex8(line, record.ComputeCrc32());
        } else {
            line += '-';
            line.append(kCrcWidth - 1, ' ');
        }
        line += ' ';
        line += TimeText(record.LastWriteTime);

        // The full size; nine digits or fewer keep the column as it is, a
        // longer size pushes the rest of the line to the right.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, record.Size);
        const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
        line.append(digits, length);
        if (length < kSizeWidth) line.append(kSizeWidth - length, ' ');
        line += ' ';
        line += record.Path;

        // A control character in a name (possible on Linux, a line feed
        // among them) would break the one-line-per-file layout: it is shown
        // as '?', which keeps every column where it is.
        platform::MaskControlBytes(line, start);
    }

private:
    const std::string& TimeText(platform::CalendarTime t) {
        if (!HaveLast || t != LastTime) {
            LastText.clear();
            std::tm fields{};
            // -1 is the mark of a time that could not be represented.
            if (t != platform::kInvalidTime && platform::LocalTime(t, fields))
                LastText = platform::FormatTime(kTimeFormat, fields);
            LastTime = t;
            HaveLast = true;
        }
        return LastText;
    }

    bool HaveLast = false;
    platform::CalendarTime LastTime = 0;
    std::string LastText;
};

}  // namespace

std::string FitToWidth(const std::string& text, std::size_t width) {
    std::string result;
    result.reserve(width);
    AppendFitted(result, text, width);
    return result;
}

bool IsInCrcSet(const FileRecord& record) {
    std::string extension = record.GetExtension();
    if (extension.size() != 4) return false;
    for (char& c : extension) c = platform::ToUpperAscii(c);
    for (const char* candidate : kCrcSet)
        if (extension == candidate) return true;
    return false;
}

std::string FormatDirInfoLine(const FileRecord& record) {
    std::string line;
    LineBuilder builder;
    builder.Append(line, record);
    return line;
}

void WriteDirInfo(const std::vector<std::string>& infoDirs, const std::string& fileName) {
    try {
        FileRecordList list;
        for (const auto& infoDir : infoDirs) {
            std::string directory = infoDir;
            if (!directory.empty()) directory += platform::kPathSeparator;
            ScanDirectory(list, directory, "*.*", true, SortNameAscending, false, nullptr, nullptr);
        }

        platform::ReportTextFile file(fileName);
        if (!file.IsOpen()) return;  // every line would be dropped anyway
        // Lines go out in batches of about kBatchSize bytes, each batch
        // flushed as it is written: one system call per batch instead of
        // one per line, with the same bytes in the file.
        LineBuilder builder;
        std::string batch;
        batch.reserve(kBatchSize + 1024);
        for (const auto& record : list) {
            if (!batch.empty()) batch += '\n';
            builder.Append(batch, record);
            if (batch.size() >= kBatchSize) {
                file.WriteLine(batch);
                batch.clear();
            }
        }
        if (!batch.empty()) file.WriteLine(batch);
        file.Close();
    } catch (...) {
        // The report goes on without (the rest of) the listing.
    }
}

}  // namespace dirinfo
