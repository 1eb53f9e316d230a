// DirInfo.txt: one line per file below the configured directories.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dirinfo/file_record.h"

namespace dirinfo {

// Scans every entry of infoDirs (a separator appended to each non-empty
// one), all into one list sorted by full path (with '/' sorting as '\\',
// so that both builds list a tree in one order), and writes one line per file
// to fileName (created or truncated). Nothing is reported: a directory that
// cannot be read adds no lines, a file that cannot be created gets no lines.
void WriteDirInfo(const std::vector<std::string>& infoDirs, const std::string& fileName);

// text padded with blanks on the right to width bytes, or cut to its first
// width bytes.
std::string FitToWidth(const std::string& text, std::size_t width);

// Whether the record's extension, upper-cased, is one of ".EXE", ".DLL",
// ".HEX", ".GCC", ".BIN" and ".SQL": the files whose content gets a CRC.
bool IsInCrcSet(const FileRecord& record);

// The line for one record, without the line end:
//   name (30) ' ' CRC or "-" (8) ' ' "%m/%d/%y %H:%M " size (9) ' ' path
// A size of more than nine digits is written in full and pushes the path
// to the right by the extra digits. Control characters of name and path are
// written as '?'.
std::string FormatDirInfoLine(const FileRecord& record);

}  // namespace dirinfo
