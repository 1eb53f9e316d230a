#include "dirinfo/file_record.h"
#include "platform/code_page.h"
#include "platform/files.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace dirinfo {

namespace {

// Block size of the CRC reads: large enough that the system calls cost
// nothing beside the copy and the CRC; a smaller file is read with a buffer
// just large enough for it.
constexpr std::size_t kCrcBlockSize = 256 * 1024;
constexpr std::size_t kCrcMinBlockSize = 4096;
constexpr std::size_t kMaxNamePart = 255;

bool IsKeyOrder(int order) { return order >= SortSizeAscending && order <= SortNameDescending; }

// The lead bytes of the system's code page, asked once: the code page does
// not change while the program runs.
struct LeadBytes {
    bool Any = false;
    bool Is[256] = {};
    LeadBytes() {
        for (int c = 0; c < 256; ++c) {
            Is[c] = platform::IsLeadByte(static_cast<char>(c));
            Any = Any || Is[c];
        }
    }
    bool operator()(char c) const { return Is[static_cast<unsigned char>(c)]; }
};

const LeadBytes& CodePageLeadBytes() {
    static const LeadBytes leadBytes;
    return leadBytes;
}

// A path byte as it sorts: '/' as the '\\' the Windows build joins paths
// with, so that both builds list one tree in one order.
inline unsigned char SortByte(char c) { return static_cast<unsigned char>(c == '/' ? '\\' : c); }

// Paths compare byte by byte as unsigned bytes, with '/' taken for '\\',
// the shorter first on a common prefix. Under a double-byte code page a lead
// byte and its trail byte compare as one 16-bit value with the lead byte
// high, as the runtime's multibyte comparison does.
int ComparePaths(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t diff = 0;
    while (diff < n && (a[diff] == b[diff] || SortByte(a[diff]) == SortByte(b[diff]))) ++diff;
    if (diff == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    const LeadBytes& lead = CodePageLeadBytes();
    if (!lead.Any) return SortByte(a[diff]) < SortByte(b[diff]) ? -1 : 1;
    // The character that holds the first difference: the bytes before it are
    // the same in both paths (but for '/' and '\\'), so are the characters'
    // starts.
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = at + ((lead(a[at]) && at + 1 < a.size()) ? 2 : 1);
        if (next > diff) break;
        at = next;
    }
    auto character = [&lead, at](const std::string& s) {
        const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]));
        if (lead(s[at]) && at + 1 < s.size()) return (first << 8) | static_cast<unsigned char>(s[at + 1]);
        return static_cast<std::uint32_t>(SortByte(s[at]));
    };
    const std::uint32_t x = character(a), y = character(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Strict "a stands before b" for a key order: the records that do not stand
// before a new record are the ones that meet the order's condition.
struct StandsBefore {
    int Order;
    bool operator()(const FileRecord& a, const FileRecord& b) const {
        switch (Order) {
        case SortSizeAscending:
            return a.Size < b.Size;
        case SortSizeDescending:
            return a.Size > b.Size;
        case SortNameAscending:
            return ComparePaths(a.Path, b.Path) < 0;
        case SortNameDescending:
            return ComparePaths(a.Path, b.Path) > 0;
        default:
            return false;
        }
    }
};

// Start of the name and position of the extension's dot (npos when none).
void SplitPath(const std::string& path, std::size_t& nameStart, std::size_t& dot) {
    std::size_t i = (path.size() >= 2 && path[1] == ':') ? 2 : 0;
    nameStart = i;
    dot = std::string::npos;
    const LeadBytes& lead = CodePageLeadBytes();
    for (; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\' || c == '/')
            nameStart = i + 1;
        else if (c == '.')
            dot = i;
        else if (lead(c))
            ++i;  // its trail byte may be 0x5C, which is no separator then
    }
    if (dot != std::string::npos && dot < nameStart) dot = std::string::npos;
}

std::string NamePart(const std::string& path, std::size_t from, std::size_t to) {
    return path.substr(from, std::min(to - from, kMaxNamePart));
}

bool MatchesEveryName(const std::string& mask) { return mask == "*" || mask == "*.*"; }

bool Stopped(const std::atomic<int>* stopFlag) {
    return stopFlag != nullptr && stopFlag->load(std::memory_order_acquire) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// FileRecord
// ---------------------------------------------------------------------------

void FileRecord::FillFromEntry(const platform::DirEntry& entry, const std::string& directory) {
    Path.clear();
    Path.reserve(directory.size() + entry.Name.size());
    Path.append(directory).append(entry.Name);
    Attributes = entry.Attributes;
    Size = entry.Size;
    CreationTime = entry.CreationTime;
    LastAccessTime = entry.LastAccessTime;
    LastWriteTime = entry.LastWriteTime;
}

std::uint32_t FileRecord::ComputeCrc32() const {
    platform::InputFile file;
    if (!file.Open(Path, platform::ShareMode::ReadOnly)) return 0;

    std::size_t blockSize = kCrcBlockSize;
    if (Size < blockSize) blockSize = std::max<std::size_t>(kCrcMinBlockSize, static_cast<std::size_t>(Size) + 1);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[blockSize]);
    if (!buffer) {
        blockSize = kCrcMinBlockSize;
        buffer.reset(new (std::nothrow) unsigned char[blockSize]);
        if (!buffer) return 0;
    }

    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const long long n = file.Read(buffer.get(), blockSize);
        if (n <= 0) break;
        crc = crc32(crc, buffer.get(), static_cast<uInt>(n));
    }
    file.Close();
    return static_cast<std::uint32_t>(crc);
}

std::string FileRecord::GetBaseName() const {
    std::size_t nameStart, dot;
    SplitPath(Path, nameStart, dot);
    return NamePart(Path, nameStart, dot == std::string::npos ? Path.size() : dot);
}

std::string FileRecord::GetExtension() const {
    std::size_t nameStart, dot;
    SplitPath(Path, nameStart, dot);
    if (dot == std::string::npos) return std::string();
    return NamePart(Path, dot, Path.size());
}

std::string FileRecord::GetFileName() const {
    std::size_t nameStart, dot;
    SplitPath(Path, nameStart, dot);
    if (dot == std::string::npos) return NamePart(Path, nameStart, Path.size());
    return NamePart(Path, nameStart, dot) + NamePart(Path, dot, Path.size());
}

// ---------------------------------------------------------------------------
// FileRecordList
// ---------------------------------------------------------------------------

std::size_t FileRecordList::Add(const FileRecord& record) {
    Records.push_back(record);
    KnownOrder = 0;
    return Records.size() - 1;
}

void FileRecordList::RemoveAll() {
    Records.clear();
    KnownOrder = 0;
}

bool FileRecordList::IsOrderedBy(int order) const {
    if (!IsKeyOrder(order)) return false;
    if (Records.size() < 2 || KnownOrder == order) return true;
    const StandsBefore before{order};
    for (std::size_t i = 1; i < Records.size(); ++i)
        if (before(Records[i], Records[i - 1])) return false;
    KnownOrder = order;
    return true;
}

std::size_t FileRecordList::FindPlace(const FileRecord& record, int order) const {
    if (!IsKeyOrder(order)) return Records.size();
    const StandsBefore before{order};
    // On records already in this order the first one that meets the
    // condition is found by bisection; otherwise walk from the front.
    if (IsOrderedBy(order))
        return static_cast<std::size_t>(std::lower_bound(Records.begin(), Records.end(), record, before) -
                                        Records.begin());
    for (std::size_t i = 0; i < Records.size(); ++i)
        if (!before(Records[i], record)) return i;
    return Records.size();
}

int FileRecordList::AddSorted(const FileRecord& record, int order) {
    const bool ordered = IsKeyOrder(order) && IsOrderedBy(order);
    const std::size_t place = FindPlace(record, order);
    Records.insert(Records.begin() + static_cast<std::ptrdiff_t>(place), record);
    // Inserting at the first place that meets the condition keeps a sorted
    // list sorted; anything else leaves the order to be checked again.
    KnownOrder = ordered ? order : 0;
    return static_cast<int>(place);
}

// ---------------------------------------------------------------------------
// Directory scan
// ---------------------------------------------------------------------------

// Collects the records of one scan and places them in the list at the end,
// with the result that adding them one by one with AddSorted would give:
// on a list already in the scan's order, a stable merge of the existing
// records with the new ones sorted by key, equal keys in reverse order of
// arrival and ahead of the records already present.
class ScanBatch {
public:
    ScanBatch(FileRecordList& list, int order)
        : List(list),
          Order(order),
          Start(list.Records.size()),
          Deferred(IsKeyOrder(order) && list.IsOrderedBy(order)) {}
    ScanBatch(const ScanBatch&) = delete;
    ScanBatch& operator=(const ScanBatch&) = delete;
    ~ScanBatch() { Finish(); }

    void Add(FileRecord&& record) {
        if (!IsKeyOrder(Order)) {
            List.Records.push_back(std::move(record));
            List.KnownOrder = 0;
        } else if (Deferred) {
            List.Records.push_back(std::move(record));
        } else {
            List.AddSorted(record, Order);
        }
    }

    void Finish() {
        if (!Deferred) return;
        Deferred = false;
        auto& records = List.Records;
        const auto first = records.begin();
        const auto middle = first + static_cast<std::ptrdiff_t>(Start);
        const auto last = records.end();
        if (middle == last) return;
        const StandsBefore before{Order};
        std::reverse(middle, last);
        std::stable_sort(middle, last, before);
        if (Start != 0) {
            // New records first, so that the stable merge puts them ahead of
            // existing records with the same key.
            std::rotate(first, middle, last);
            std::inplace_merge(first, first + (last - middle), last, before);
        }
        List.KnownOrder = Order;
    }

private:
    FileRecordList& List;
    const int Order;
    const std::size_t Start;
    bool Deferred;
};

namespace {

struct ScanArgs {
    ScanBatch& Batch;
    const std::string& Mask;
    bool Recurse;
    bool IncludeDirectories;
    const std::atomic<int>* StopFlag;
    std::atomic<std::int32_t>* Counter;
};

void AddRecord(const ScanArgs& args, const platform::DirEntry& entry, const std::string& directory, int& count) {
    FileRecord record;
    record.FillFromEntry(entry, directory);
    args.Batch.Add(std::move(record));
    ++count;
    if (args.Counter != nullptr) args.Counter->fetch_add(1, std::memory_order_relaxed);
}

// All entries of one search, read at once so that the search is closed
// before the scan descends further.
std::vector<platform::DirEntry> ReadEntries(const std::string& pattern) {
    std::vector<platform::DirEntry> entries;
    platform::DirectorySearch search(pattern);
    platform::DirEntry entry;
    while (search.Next(entry)) entries.push_back(std::move(entry));
    return entries;
}

int ScanLevel(const ScanArgs& args, const std::string& directory) {
    int count = 0;

    // Phase one: the subdirectories, each with its own record (when asked
    // for) and its whole subtree before the files of this directory.
    std::vector<platform::DirEntry> entries = ReadEntries(directory + "*");
    for (const auto& entry : entries) {
        if (entry.IsDirectory() && entry.Name != "." && entry.Name != "..") {
            if (args.IncludeDirectories) AddRecord(args, entry, directory, count);
            // A linked directory (symbolic link, junction) is listed but
            // not entered: a link back up the tree would never end.
            if (args.Recurse && (entry.Attributes & platform::kAttrReparsePoint) == 0)
                count += ScanLevel(args, directory + entry.Name + platform::kPathSeparator);
        }
        if (Stopped(args.StopFlag)) return count;
    }
    if (Stopped(args.StopFlag)) return count;

    // Phase two: the files that match the mask. A mask that selects every
    // name selects the files phase one has already seen.
    if (!MatchesEveryName(args.Mask)) entries = ReadEntries(directory + args.Mask);
    for (const auto& entry : entries) {
        if (!entry.IsDirectory()) AddRecord(args, entry, directory, count);
        if (Stopped(args.StopFlag)) break;
    }
    return count;
}

}  // namespace

int ScanDirectory(FileRecordList& list, const std::string& directory, const std::string& mask, bool recurse, int order,
                  bool includeDirectories, const std::atomic<int>* stopFlag, std::atomic<std::int32_t>* counter) {
    ScanBatch batch(list, order);
    const ScanArgs args{batch, mask, recurse, includeDirectories, stopFlag, counter};
    const int count = ScanLevel(args, directory);
    batch.Finish();
    return count;
}

}  // namespace dirinfo
