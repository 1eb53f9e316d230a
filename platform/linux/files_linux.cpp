// Files, paths and profile files on Linux.
#include "platform/time.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/operator_text.h"
#include "platform/profile.h"
#include "portable/profile_reader.h"
#include "platform/linux/linux_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

const char kPathSeparator = '/';

namespace detail {

// A Linux file name that itself holds '\\' cannot be reached through a path converted here.
std::string NativePath(const std::string& path) {
    std::string native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    // The kernel checks for to and renames in one step, so no other process can create the name in
    // between. Without the flag rename would silently replace an existing file.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two mean that the flag or the call is not supported. Another error, such as EEXIST, is
    // the real answer and ends the attempt.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // Until here the file has both names, so at no moment is it without one.
    unlink(from.c_str());
    return true;
}

// Device and inode together identify a file. lstat looks at the name itself, so a symbolic link
// that leads to the open file does not count as its name. A closed descriptor (-1) gives false.
bool NamesOpenFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fd >= 0 && fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

namespace {

// No is a final refusal, for example because the new name is taken; CannotTell sends GiveName to
// its fallback by name.
enum class Linked { Yes, No, CannotTell };

// A hard link to the open file fd under to, made from the descriptor: the
// name it had is not looked up, so whatever now stands under that name does
// not matter. CannotTell where neither /proc nor the capability to link a
// descriptor (CAP_DAC_READ_SEARCH) is at hand.
Linked LinkOpenFile(int fd, const std::string& to) {
    // The entry under /proc/self/fd is a link to the open file. AT_SYMLINK_FOLLOW makes linkat
    // link that file; without it the call would try to link the /proc entry itself and fail.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return Linked::Yes;
    // With /proc there, ENOENT means the file has no name left: it was removed.
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return Linked::No;
    // Second way, without /proc: an empty name with AT_EMPTY_PATH stands for the descriptor
    // itself.
    if (linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return Linked::Yes;
    return errno == ENOENT || errno == EPERM ? Linked::CannotTell : Linked::No;
}

}  // namespace

// Links the open file under its new name first and takes the old name away afterwards, so a
// failure leaves the old name in place. Both paths must be native already.
bool GiveName(int fd, const std::string& from, const std::string& to) {
    switch (LinkOpenFile(fd, to)) {
    case Linked::Yes:
        // Whatever else has been put under the old name since is left alone.
        if (NamesOpenFile(fd, from)) unlink(from.c_str());
        return true;
    case Linked::No:
        return false;
    case Linked::CannotTell:
        break;
    }
    // No /proc (a chroot, a container without it): the old name is renamed,
    // and put back should it turn out not to have named this file.
    if (!NamesOpenFile(fd, from) || !RenameNoReplace(from, to)) return false;
    // Another file can have taken the name from between the check above and the rename, so what
    // arrived under to is compared once more.
    if (NamesOpenFile(fd, to)) return true;
    RenameNoReplace(to, from);
    return false;
}

namespace {

void FromStat(const struct stat& st, FileInfo& info) {
    info.Mode = st.st_mode;
    info.Size = static_cast<std::uint64_t>(st.st_size);
    info.LastWrite = st.st_mtim.tv_sec;
    info.LastAccess = st.st_atim.tv_sec;
    // struct stat has no creation time; callers must look at HasCreation before they use Creation.
    info.HasCreation = false;
}

// Asks statx first because it can give the creation time, and falls back to fstatat where statx is
// refused. Relative names are taken from dirFd.
bool StatOne(int dirFd, const char* name, bool follow, FileInfo& info) {
    struct statx sx {};
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        info.Mode = sx.stx_mode;
        info.Size = sx.stx_size;
        info.LastWrite = sx.stx_mtime.tv_sec;
        info.LastAccess = sx.stx_atime.tv_sec;
        // A file system that keeps no creation time leaves this bit out of the mask although the
        // call succeeds.
        info.HasCreation = (sx.stx_mask & STATX_BTIME) != 0;
        info.Creation = sx.stx_btime.tv_sec;
        return true;
    }
    // Other errors, such as ENOENT, describe the file and would not change with fstatat.
    if (errno != ENOSYS && errno != EPERM) return false;
    struct stat st {};  // a kernel or sandbox without statx
    if (fstatat(dirFd, name, &st, flags) != 0) return false;
    FromStat(st, info);
    return true;
}

}  // namespace

// Describes what a link leads to, yet remembers that it was a link: a link to a directory carries
// the directory's mode and IsLink. With a link that leads nowhere the mode stays that of a link,
// so AttributesOf sets neither the directory nor the archive bit.
bool StatAt(int dirFd, const char* name, FileInfo& info) {
    info = FileInfo{};
    if (!StatOne(dirFd, name, false, info)) return false;
    if (S_ISLNK(info.Mode)) {
        FileInfo target;
        if (StatOne(dirFd, name, true, target)) {
            info = target;
        } else {
            // A link that cannot be followed (dangling, a loop) has no
            // content: size 0, as Windows lists it, not the length of its text.
            info.Size = 0;
        }
        // Set after the copy from target, which would overwrite it with false.
        info.IsLink = true;
    }
    return true;
}

// A regular file ".profile" with mode 0444 gets 0x20, 0x01 and 0x02, together 0x23. A FIFO its
// owner may write, with no leading dot in its name, matches none of the tests and gets 0x80.
std::uint32_t AttributesOf(const FileInfo& info, const std::string& name) {
    std::uint32_t attributes = 0;
    if (S_ISDIR(info.Mode)) attributes |= kAttrDirectory;
    if (S_ISREG(info.Mode)) attributes |= kAttrArchive;
    if ((info.Mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
    if (info.IsLink) attributes |= kAttrReparsePoint;
    return attributes != 0 ? attributes : kAttrNormal;
}

namespace {

// Opens an existing regular file for reading; -1 for anything else. A FIFO
// or a device would block, never end or act on being opened (a tape rewinds,
// a watchdog starts): what is not a regular file is not even opened. The
// check after the open catches a file replaced in between. Without follow a
// symbolic link at the last component is refused.
int OpenRegularFile(const std::string& path, bool follow = true) {
    const std::string native = NativePath(path);
    struct stat named {};
    if ((follow ? stat(native.c_str(), &named) : lstat(native.c_str(), &named)) != 0 || !S_ISREG(named.st_mode))
        return -1;
    // O_NONBLOCK keeps the open from hanging should a FIFO have taken the name since the check
    // above; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    struct stat st {};
    // Asks the descriptor, not the name, so the answer holds for the very file that will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Non-blocking mode was wanted for the open alone; the other flags are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// May return fewer bytes than asked, also before the end of the file, so a caller that needs a
// full buffer must call again until it gets 0. A closed file gives -1.
long long ReadSome(int fd, void* buffer, std::size_t size) {
    if (fd < 0) return -1;
    // At most 1 GiB goes into one read; the rest is left to the caller's next call.
    size = std::min<std::size_t>(size, 1u << 30);
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) return n;
        // A signal that arrived before any byte was read is no error: the read is started again.
        if (errno != EINTR) return -1;
    }
}

bool SeekTo(int fd, std::uint64_t offset) {
    // off_t is signed: a larger offset would turn negative in the cast, so it is refused first. An
    // offset beyond the end of the file is accepted, as lseek allows it.
    if (fd < 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

}  // namespace

std::FILE* ReplaceWithNewFile(const std::string& path) {
    const std::string native = NativePath(path);
    unlink(native.c_str());  // a link goes, its target stays; a failure shows in the exclusive create
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0640);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    // fdopen takes the descriptor over when it succeeds. After a failure it still belongs to this
    // function, which closes it and removes the empty file it has just made.
    if (file == nullptr) {
        close(fd);
        unlink(native.c_str());
    }
    return file;
}

// Reads a regular file of at most maxSize bytes. On false, content may still hold the part read so
// far, so the caller has to discard it.
bool ReadSmallFile(const std::string& path, std::size_t maxSize, std::string& content) {
    content.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    char buffer[65536];
    long long n;
    // The size is tested after each read, so content outgrows maxSize by one buffer at most. A
    // file of exactly maxSize bytes passes: the next read returns 0 and ends the loop.
    while ((n = ReadSome(fd, buffer, sizeof buffer)) > 0 && content.size() <= maxSize)
        content.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return n == 0 && content.size() <= maxSize;
}

}  // namespace detail

// ---------------------------------------------------------------------------

struct InputFile::Impl {
    // -1 while no file is open; the methods test for it instead of keeping a separate flag.
    int Fd = -1;
};

InputFile::InputFile() : impl_(std::make_unique<Impl>()) {}
InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path, ShareMode) {
    // Linux has no mandatory sharing modes: others may always read and write.
    Close();
    impl_->Fd = detail::OpenRegularFile(path);
    // A hint for reading ahead, from offset 0 to the end (length 0). Its result is ignored because
    // the reads work without it.
    if (impl_->Fd >= 0) posix_fadvise(impl_->Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return impl_->Fd >= 0;
}

// File names are bytes here: the name found is the name opened.
bool InputFile::OpenWithoutFollowing(const std::string& path, const std::string& realPath, ShareMode share) {
    return OpenWithoutFollowing(realPath.empty() ? path : realPath, share);
}

bool InputFile::OpenWithoutFollowing(const std::string& path, ShareMode) {
    Close();
    impl_->Fd = detail::OpenRegularFile(path, false);
    if (impl_->Fd >= 0) posix_fadvise(impl_->Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return impl_->Fd >= 0;
}

bool InputFile::IsOpen() const { return impl_->Fd >= 0; }
long long InputFile::Read(void* buffer, std::size_t size) { return detail::ReadSome(impl_->Fd, buffer, size); }
bool InputFile::Seek(std::uint64_t offset) { return detail::SeekTo(impl_->Fd, offset); }

void InputFile::Close() {
    if (impl_->Fd >= 0) close(impl_->Fd);
    // Marks the file as closed, so that a second Close or the destructor does not close a
    // descriptor number that has since been given to another file.
    impl_->Fd = -1;
}

// ---------------------------------------------------------------------------

struct OutputFile::Impl {
    int Fd = -1;
    bool Failed = false;  // a write or a truncation failed since the file was opened
    std::string Path;     // native, as it was opened

    // Shared by Create and OpenExisting, which differ in the creation flags; the mode 0640 matters
    // just when a file is created. Path is kept for Rename and Remove, which need the name the
    // file was opened under.
    bool OpenWith(const std::string& path, int flags) {
        // A file still open is closed here without fsync and without a report; call Close first to
        // learn whether it was written.
        if (Fd >= 0) close(Fd);
        Path = detail::NativePath(path);
        Fd = open(Path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0640);
        // Cleared also when the open fails: a caller learns of that from the result or IsOpen, not
        // from Close.
        Failed = false;
        return Fd >= 0;
    }
};

OutputFile::OutputFile() : impl_(std::make_unique<Impl>()) {}
// The result of Close is lost here, so a writer that must know whether its data arrived calls
// Close itself.
OutputFile::~OutputFile() { Close(); }
// Descriptor, path and failure flag live in Impl and change hands together.
void OutputFile::Swap(OutputFile& other) noexcept { std::swap(impl_, other.impl_); }

bool OutputFile::Create(const std::string& path) { return impl_->OpenWith(path, O_CREAT | O_EXCL); }
bool OutputFile::OpenExisting(const std::string& path) { return impl_->OpenWith(path, 0); }

bool OutputFile::OpenHeld(const HeldFile& held) {
    Close();
    const int heldFd = static_cast<int>(detail::HeldFileHandle(held));
    impl_->Failed = false;
    impl_->Path = detail::NativePath(held.Path());
    // A duplicate, so closing this file leaves the holder's descriptor open. The two share one
    // file position.
    impl_->Fd = heldFd < 0 ? -1 : fcntl(heldFd, F_DUPFD_CLOEXEC, 0);
    // The holder may have moved the shared position; setting it to 0 moves it for the holder too.
    if (impl_->Fd >= 0 && lseek(impl_->Fd, 0, SEEK_SET) != 0) {
        close(impl_->Fd);
        impl_->Fd = -1;
    }
    return impl_->Fd >= 0;
}
bool OutputFile::IsOpen() const { return impl_->Fd >= 0; }

// Writes the whole block or fails. After a failure part of it may be in the file, and Failed makes
// Rename and Close report false until Rewind cuts the file back.
bool OutputFile::Write(const void* data, std::size_t size) {
    if (impl_->Fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(impl_->Fd, p, std::min<std::size_t>(size, 1u << 30));
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure as well; going on with it could loop forever.
        if (n <= 0) {
            impl_->Failed = true;
            return false;
        }
        // write may take less than it was given; the loop carries on with the rest.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long long OutputFile::Read(void* buffer, std::size_t size) { return detail::ReadSome(impl_->Fd, buffer, size); }
bool OutputFile::Seek(std::uint64_t offset) { return detail::SeekTo(impl_->Fd, offset); }

// Asks the system, so reads, writes and seeks are accounted for without a counter. 0 also stands
// for a closed file or a failed query.
std::uint64_t OutputFile::Position() const {
    const off_t at = impl_->Fd < 0 ? -1 : lseek(impl_->Fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

bool OutputFile::Truncate(std::uint64_t size) {
    if (impl_->Fd < 0 || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    // ftruncate does not move the position: after cutting below it, the next write leaves a gap
    // that reads as zeros.
    if (ftruncate(impl_->Fd, static_cast<off_t>(size)) == 0) return true;
    impl_->Failed = true;
    return false;
}

bool OutputFile::Rewind(std::uint64_t size) {
    if (impl_->Fd < 0 || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    if (ftruncate(impl_->Fd, static_cast<off_t>(size)) != 0 || !detail::SeekTo(impl_->Fd, size)) return false;
    // Cleared once both the cut and the seek have worked. After a failed write at 700 bytes,
    // Rewind(500) keeps the first 500 and lets Write, Rename and Close succeed again.
    impl_->Failed = false;
    return true;
}

bool OutputFile::Rename(const std::string& newPath) {
    // A file with a failed write does not get its new name.
    if (impl_->Fd < 0 || impl_->Failed) return false;
    // Flushed before the naming, so that the new name does not appear ahead of the data. EINVAL
    // and EROFS mean that the file cannot be synchronized at all, which is no write error.
    if (fsync(impl_->Fd) != 0 && errno != EINVAL && errno != EROFS) {
        impl_->Failed = true;
        return false;
    }
    const std::string native = detail::NativePath(newPath);
    if (!detail::GiveName(impl_->Fd, impl_->Path, native)) return false;
    // A later Remove or Rename has to look for the file under its new name.
    impl_->Path = native;
    return true;
}

// The file is closed in either case; false for an open file means that its name was not removed,
// for instance because another file stands there now.
bool OutputFile::Remove() {
    if (impl_->Fd < 0) return false;
    // The name must be compared while the descriptor is open, so this comes before close.
    const bool removed = detail::NamesOpenFile(impl_->Fd, impl_->Path) && unlink(impl_->Path.c_str()) == 0;
    close(impl_->Fd);
    impl_->Fd = -1;
    impl_->Failed = false;
    return removed;
}

bool OutputFile::Close() {
    // Repeats the outcome of the first Close: after a failed one Failed stays true, and the next
    // call returns false as well.
    if (impl_->Fd < 0) return !impl_->Failed;
    bool ok = !impl_->Failed;
    if (fsync(impl_->Fd) != 0 && errno != EINVAL && errno != EROFS) ok = false;
    // Linux has released the descriptor even when close reports EINTR, so this is neither a
    // failure nor a reason to close again.
    if (close(impl_->Fd) != 0 && errno != EINTR) ok = false;
    impl_->Fd = -1;
    impl_->Failed = !ok;
    return ok;
}

// ---------------------------------------------------------------------------

bool RemoveFile(const std::string& path) { return unlink(detail::NativePath(path).c_str()) == 0; }

bool MoveFileReplace(const std::string& from, const std::string& to) {
    // rename replaces an existing to in one step, so the name is at no time missing. It fails
    // between two file systems, as nothing is copied.
    return std::rename(detail::NativePath(from).c_str(), detail::NativePath(to).c_str()) == 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    return detail::RenameNoReplace(detail::NativePath(from), detail::NativePath(to));
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // Looks at the name itself: a link that leads nowhere exists. False also when the path cannot
    // be looked up, for example without access to its directory.
    return !path.empty() && fstatat(AT_FDCWD, detail::NativePath(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool GetFileStatus(const std::string& path, const std::string& realPath, FileStatus& status) {
    return GetFileStatus(realPath.empty() ? path : realPath, status);
}

bool GetFileStatus(const std::string& path, FileStatus& status) {
    detail::FileInfo info;
    if (path.empty() || !detail::StatAt(AT_FDCWD, detail::NativePath(path).c_str(), info)) return false;
    // AttributesOf needs the bare name for its test of the leading dot: "/data/.cache/" becomes
    // ".cache" and counts as hidden.
    std::string name = path;
    while (!name.empty() && IsPathSeparator(name.back())) name.pop_back();
    name.erase(0, name.find_last_of("\\/") + 1);  // npos + 1 is 0
    status.Attributes = detail::AttributesOf(info, name);
    status.Size = S_ISDIR(info.Mode) ? 0 : info.Size;
    status.LastWriteTime = detail::WallClockTime(info.LastWrite);
    // A time that cannot be broken down clears this flag but does not make the call fail.
    status.HasLastWriteFields = LocalTime(info.LastWrite, status.LastWriteFields);
    return true;
}

// Resolves the path and its directory and compares the directory with the target's parent. With a
// link /d/a to b, the target /d/b has the parent /d and targetName becomes "b"; a link to sub/b
// has the parent /d/sub and is refused. That path is a link is not checked: a regular file yields
// its own name.
bool LinkTargetInOwnDirectory(const std::string& path, std::string& targetName) {
    targetName.clear();
    std::string native = detail::NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    const std::size_t slash = native.rfind('/');
    // "a" lies in ".", "/a" in "/" and "/d/a" in "/d".
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : native.substr(0, slash);
    auto resolved = [](const std::string& p) {
        // With a null buffer realpath allocates the result, which is freed below. An empty text
        // stands for a path that cannot be resolved, such as a dangling link or a loop.
        char* real = realpath(p.c_str(), nullptr);
        std::string text = real != nullptr ? std::string(real) : std::string();
        std::free(real);
        return text;
    };
    const std::string target = resolved(native);
    const std::string home = resolved(directory);
    if (target.empty() || home.empty()) return false;
    // A resolved path is absolute, so a slash is found.
    const std::size_t cut = target.rfind('/');
    const std::string parent = cut == 0 ? std::string("/") : target.substr(0, cut);
    struct stat st {};
    // The target is fully resolved, so lstat sees the file itself; a link put there in the
    // meantime is refused.
    if (parent != home || lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    targetName = target.substr(cut + 1);
    return !targetName.empty();
}

std::string CurrentDirectory(std::size_t maxLength) {
    std::string buffer(4096, '\0');
    // Doubles the buffer from 4096 bytes while the path does not fit. The last size tried is 2
    // MiB; other errors end the search at once.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the buffer at the null getcwd wrote, so that size() is the length of the path compared
    // with maxLength.
    buffer.resize(buffer.find('\0'));
    return buffer.size() <= maxLength ? buffer : std::string();
}

bool EnterDirectory(const std::string& directory) { return chdir(directory.c_str()) == 0; }

namespace {

// The largest profile file read; a larger one reads as empty.
constexpr std::size_t kMaxProfileFileSize = 16u << 20;

}  // namespace

// Reads the file anew on each call, so a changed file shows in the next lookup.
std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& path, std::size_t bufferSize) {
    std::string text;  // a missing, unreadable or oversized file reads as empty
    // Drops what a failed read left behind: otherwise a key from the first part of the file would
    // be found and a later one not.
    if (!detail::ReadSmallFile(path, kMaxProfileFileSize, text)) text.clear();
    return ReadProfileString(text, section, key, defaultValue, bufferSize);
}

// An empty result means no problem, and a file that does not exist is none: its values are then
// the defaults.
std::string ProfileFileProblem(const std::string& path) {
    // As ReadSmallFile reads it, with the reason of what fails.
    const std::string native = detail::NativePath(path);
    struct stat st {};
    // lstat finds a link even when its target is gone, so ENOENT here means that nothing stands
    // under the name. The dangling link is caught by stat below.
    if (lstat(native.c_str(), &st) != 0) return errno == ENOENT ? std::string() : SystemErrorText();
    if (stat(native.c_str(), &st) != 0) return SystemErrorText();  // a link to nothing
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    const std::string tooLarge = "is larger than " + std::to_string(kMaxProfileFileSize >> 20) + " MiB";
    if (static_cast<std::uint64_t>(st.st_size) > kMaxProfileFileSize) return tooLarge;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return SystemErrorText();
    char buffer[65536];
    std::size_t total = 0;
    std::string problem;
    // Reads to the end because a read error shows in no other way. The bytes are counted as well,
    // since the file may have grown after its size was taken.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = SystemErrorText();
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        if (total > kMaxProfileFileSize) {
            problem = tooLarge;
            break;
        }
    }
    close(fd);
    return problem;
}

}  // namespace platform
