// The comparison of two reports (or listings): which files changed, were
// added, removed or moved, and which system and machine values differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/listing.h"
#include "compare/system_values.h"

namespace compare {

enum class FileKind { Changed, PossiblyChanged, Added, Removed, Moved };
constexpr std::size_t kFileKinds = 5;

struct FileState {
    bool HasCrc = false;
    std::uint32_t Crc = 0;
    std::uint64_t Size = 0;
    ListingTime Time = 0;
};

struct FileDifference {
    FileKind Kind = FileKind::Changed;
    std::string Path;     // NEW's path (OLD's for a removed file), UTF-8, printable
    std::string OldPath;  // OLD's path of a moved file
    std::optional<FileState> New, Old;
};

struct ValueDifference {
    std::string Section;  // of SysInfo.txt; empty for a machine value
    std::string Label;
    std::optional<std::string> New, Old;  // none: the value is missing on that side
    bool Counter = false;                 // a counter, which moves on its own: not counted
    std::optional<std::int64_t> Delta;    // NEW - OLD of a counter, when both are numbers
};

struct Comparison {
    std::vector<FileDifference> Files;  // by kind (in the order of FileKind), each by path
    std::size_t Counts[kFileKinds] = {};
    std::vector<ValueDifference> System;
    std::vector<ValueDifference> Machine;  // the counters included
    std::size_t MachineCounted = 0;        // those that count
    std::size_t CountersMoved = 0;
    // Set when both reports give a serial number and the two differ.
    std::optional<std::string> SerialNew, SerialOld;
    bool SystemCompared = false, MachineCompared = false, FilesCompared = false;

    // 0, or the bit mask: 1 changed or possibly changed files, 2 added or
    // moved, 4 removed, 8 system or machine values.
    int ExitBits() const;
};

// Matches the files of the two listings by path (with '\' and '/' one
// separator, and the case of letters ignored when either listing comes from
// the Windows build) and sorts them into the kinds. Prepares both listings'
// keys (PrepareKeys with codePage) and reorders their records.
void CompareFiles(Listing& newListing, Listing& oldListing, int codePage, Comparison& result);

// SysInfo.txt by section and label, leaving out the values that change on
// their own: free memory, page file and address space, each drive's free
// space, and the clock figure within 2 %.
void CompareSystem(const std::vector<NamedValue>& newValues, const std::vector<NamedValue>& oldValues,
                   Comparison& result);

// The machine values of IncidentInfo.txt; the counters (print, meter,
// working hours) with their difference, not counted.
void CompareMachineValues(const std::vector<NamedValue>& newValues, const std::vector<NamedValue>& oldValues,
                          Comparison& result);

}  // namespace compare
