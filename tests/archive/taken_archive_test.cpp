// Another process renames the file the writer works on away, plants its own
// file (or a hard link to another file) under the name, or removes it. The
// writer works only on the file it created: it never writes into what was
// planted, never gives it the archive's name, and a file that is gone fails
// the archive. On Windows the name cannot be taken while the file is written
// (it is held without delete sharing): the attempt itself is refused.
#include "archive/zip_writer.h"
#include "platform/lock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tests/archive/archive_test_support.h"
#include "tests/archive/zip_inspect.h"
#include "tests/support/test_support.h"

namespace {

using archive::ZipWriter;
using archivetest::ShellQuote;
using archivetest::Stored;
using archivetest::VolumeFiles;
using testsupport::ArchiveNames;
using testsupport::CheckArchive;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

enum class Taking {
    Planted,     // renamed away, a file of the neighbour's put under the name
    HardLink,    // renamed away, a hard link to another file put under the name
    Removed,     // removed
    SwappedBack  // renamed away and a file planted, then the own file put back
};

enum class Target {
    Reservation,       // <name>.zip.part, before the writer takes it over
    PartWhileWritten,  // <name>.zip.part, after the first entry
    CurrentVolume      // the volume being written, after the entries
};

class TakenArchive : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "a.log", "first file\r\n");
        WriteFile(dir / "b.bin", Noise(5000, 3));
    }
    fs::path Zip() const { return dir / "out.zip"; }

    // Takes the file at path as a neighbour would; false when the system refuses.
    bool Take(const fs::path& path, Taking taking) {
        std::error_code ec;
        if (taking == Taking::Removed) return fs::remove(path, ec) && !ec;
        fs::rename(path, dir / "stolen", ec);
        if (ec) return false;
        if (taking == Taking::HardLink) {
            fs::create_hard_link(dir / "victim.txt", path);
        } else {
            WriteFile(path, "planted");
        }
        if (taking == Taking::SwappedBack) {
            fs::rename(path, dir / "planted", ec);
            fs::rename(dir / "stolen", path, ec);
        }
        return true;
    }
    // The neighbour's files are as they were.
    void ExpectPlantedFilesUntouched(const fs::path& path, Taking taking) {
        EXPECT_TRUE(ReadFile(dir / "victim.txt") == "victim") << "the hard link's target was written";
        if (taking == Taking::Planted) {
            EXPECT_TRUE(ReadFile(path) == "planted") << "the planted file was written";
        }
        if (taking == Taking::SwappedBack) {
            EXPECT_TRUE(ReadFile(dir / "planted") == "planted") << "the planted file was written";
        }
    }
    // The archive's files, volumeCount of them, are the complete archive of
    // a.log and b.bin: its volumes, if any, then the archive's own name.
    void ExpectCompleteArchive(std::uint32_t volumeCount) {
        ASSERT_TRUE(fs::exists(Zip()));
        EXPECT_TRUE(ReadFile(Zip()) != "planted" && ReadFile(Zip()) != "victim") << "a planted file got the name";
        fs::path readable = Zip();
        if (volumeCount > 1) {
            std::vector<std::string> volumes;
            for (std::uint32_t v = 0; v + 1 < volumeCount; ++v)
                volumes.push_back(report::VolumePath(report::BasePath(Zip().string()), v));
            volumes.push_back(Zip().string());
            const auto a = ziptest::Inspect(volumes);
            ASSERT_TRUE(a.Ok) << a.Error;
            readable = archivetest::JoinVolumes(dir, volumes);
        }
        const auto check = CheckArchive(readable);
        ASSERT_TRUE(check.Ok) << check.Log;
        EXPECT_EQ(ArchiveNames(readable), (Names{Stored(dir / "a.log"), Stored(dir / "b.bin")}));
        EXPECT_EQ(testsupport::ArchiveEntry(readable, Stored(dir / "b.bin")), Noise(5000, 3));
    }

    TempDir dir;
};

TEST_F(TakenArchive, TheWriterKeepsToItsOwnFile) {
    const struct {
        const char* label;
        Target target;
        Taking taking;
        std::uint64_t volumeSize;  // 0: plain
    } cases[] = {
        {"reservation planted", Target::Reservation, Taking::Planted, 0},
        {"reservation hard link", Target::Reservation, Taking::HardLink, 0},
        {"reservation swapped back", Target::Reservation, Taking::SwappedBack, 0},
        {"reservation removed", Target::Reservation, Taking::Removed, 0},
        {"part planted while written", Target::PartWhileWritten, Taking::Planted, 0},
        {"part hard link while written", Target::PartWhileWritten, Taking::HardLink, 0},
        {"part removed while written", Target::PartWhileWritten, Taking::Removed, 0},
        {"only volume planted", Target::CurrentVolume, Taking::Planted, 1440000},
        {"only volume hard link", Target::CurrentVolume, Taking::HardLink, 1440000},
        {"only volume removed", Target::CurrentVolume, Taking::Removed, 1440000},
        {"last of several volumes planted", Target::CurrentVolume, Taking::Planted, 3000},
        {"last of several volumes hard link", Target::CurrentVolume, Taking::HardLink, 3000},
        {"last of several volumes removed", Target::CurrentVolume, Taking::Removed, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("out.", 0) == 0 || name == "stolen" || name == "planted" || name == "split" ||
                name == "joined.zip")
                left.push_back(entry.path());
        }
        for (const fs::path& path : left) fs::remove_all(path);
        WriteFile(dir / "victim.txt", "victim");
        const bool spanned = c.volumeSize > 0;
        const fs::path part = Zip().string() + report::kPartSuffix;
        platform::HeldFile reservation;
        ASSERT_TRUE(reservation.Create(part.string()));
        bool taken = false;
        fs::path takenPath = part;
        if (c.target == Target::Reservation) taken = Take(part, c.taking);

        ZipWriter zip;
        zip.Open(Zip().string(), spanned, c.volumeSize, &reservation);
        ASSERT_TRUE(zip.AddFile((dir / "a.log").string(), 9, 0));
        if (c.target == Target::PartWhileWritten) taken = Take(part, c.taking);
        ASSERT_TRUE(zip.AddFile((dir / "b.bin").string(), 9, 0));
        if (c.target == Target::CurrentVolume) {
            if (c.volumeSize == 3000) {
                ASSERT_GT(zip.VolumeCount(), 1u);
            }
            takenPath = report::VolumePath(report::BasePath(Zip().string()), zip.VolumeCount() - 1);
            taken = Take(takenPath, c.taking);
        }
#ifdef _WIN32
        // Held without delete sharing: nobody can rename or remove it.
        EXPECT_FALSE(taken);
#else
        ASSERT_TRUE(taken);
#endif
        const bool gone = taken && c.taking == Taking::Removed;
        if (gone) {
            // The file is gone: there is no archive to name.
            EXPECT_THROW(zip.Close(), archive::FileException);
            EXPECT_FALSE(fs::exists(Zip()));
        } else {
            EXPECT_NO_THROW(zip.Close());
            ExpectCompleteArchive(zip.VolumeCount());
        }
        if (taken) ExpectPlantedFilesUntouched(takenPath, c.taking);
    }
}

}  // namespace
