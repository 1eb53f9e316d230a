// File records, the sorted record list and the recursive directory scan.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/dir_search.h"

namespace dirinfo {

// Where AddSorted places a new record. Any code other than 2 to 5 appends.
enum SortOrder : int {
    SortAppend = 0,
    SortSizeAscending = 2,
    SortSizeDescending = 3,
    SortNameAscending = 4,
    SortNameDescending = 5,
};

// One directory entry as the scan saw it.
struct FileRecord {
    std::string Path;  // directory text + long name
    std::uint32_t Attributes = 0xFFFFFFFFu;
    std::uint64_t Size = 0;
    platform::CalendarTime CreationTime = 0;
    platform::CalendarTime LastAccessTime = 0;
    platform::CalendarTime LastWriteTime = 0;

    // Path = directory + entry.Name; attributes, size and times from the entry.
    void FillFromEntry(const platform::DirEntry& entry, const std::string& directory);

    // CRC-32 (IEEE 802.3, as ZIP uses it) of the file's content; 0 when the
    // file cannot be opened. A read error ends the CRC at the bytes read so far.
    std::uint32_t ComputeCrc32() const;

    // Name parts of Path: a drive "X:" is skipped, '\\' and '/' both end a
    // directory part, the extension runs from the last '.' of the name.
    // Each part is cut to 255 bytes.
    std::string GetBaseName() const;
    std::string GetExtension() const;
    std::string GetFileName() const;  // base name followed by extension
};

// Ordered records, read by index.
class FileRecordList {
public:
    FileRecordList() = default;
    virtual ~FileRecordList() = default;
    FileRecordList(const FileRecordList&) = default;
    FileRecordList& operator=(const FileRecordList&) = default;
    FileRecordList(FileRecordList&&) = default;
    FileRecordList& operator=(FileRecordList&&) = default;

    std::size_t GetCount() const { return Records.size(); }
    std::size_t GetSize() const { return Records.size(); }
    bool IsEmpty() const { return Records.empty(); }
    const FileRecord& GetAt(std::size_t index) const { return Records[index]; }
    const FileRecord& operator[](std::size_t index) const { return Records[index]; }
    std::vector<FileRecord>::const_iterator begin() const { return Records.begin(); }
    std::vector<FileRecord>::const_iterator end() const { return Records.end(); }

    // Appends a copy of record; returns its index.
    std::size_t Add(const FileRecord& record);
    void RemoveAll();

    // Inserts a copy of record before the first record that meets the
    // order's condition (size or path greater than or equal to the new one
    // for the ascending orders, less than or equal for the descending ones),
    // at the end when none does or for SortAppend. Among records with equal
    // keys the one added last therefore stands first. Paths compare as
    // unsigned bytes with '/' taken for '\\', so that a tree sorts alike
    // whichever separator its paths are joined with. Returns the index.
    virtual int AddSorted(const FileRecord& record, int order);

private:
    friend class ScanBatch;

    bool IsOrderedBy(int order) const;
    std::size_t FindPlace(const FileRecord& record, int order) const;

    std::vector<FileRecord> Records;
    // The order the records are known to be sorted by, 0 when not known.
    mutable int KnownOrder = 0;
};

// Walks directory (a prefix of every pattern and Path, normally ending with
// a separator, empty for the working directory): first the subdirectories
// (each searched with "*", their records added before the own files of the
// directory that holds them), then the files matching mask. Every record
// goes into list as AddSorted(record, order) would place it. Directories
// reached through a symbolic link or junction are not entered. Returns the
// number of records added by this call and its nested calls.
// A non-zero *stopFlag ends the scan at the next entry; *counter is
// incremented once for every record added.
int ScanDirectory(FileRecordList& list, const std::string& directory, const std::string& mask, bool recurse, int order,
                  bool includeDirectories, const std::atomic<int>* stopFlag = nullptr,
                  std::atomic<std::int32_t>* counter = nullptr);

}  // namespace dirinfo
