// Holding files and directories against other processes: a held file, and
// the exclusive use of a directory through a lock file
// (platform/*/lock_*.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------
// A file that this process holds while it works on it, so that another
// process that cleans up unfinished files leaves it alone: an advisory lock
// (flock) on Linux, an open handle without delete sharing on Windows. The
// file it created is written through it (OutputFile::OpenHeld).
// ---------------------------------------------------------------------------
class HeldFile;

namespace detail {
// The system's own handle of a held file (Linux: its file descriptor; Windows:
// its HANDLE), -1 or INVALID_HANDLE_VALUE when it holds none.
std::intptr_t HeldFileHandle(const HeldFile& held);
}  // namespace detail

class HeldFile {
public:
    HeldFile();
    ~HeldFile();  // gives the file up, leaving it where it is
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void Swap(HeldFile& other) noexcept;

    // Creates path as a new file (as OutputFile::Create) and holds it.
    bool Create(const std::string& path);
    // Holds the existing regular file path (not a link) when no other holds it.
    bool Take(const std::string& path);
    bool IsHeld() const;
    const std::string& Path() const;
    // Gives the held file the name newPath, which must not exist yet; it
    // stays held. Linux: the name is given from the held file itself (a hard
    // link made from /proc/self/fd), and the old name goes only while it
    // still names this file, so a file planted under the old name never gets
    // the new one. Windows: nobody else can rename the file while it is held.
    bool Rename(const std::string& newPath);
    // Removes the held file and gives it up.
    bool Remove();
    // Gives the file up, leaving it.
    void Release();

private:
    friend std::intptr_t detail::HeldFileHandle(const HeldFile& held);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Exclusive use of a directory: one holder at a time, between processes and
// between objects of one process. The lock is a lock file that the holder
// keeps locked; it is removed again when the holder releases it.
// ---------------------------------------------------------------------------
enum class LockResult {
    Acquired,  // this object holds the lock
    Busy,      // someone else holds it
    // Something stands under the name that cannot serve as the lock file: a
    // directory, a link (also a dangling one), a device, a file that cannot
    // be opened or locked. Nobody can hold the lock then.
    Refused,
    // Nothing stands under the name, and no file can be made there (no write
    // access, no such directory, a full disk).
    CannotCreate
};

class DirectoryLock {
public:
    DirectoryLock();
    ~DirectoryLock();  // releases a lock still held
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Tries, without waiting, to lock lockPath, creating the file when it is
    // missing. A link (a reparse point on Windows) under that name is never
    // followed: it makes the lock Refused.
    LockResult TryAcquire(const std::string& lockPath);
    bool IsHeld() const;
    // Why the last TryAcquire gave Refused or CannotCreate, on one line: what
    // stands under the name, or the system's reason; empty otherwise.
    const std::string& Problem() const;
    // What stands under lockPath that makes TryAcquire refuse, found without
    // opening anything (a directory, a link, another kind of file than a
    // regular one); empty when nothing or a regular file stands there.
    static std::string Obstacle(const std::string& lockPath);
    // Removes the lock file and gives up the lock.
    void Release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
