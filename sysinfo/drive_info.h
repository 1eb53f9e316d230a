// The drives of chosen types with their root, type name, total size and free
// space.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sysinfo/system_sources.h"

namespace sysinfo {

// Bits of a drive-type selection.
enum DriveTypeMask : int {
    IncludeFixed = 1,
    IncludeNetwork = 2,
    IncludeRemovable = 4,  // also starts the letter walk at A: instead of C:
    IncludeCdRom = 8
};

class DriveEntry {
public:
    DriveEntry() = default;
    DriveEntry(const DriveEntry& other) = default;
    DriveEntry& operator=(const DriveEntry& other);
    virtual ~DriveEntry() = default;

    virtual void SetTypeName(const std::string& name) { TypeName = name; }
    virtual void SetType(const int& type) { Type = type; }
    virtual std::string GetTypeName() const { return TypeName; }
    virtual int GetType() const { return Type; }
    virtual void SetRoot(const std::string& root) { Root = root; }
    virtual std::string GetRoot() const { return Root; }
    virtual void SetTotal(const std::string& text) { TotalText = text; }
    virtual std::string GetTotal() const { return TotalText; }
    virtual void SetFree(const std::string& text) { FreeText = text; }
    virtual std::string GetFree() const { return FreeText; }
    virtual void Assign(const DriveEntry& other);

private:
    int Type = 0;
    std::string TypeName = "Unknown";
    std::string Root;
    std::string TotalText;
    std::string FreeText;
};

class DriveInfo {
public:
    explicit DriveInfo(const int& mask);
    DriveInfo(const int& mask, std::shared_ptr<DriveSource> source);
    DriveInfo(const DriveInfo&) = default;
    DriveInfo& operator=(const DriveInfo& other);
    virtual ~DriveInfo() = default;

    // Rebuilds the list for the types chosen by mask; the result of releasing
    // the system library, 0 when it could not be loaded (list unchanged).
    virtual int Refresh(const int& mask);
    virtual const std::vector<DriveEntry>& GetDrives() const { return Drives; }
    virtual void Assign(const DriveInfo& other);

    // The type name of a drive type code.
    static std::string TypeNameOf(int type);

private:
    std::vector<DriveEntry> Drives;
    std::shared_ptr<DriveSource> Source;
};

}  // namespace sysinfo
