// The comparison of two listings, system and machine values, and the ZIP
// reader, on texts and archives made here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <sstream>

#include "archive/zip_writer.h"
#include "compare/code_page.h"
#include "compare/comparison.h"
#include "compare/listing.h"
#include "compare/report_input.h"
#include "compare/run_compare.h"
#include "compare/system_values.h"
#include "compare/zip_reader.h"
#include "tests/support/test_support.h"

namespace {

using namespace testsupport;
using namespace compare;

// One line as the listing writes it: name (30) ' ' CRC or "-" (8) ' '
// "MM/DD/YY HH:MM " size (at least 9) ' ' path.
std::string Line(const std::string& path, const std::string& crc, const std::string& time, const std::string& size) {
    // Without a separator find_last_of() gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    // resize() pads a short name and cuts a long one to 30 characters. The complete name is then
    // found only in the path at the end of the line.
    name.resize(30, ' ');
    std::string c = crc;
    c.resize(8, ' ');
    std::string s = size;
    // Pads but never cuts: a size of ten or more digits makes the column wider and pushes the path
    // to the right.
    if (s.size() < 9) s.resize(9, ' ');
    // For a file without a time, the column is dropped together with its blank, so the size
    // follows the CRC directly.
    return name + " " + c + " " + (time.empty() ? "" : time + " ") + s + " " + path + "\r\n";
}

// Parses a text without a file behind it; ParseListing() reads l.Text and fills in the rest of the
// same object.
Listing Parsed(const std::string& text) {
    Listing l;
    l.Text = text;
    ParseListing(l);
    return l;
}

// Takes NEW before OLD, the order of the command line and of RunCompare(). Swapping them would
// turn added into removed.
Comparison CompareTexts(const std::string& newText, const std::string& oldText, int codePage = kDefaultCodePage) {
    Listing n = Parsed(newText), o = Parsed(oldText);
    Comparison r;
    CompareFiles(n, o, codePage, r);
    return r;
}

// "C path" for each difference, in output order; a moved file as "M new<old".
std::vector<std::string> Kinds(const Comparison& r) {
    // Indexed by the numeric value of d.Kind, so the letters must stay in the order of that
    // enumeration: changed, possibly changed, added, removed, moved.
    static const char* const letters[] = {"C", "P", "A", "R", "M"};
    std::vector<std::string> out;
    for (const auto& d : r.Files)
        out.push_back(std::string(letters[int(d.Kind)]) + " " + d.Path + (d.OldPath.empty() ? "" : "<" + d.OldPath));
    return out;
}

TEST(ListingParse, ReadsEveryColumnAsTheListingWritesIt) {
    const Listing l =
        Parsed(Line("C:\\Machine\\Bin\\setup.exe", "1A2B3C4D", "05/14/04 13:07", "52736") +
               Line("Machine/Logs/trace.log", "-", "12/31/99 23:59", "12") + Line("Machine/undated.dat", "-", "", "7") +
               Line("Machine/huge.bin", "00000000", "01/02/26 03:04", "12345678901") +
               Line("Machine/a name with  blanks and a very long tail.txt", "-", "01/02/26 03:04", "1"));
    // ASSERT, since the lines below index the files. On failure the first parse problem is
    // printed, which tells which line was refused.
    ASSERT_EQ(l.Files.size(), 5u) << (l.Problems.empty() ? "" : l.Problems.front());
    EXPECT_EQ(l.BadLines, 0u);
    EXPECT_EQ(l.Files[0].Path, "C:\\Machine\\Bin\\setup.exe");
    EXPECT_TRUE(l.Files[0].HasCrc);
    EXPECT_EQ(l.Files[0].Crc, 0x1A2B3C4Du);
    EXPECT_EQ(l.Files[0].Size, 52736u);
    // The listing puts the month first and the output the day: 05/14/04 becomes 14.05.2004. The
    // year has two digits, and the next check shows that 99 is read as 1999, not 2099.
    EXPECT_EQ(TimeText(l.Files[0].Time), "14.05.2004 13:07");
    EXPECT_EQ(TimeText(l.Files[1].Time), "31.12.1999 23:59");
    EXPECT_FALSE(l.Files[1].HasCrc);
    EXPECT_EQ(l.Files[2].Time, 0u);  // no time: accepted
    EXPECT_EQ(l.Files[2].Size, 7u);
    EXPECT_EQ(l.Files[3].Size, 12345678901u);  // ten and more digits, written in full
    EXPECT_EQ(l.Files[3].Path, "Machine/huge.bin");
    // The name is longer than its 30 columns and has two blanks in a row, so the path must be
    // taken unaltered from the last column and not rebuilt from words.
    EXPECT_EQ(l.Files[4].Path, "Machine/a name with  blanks and a very long tail.txt");
    EXPECT_EQ(l.Files[4].Line, 5u);
}

TEST(ListingParse, ALineThatDoesNotParseIsNamedAndTheRestIsRead) {
    const std::string good = Line("Bin/a.exe", "1A2B3C4D", "01/01/26 07:00", "10");
    // The byte 01 is a placeholder, because a NUL inside the literal would end the string early.
    std::string nul = Line("Bin/n\x01.txt", "-", "01/01/26 07:00", "3");
    nul[nul.find('\x01')] = '\0';  // a NUL in a name: no crash, one record
    // Six lines go in: 1, 4 and 6 are valid, 2 is no record, 3 has a CRC that is not hexadecimal
    // and 5 is one long word.
    const Listing l = Parsed(good + "garbage\r\n" + Line("Bin/b.exe", "XYZ", "01/01/26 07:00", "1") + nul +
                             std::string(200, 'x') + "\r\n" + good);
    ASSERT_EQ(l.Files.size(), 3u);
    EXPECT_EQ(l.BadLines, 3u);
    ASSERT_EQ(l.Problems.size(), 3u);
    EXPECT_EQ(l.Problems[0].rfind("line 2: ", 0), 0u) << l.Problems[0];
    EXPECT_EQ(l.Problems[1].rfind("line 3: ", 0), 0u) << l.Problems[1];
    EXPECT_EQ(l.Problems[2].rfind("line 5: ", 0), 0u) << l.Problems[2];
    // Refused lines are counted too, so the number is the one an editor shows for the file.
    EXPECT_EQ(l.Files[2].Line, 6u);
    // find() replaced only the first placeholder, the one in the name column. The path still holds
    // the byte 01, which Printable() shows as a question mark.
    EXPECT_EQ(Printable(l.Files[1].Path), "Bin/n?.txt");
}

TEST(ListingParse, TheBuildIsToldByTheSeparatorBeforeTheName) {
    // The configured folder keeps the slashes of Report.ini, so a Windows path may mix both kinds.
    // Only the last separator, the one the program put before the name, decides: a backslash here,
    // although a slash comes earlier.
    EXPECT_EQ(Parsed(Line("Machine/Bin\\a.exe", "-", "01/01/26 07:00", "1")).Style, PathStyle::Windows);
    EXPECT_EQ(Parsed(Line("C:\\Data\\\\a.exe", "-", "01/01/26 07:00", "1")).Style, PathStyle::Windows);
    // The reverse case: a backslash within a folder name does not make it a Windows listing, as a
    // slash stands before the file name.
    EXPECT_EQ(Parsed(Line("/srv/site/Machine\\Bin/a.exe", "-", "01/01/26 07:00", "1")).Style, PathStyle::Linux);
    // Without a line there is nothing to judge by, so the style stays unknown instead of falling
    // back to one of the builds.
    EXPECT_EQ(Parsed("").Style, PathStyle::Unknown);
}

// The kinds, one case each: two listings and what the comparison finds.
TEST(CompareFilesTable, EveryKindAndItsRule) {
    // Two times that differ in date and minute. Rows that use both test whether the time matters;
    // the others use t1 on both sides to leave it out of the case.
    const std::string t1 = "01/01/26 07:00", t2 = "02/03/26 09:12";
    // With a CRC on both sides, CRC and size decide and the time is ignored. Without one, size and
    // time decide, and a difference is only a possible change. A move needs a CRC and a single
    // match: two removed files with the same CRC and size leave it open which one moved, so they
    // stay removed and the new file added.
    struct Case {
        const char* Name;
        std::string New, Old;
        // Written as Kinds() prints them and in output order: the kinds one after another, sorted
        // by path within each.
        std::vector<std::string> Expected;
        // The sum of 1 for changed or possibly changed, 2 for added or moved and 4 for removed. An
        // added and a removed file give 6, a changed and an added one 3.
        int Bits;
    } cases[] = {
        {"same", Line("Bin/a.exe", "1A2B3C4D", t1, "10"), Line("Bin/a.exe", "1A2B3C4D", t1, "10"), {}, 0},
        {"a time alone is no change of a file with a CRC",
         Line("Bin/a.exe", "1A2B3C4D", t2, "10"),
         Line("Bin/a.exe", "1A2B3C4D", t1, "10"),
         {},
         0},
        {"CRC differs",
         Line("Bin/a.exe", "5E6F7A8B", t1, "10"),
         Line("Bin/a.exe", "1A2B3C4D", t1, "10"),
         {"C Bin/a.exe"},
         1},
        {"size differs, CRC alike",
         Line("Bin/a.exe", "1A2B3C4D", t1, "11"),
         Line("Bin/a.exe", "1A2B3C4D", t1, "10"),
         {"C Bin/a.exe"},
         1},
        {"no CRC, size differs",
         Line("Cfg/a.ini", "-", t1, "11"),
         Line("Cfg/a.ini", "-", t1, "10"),
         {"P Cfg/a.ini"},
         1},
        {"no CRC, time differs",
         Line("Cfg/a.ini", "-", t2, "10"),
         Line("Cfg/a.ini", "-", t1, "10"),
         {"P Cfg/a.ini"},
         1},
        {"no CRC, the time missing on one side",
         Line("Cfg/a.ini", "-", "", "10"),
         Line("Cfg/a.ini", "-", t1, "10"),
         {"P Cfg/a.ini"},
         1},
        {"no CRC, both undated", Line("Cfg/a.ini", "-", "", "10"), Line("Cfg/a.ini", "-", "", "10"), {}, 0},
        {"added", Line("Logs/new.log", "-", t1, "4"), "", {"A Logs/new.log"}, 2},
        {"removed", "", Line("Bin/old.dll", "1A2B3C4D", t1, "4"), {"R Bin/old.dll"}, 4},
        {"moved: one removed and one added share CRC and size",
         Line("Bin/New/a.exe", "1A2B3C4D", t1, "10"),
         Line("Bin/a.exe", "1A2B3C4D", t1, "10"),
         {"M Bin/New/a.exe<Bin/a.exe"},
         2},
        {"not moved: the same size but another CRC",
         Line("Bin/New/a.exe", "1A2B3C4D", t1, "10"),
         Line("Bin/a.exe", "1A2B3C4E", t1, "10"),
         {"A Bin/New/a.exe", "R Bin/a.exe"},
         6},
        {"not moved: files without a CRC",
         Line("Cfg/New/a.ini", "-", t1, "10"),
         Line("Cfg/a.ini", "-", t1, "10"),
         {"A Cfg/New/a.ini", "R Cfg/a.ini"},
         6},
        {"not moved: two removed files share CRC and size",
         Line("Bin/New/a.exe", "1A2B3C4D", t1, "10"),
         Line("Bin/a.exe", "1A2B3C4D", t1, "10") + Line("Bin/b.exe", "1A2B3C4D", t1, "10"),
         {"A Bin/New/a.exe", "R Bin/a.exe", "R Bin/b.exe"},
         6},
        {"Windows against Linux: one separator, the case ignored",
         Line("Machine/Bin\\Plugins\\VISION.DLL", "1A2B3C4D", t1, "10"),
         Line("Machine/Bin/Plugins/Vision.dll", "1A2B3C4D", t2, "10"),
         {},
         0},
        {"two Linux listings: the case counts",
         Line("Bin/README", "-", t1, "10"),
         Line("Bin/readme", "-", t1, "10"),
         {"A Bin/README", "R Bin/readme"},
         6},
        {"a directory listed twice: its lines pair up in order",
         Line("Bin/a.exe", "1A2B3C4D", t1, "10") + Line("Bin/a.exe", "1A2B3C4D", t1, "10"),
         Line("Bin/a.exe", "1A2B3C4D", t1, "10"),
         {"A Bin/a.exe"},
         2},
        {"sorted by path within each kind",
         Line("b/y.exe", "00000002", t1, "1") + Line("a/x.exe", "00000002", t1, "1") + Line("c.txt", "-", t1, "1"),
         Line("b/y.exe", "00000001", t1, "1") + Line("a/x.exe", "00000001", t1, "1"),
         {"C a/x.exe", "C b/y.exe", "A c.txt"},
         3},
    };
    for (const Case& c : cases) {
        const Comparison r = CompareTexts(c.New, c.Old);
        // The whole list is compared, so an unexpected extra difference fails the row just as a
        // missing one does.
        EXPECT_EQ(Kinds(r), c.Expected) << c.Name;
        EXPECT_EQ(r.ExitBits(), c.Bits) << c.Name;
    }
}

TEST(CompareFilesTable, AWindowsListingIsReadInItsCodePage) {
    // "Ä" (C4) and "ä" (E4) in code page 1252; "Д" and "д" in 1251.
    const std::string windows = Line("Bin\\\xC4nderung.exe", "1A2B3C4D", "01/01/26 07:00", "10");
    // The lower-case letter in UTF-8, two bytes against the single byte C4 of the Windows listing.
    // The names meet only when that byte is decoded first and the case is ignored after that.
    const std::string linuxLower = Line("Bin/\xC3\xA4nderung.exe", "1A2B3C4D", "01/01/26 07:00", "10");
    // Tried in both orders, because the decoding belongs to the Windows side, whether that is NEW
    // or OLD.
    EXPECT_TRUE(Kinds(CompareTexts(windows, linuxLower)).empty());
    EXPECT_TRUE(Kinds(CompareTexts(linuxLower, windows)).empty());
    // Read as 1251, the same byte is the Cyrillic "Д": another name.
    EXPECT_EQ(Kinds(CompareTexts(windows, linuxLower, 1251)),
              (std::vector<std::string>{"M Bin\\\xD0\x94nderung.exe<Bin/\xC3\xA4nderung.exe"}));
    // In code page 1251 the byte C4 is the capital of the Cyrillic letter D0 B4, so here ignoring
    // the case has to work beyond the Latin letters.
    EXPECT_TRUE(Kinds(CompareTexts(windows, Line("Bin/\xD0\xB4nderung.exe", "1A2B3C4D", "01/01/26 07:00", "10"), 1251))
                    .empty());
    // A byte without a character in the code page becomes a question mark and does not stop the
    // decoding.
    EXPECT_EQ(DecodeToUtf8("\x80\x81", 1252), "\xE2\x82\xAC?");  // euro; 81 is undefined
    EXPECT_TRUE(KnownCodePage(1252) && KnownCodePage(850) && KnownCodePage(65001));
    // Code page 932 uses one or two bytes for a character. It is refused here, and the command
    // line refuses it with status 64.
    EXPECT_FALSE(KnownCodePage(932));
}

TEST(SystemValues, ThoseThatChangeOnTheirOwnAreLeftOut) {
    // Builds a complete SysInfo text in which only the five arguments vary, so a difference found
    // can come only from them.
    auto sys = [](const std::string& speed, const std::string& avail, const std::string& total, const std::string& free,
                  const std::string& fpu) {
        // A section title stands between two lines of dashes. The features come two to a line, and
        // "3dNow!Ex:0" has no blank after its colon, so splitting at blanks alone would not
        // separate label and value.
        return "---------------------\r\nPROCESSOR INFORMATION\r\n---------------------\r\n"
               "CPU String:     Intel(R) Xeon(R)\r\nCPU Speed:      " +
               speed +
               "\r\nNumber of CPUs: 4\r\n\r\n------------------\r\nPROCESSOR FEATURES\r\n------------------\r\n"
               "FPU:     " +
               fpu +
               "              CMOV:    1\r\n3dNow!:  0              3dNow!Ex:0\r\n\r\n"
               "------------------\r\nMEMORY INFORMATION\r\n------------------\r\nTotal:         8 GB\r\n"
               "Available:     " +
               avail +
               "\r\n\r\n----------------------\r\nHARD DRIVE INFORMATION\r\n----------------------\r\n"
               "Name: C:\\ Type: Fixed Total: " +
               total + " Free: " + free + "\r\n";
    };
    // The clock may differ by 2 %: 2440 against 2400 MHz is about 1.7 % and is left out, 2500
    // against 2400 is about 4.2 % and is reported. Available memory and free disk space are
    // ignored, but the total size of a drive counts.
    struct Case {
        const char* Name;
        std::string New, Old;
        std::vector<std::string> Labels;
    } cases[] = {
        {"free memory and disk space, the clock within 2 %",
         sys("2440 MHz", "1 GB", "100 GB", "5 GB", "1"),
         sys("2400 MHz", "3 GB", "100 GB", "9 GB", "1"),
         {}},
        {"the clock beyond 2 %",
         sys("2500 MHz", "1 GB", "100 GB", "5 GB", "1"),
         sys("2400 MHz", "1 GB", "100 GB", "5 GB", "1"),
         {"PROCESSOR INFORMATION/CPU Speed:"}},
        {"a drive's size and a feature",
         sys("2400 MHz", "1 GB", "200 GB", "5 GB", "0"),
         sys("2400 MHz", "1 GB", "100 GB", "5 GB", "1"),
         {"PROCESSOR FEATURES/FPU:", "HARD DRIVE INFORMATION/Name: C:\\"}},
    };
    for (const Case& c : cases) {
        // A new result for each row, so the differences of one row cannot show up in the next.
        Comparison r;
        CompareSystem(ParseSysInfo(c.New), ParseSysInfo(c.Old), r);
        std::vector<std::string> labels;
        // The section is put before the label, so the check also covers where a value was found.
        for (const auto& d : r.System) labels.push_back(d.Section + "/" + d.Label);
        EXPECT_EQ(labels, c.Labels) << c.Name;
        // Differences in the system share the bit 8 with machine values, however many there are.
        EXPECT_EQ(r.ExitBits(), c.Labels.empty() ? 0 : 8) << c.Name;
    }
    // A clock speed of "0" must still parse as a value and keep its place, as the indexes below
    // rely on it.
    const auto values = ParseSysInfo(sys("0", "1 GB", "100 GB", "5 GB", "1"));
    ASSERT_GE(values.size(), 7u);
    // Three processor values come first, so the features start at index 3: FPU, CMOV, 3dNow! and
    // 3dNow!Ex at 6.
    EXPECT_EQ(values[3].Label, "FPU:");
    EXPECT_EQ(values[6].Label, "3dNow!Ex:");
    EXPECT_EQ(values[6].Value, "0");
}

TEST(MachineValues, CountersShowTheirDifferenceButDoNotCount) {
    // The values stand between two lines of 80 dashes. The description after them repeats "Serial
    // Number:" with 999, which must not be taken for the machine's own; the serial checks below
    // would then fail.
    auto info = [](const std::string& serial, const std::string& print, const std::string& option) {
        return "--------------------\r\nKOVA Incident Report\r\n--------------------\r\n\r\n" + std::string(80, '-') +
               "\r\nSerial Number: " + serial + "\r\nPrint Counter: " + print +
               "\r\nMeter Counter: 5\r\nWorking Hours: 7\r\nOption Word 1: " + option + "\r\nOption Word 2: 0\r\n" +
               std::string(80, '-') + "\r\nDescription:\r\n\r\nSerial Number: 999 (typed by the operator)\r\n";
    };
    Comparison counters;
    CompareMachineValues(ParseMachineValues(info("123", "1200", "5")), ParseMachineValues(info("123", "1000", "5")),
                         counters);
    // The counter is kept as an entry so that it can be shown, yet ExitBits() stays 0. Entries in
    // Machine are therefore no measure of the differences; MachineCounted is.
    ASSERT_EQ(counters.Machine.size(), 1u);
    EXPECT_TRUE(counters.Machine[0].Counter);
    // NEW minus OLD: 1200 - 1000 = 200.
    EXPECT_EQ(counters.Machine[0].Delta, 200);
    EXPECT_EQ(counters.ExitBits(), 0);
    // The serial numbers are set only when they tell two machines apart; here both are 123.
    EXPECT_FALSE(counters.SerialNew);

    Comparison machines;
    CompareMachineValues(ParseMachineValues(info("456", "1000", "6")), ParseMachineValues(info("123", "1000", "5")),
                         machines);
    EXPECT_EQ(machines.ExitBits(), 8);
    // The serial number and Option Word 1 differ; the print counter is 1000 on both sides.
    EXPECT_EQ(machines.MachineCounted, 2u);
    ASSERT_TRUE(machines.SerialNew);
    EXPECT_EQ(*machines.SerialNew, "456");
    EXPECT_EQ(*machines.SerialOld, "123");

    // A serial number the report could not read says nothing of the machine.
    Comparison unread;
    CompareMachineValues(ParseMachineValues(info("Unknown", "1000", "5")), ParseMachineValues(info("123", "1000", "5")),
                         unread);
    // "Unknown" against 123 still counts as a difference of values, but the serials stay unset, so
    // it is not taken as proof of two machines.
    EXPECT_EQ(unread.ExitBits(), 8);
    EXPECT_FALSE(unread.SerialNew);
}

// A ZIP archive of stored or deflated entries, written here byte by byte.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries, bool compress = true) {
    // Local headers and data go to out while the central directory is gathered in central, since
    // it has to follow the last entry.
    std::string out, central;
    // ZIP numbers are little-endian, so the low byte goes first. u32 builds on this: 0x04034b50
    // comes out as the bytes 50 4B 03 04, which begin with "PK".
    auto u16 = [](std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
    auto u32 = [&](std::string& s, unsigned long v) { u16(s, v & 0xFFFF), u16(s, (v >> 16) & 0xFFFF); };
    for (const auto& [name, content] : entries) {
        std::string data = content;
        if (compress) {
            z_stream z{};
            // The negative window size asks for raw deflate data without zlib's header and
            // checksum, which is the form a ZIP entry holds.
            deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // deflateBound() gives room for the worst case, so the single deflate() call with
            // Z_FINISH can complete. The buffer is cut to total_out afterwards; without that the
            // entry would end in unused bytes.
            data.resize(deflateBound(&z, content.size()) + 16);
            z.next_in = (Bytef*)content.data(), z.avail_in = (uInt)content.size();
            z.next_out = (Bytef*)data.data(), z.avail_out = (uInt)data.size();
            deflate(&z, Z_FINISH);
            data.resize(z.total_out);
            deflateEnd(&z);
        }
        // The CRC covers the content before compression, whichever method is used.
        const unsigned long crc = crc32(0, (const Bytef*)content.data(), (uInt)content.size());
        // Taken before the local header is written, because the directory record must point to the
        // start of that header.
        const std::size_t offset = out.size();
        // The local header has 30 bytes, followed by the name and the data. The method is 8 for
        // deflate or 0 for stored, and time and date are written together as one zero of four
        // bytes.
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0), u16(out, compress ? 8 : 0), u32(out, 0), u32(out, crc);
        u32(out, data.size()), u32(out, content.size()), u16(out, name.size()), u16(out, 0);
        out += name + data;
        // A directory record has 46 bytes and the name. It repeats method, CRC and sizes, which
        // must agree with the local header.
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0), u16(central, compress ? 8 : 0);
        u32(central, 0), u32(central, crc), u32(central, data.size()), u32(central, content.size());
        u16(central, name.size()), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, offset);
        central += name;
    }
    // Must be read before central is appended, or the end record would point behind the directory.
    const std::size_t cdOffset = out.size();
    out += central;
    // The end record has 22 bytes: the disk numbers are 0, the number of entries stands twice,
    // then come size and offset of the directory and an empty comment.
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, entries.size()), u16(out, entries.size());
    u32(out, central.size()), u32(out, cdOffset), u16(out, 0);
    return out;
}

TEST(ZipReaderTest, ReadsStoredAndDeflatedEntries) {
    TempDir dir;
    const std::string listing = Line("Bin/a.exe", "1A2B3C4D", "01/01/26 07:00", "10");
    // Both methods must give back the same text; the stored pass does so without inflating.
    for (bool compress : {true, false}) {
        WriteFile(dir / "r.zip", MakeZip({{"IncidentInfo.txt", "x"}, {"DirInfo.txt", listing}}, compress));
        ReportInput in;
        std::string error;
        ASSERT_TRUE(ReadReportInput((dir / "r.zip").string(), in, error)) << error;
        EXPECT_TRUE(in.IsReport);
        // The archive has no SysInfo.txt, so its flag must stay false while the report is still
        // accepted.
        EXPECT_TRUE(in.HasDirInfo && in.HasIncidentInfo && !in.HasSysInfo);
        EXPECT_EQ(in.DirInfo, listing);
    }
}

// Archives of the program's own writer: split into volumes that entries run
// across, and with ZIP64 sizes and offsets.
TEST(ZipReaderTest, ReadsSplitSetsAndZip64AsTheWriterWritesThem) {
    TempDir dir;
    // AddFile() gets bare names, so the current folder must be the one that holds the two texts.
    ScopedCwd cwd(dir.Path());
    std::string listing;
    std::uint32_t x = 7;
    for (int i = 0; i < 400; ++i) {
        // Pseudo-random names, CRCs and sizes keep the listing from shrinking to almost nothing.
        // It has to stay larger than a few volumes of 1500 bytes, or no entry would run across
        // them.
        x = x * 1103515245 + 12345;
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(x));
        listing += Line("Machine/Bin/file" + std::to_string(x % 100000) + ".dll", crc, "01/01/26 07:00",
                        std::to_string(x % 99999));
    }
    WriteFile(dir / "DirInfo.txt", listing);
    WriteFile(dir / "SysInfo.txt", "---\r\n");
    struct Case {
        const char* Name;
        bool Spanned;
        std::uint64_t VolumeSize;
        bool Zip64;
        // A lower limit, since the exact number depends on how well the listing compresses.
        std::uint32_t Volumes;  // at least
    } cases[] = {
        {"split", true, 1500, false, 3},
        {"split with ZIP64", true, 1500, true, 3},
        {"plain with ZIP64", false, 0, true, 1},
    };
    for (const Case& c : cases) {
        // Clears what the row before has left; otherwise old volumes could lie beside the new
        // archive and hide that one is missing.
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        {
            // The writer has its own block, so it is closed and destroyed before the archive is
            // read.
            archive::ZipWriter writer;
            // Lowers the limits above which the writer uses ZIP64 fields. An archive of a few
            // kilobytes then has them, where the real limits would need gigabytes.
            if (c.Zip64) writer.SetZip64LimitsForTesting(1000, 1000);
            writer.Open((dir / "out" / "r.zip").string(), c.Spanned, c.VolumeSize);
            ASSERT_TRUE(writer.AddFile("DirInfo.txt", 9, 0)) << c.Name;
            ASSERT_TRUE(writer.AddFile("SysInfo.txt", 9, 0)) << c.Name;
            writer.Close();
        }
        ReportInput in;
        std::string error;
        ASSERT_TRUE(ReadReportInput((dir / "out" / "r.zip").string(), in, error)) << c.Name << ": " << error;
        EXPECT_GE(in.Volumes, c.Volumes) << c.Name;
        EXPECT_EQ(in.DirInfo, listing) << c.Name;
        EXPECT_EQ(in.SysInfo, "---\r\n") << c.Name;
        if (c.Spanned) {
            // Volumes are numbered from .000, so r.001 is the second one, which the message calls
            // volume 2. The total is not checked, as it varies with the compression.
            fs::remove(dir / "out" / "r.001");
            EXPECT_FALSE(ReadReportInput((dir / "out" / "r.zip").string(), in, error)) << c.Name;
            EXPECT_NE(error.find("the volume r.001 of this split archive (volume 2 of "), std::string::npos)
                << c.Name << ": " << error;
        }
    }
}

// What cannot be read is refused with a reason that says why.
TEST(ZipReaderTest, DamagedArchivesAreRefusedWithTheReason) {
    TempDir dir;
    const std::string good = MakeZip({{"DirInfo.txt", std::string(5000, 'a') + "\r\n"}});
    // Stored, not deflated, so that altered data can still be read and only the CRC gives it away.
    std::string flipped = MakeZip({{"DirInfo.txt", std::string(5000, 'a') + "\r\n"}}, false);
    // The local header takes 30 bytes and the name 11, so the data begin at 41 and byte 50 is one
    // of the letters.
    flipped[50] = 'b';  // in the stored data: the CRC no longer fits
    // Half of the archive lacks the end record. "PK" is shorter than that record alone. The cut
    // row keeps the first 40 bytes and the last 79, the end record of 22 and the directory of 46 +
    // 11 = 57, so the directory reads well but the entry behind it is gone. The last row is a
    // valid archive without the files of a report.
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Why;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "no end of central directory record"},
        {"too short", "PK", "too short"},
        {"CRC mismatch", flipped, "CRC-32 mismatch"},
        {"cut data", good.substr(0, 40) + good.substr(good.size() - 22 - 57), "damaged"},
        {"no report files", MakeZip({{"other.txt", "x"}}), "no incident report"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "bad.zip", c.Bytes);
        ReportInput in;
        std::string error;
        // The archive must be refused, and the check below looks for the reason, so a row cannot
        // pass through some other error.
        EXPECT_FALSE(ReadReportInput((dir / "bad.zip").string(), in, error)) << c.Name;
        EXPECT_NE(error.find(c.Why), std::string::npos) << c.Name << ": " << error;
    }
}

TEST(RunCompareTest, TheOutputNamesEveryKindAndTheStatusHasItsBits) {
    TempDir dir;
    const std::string t1 = "01/01/26 07:00", t2 = "02/03/26 09:12";
    // OLD holds four files: one to change, one to remove, one to move, and one without a CRC whose
    // time will be missing.
    WriteFile(dir / "old.txt", Line("Machine/Bin/ctrl.exe", "1A2B3C4D", t1, "81920") +
                                   Line("Machine/Bin/gone.dll", "00000001", t1, "1") +
                                   Line("Machine/Bin/tool.exe", "00000002", t1, "2") +
                                   Line("Machine/Config/line.cfg", "-", t1, "5"));
    // The name with the byte 7F must come out with a question mark, so that no control character
    // reaches the terminal. Its size of ten digits is also wider than the column.
    WriteFile(dir / "new.txt", Line("Machine/Bin/ctrl.exe", "5E6F7A8B", t2, "82432") +
                                   Line("Machine/Tools/tool.exe", "00000002", t1, "2") +
                                   Line("Machine/Config/line.cfg", "-", "", "5") +
                                   Line("Machine/Logs/new\x7F.log", "-", t2, "1234567890"));
    std::ostringstream out, err;
    // Empty braces stand for the default options: text output and the default code page.
    const int status = RunCompare((dir / "new.txt").string(), (dir / "old.txt").string(), {}, out, err);
    EXPECT_EQ(status, 1 | 2 | 4);
    const auto lines = SplitLines(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "Summary: files 1 changed, 1 possibly changed, 1 added, 1 removed, 1 moved; system 0 differences; "
              "machine values 0 differences");
    // Sizes are grouped by thousands and times have the day first: 02/03/26 in the listing is
    // 03.02.2026 here. A moved file shows its new path first, then the old one.
    const std::vector<std::string> wanted = {
        "C Machine/Bin/ctrl.exe  crc 1A2B3C4D -> 5E6F7A8B, size 81,920 -> 82,432, time 01.01.2026 07:00 -> "
        "03.02.2026 09:12",
        "P Machine/Config/line.cfg  time 01.01.2026 07:00 -> (no time)",
        "A Machine/Logs/new?.log  size 1,234,567,890, time 03.02.2026 09:12",
        "R Machine/Bin/gone.dll  crc 00000001, size 1, time 01.01.2026 07:00",
        "M Machine/Tools/tool.exe  from Machine/Bin/tool.exe, crc 00000002, size 2, time 01.01.2026 07:00",
    };
    // Looks for each line anywhere in the output, so this test does not fix the order of the
    // lines.
    for (const auto& w : wanted)
        EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << w << "\n" << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST(RunCompareTest, ALineThatCannotBeReadIsNamedAndTheComparisonGoesOn) {
    TempDir dir;
    const std::string a = Line("Bin/a.exe", "1A2B3C4D", "01/01/26 07:00", "10");
    // The second line is cut short of its columns and cannot be parsed, while the first one is
    // enough to make the file a listing.
    WriteFile(dir / "old.txt", a + "Bin/b.exe  garbled\r\n");
    WriteFile(dir / "new.txt", a + Line("Bin/c.exe", "00000001", "01/01/26 07:00", "1"));
    std::ostringstream out, err;
    CompareOptions json;
    json.Json = true;
    // Only the added c.exe counts. The unreadable line of OLD adds no bit to the status and is not
    // reported as a removed file.
    EXPECT_EQ(RunCompare((dir / "new.txt").string(), (dir / "old.txt").string(), json, out, err), 2);
    // The message tells the side, the file as it was passed and the line, so an operator can look
    // it up.
    EXPECT_NE(err.str().find("casewright: OLD " + (dir / "old.txt").string() + ": DirInfo.txt line 2: "),
              std::string::npos)
        << err.str();
    // JSON output repeats the problem, so a program that reads only standard output learns of it
    // too.
    EXPECT_NE(out.str().find("\"problems\": [\"OLD "), std::string::npos) << out.str();
}

TEST(RunCompareTest, AnInputThatIsNoListingIsNamedWithStatus16) {
    TempDir dir;
    WriteFile(dir / "listing.txt", Line("Bin/a.exe", "1A2B3C4D", "01/01/26 07:00", "10"));
    // Not one line parses, so the file is refused as a whole. With a single valid line it would be
    // compared and the others named as problems.
    WriteFile(dir / "notes.txt", "just some notes\r\nnot a listing\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunCompare((dir / "notes.txt").string(), (dir / "listing.txt").string(), {}, out, err), 16);
    EXPECT_NE(err.str().find("notes.txt"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("no line of it is a DirInfo.txt line"), std::string::npos) << err.str();
    // New streams, so the checks below see only the messages of the second run.
    std::ostringstream out2, err2;
    EXPECT_EQ(RunCompare((dir / "missing.txt").string(), (dir / "listing.txt").string(), {}, out2, err2), 16);
    EXPECT_NE(err2.str().find("NEW"), std::string::npos) << err2.str();
    EXPECT_NE(err2.str().find("missing.txt"), std::string::npos) << err2.str();
}

// Reports made by both builds of one site before and after a service visit
// (data/make-reports), compared across the builds both ways.
TEST(CrossBuild, ReportsOfTheTwoBuildsCompareFileByFile) {
    const fs::path data = CASEWRIGHT_COMPARE_DATA;
    // Runs one comparison and also requires that nothing is reported on the error stream; returns
    // the status and the output lines.
    auto run = [&](const std::string& newName, const std::string& oldName, CompareOptions options = {}) {
        std::ostringstream out, err;
        const int status = RunCompare((data / newName).string(), (data / oldName).string(), options, out, err);
        EXPECT_EQ(err.str(), "") << newName << " " << oldName;
        return std::make_pair(status, SplitLines(out.str()));
    };
    // Keeps only the lines of files. A V line has a blank in second place too, but its letter is
    // not in the list. Two blanks end the path, so CRCs, sizes, times and the old path of a moved
    // file are cut off.
    auto kinds = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.size() > 2 && l[1] == ' ' && std::string("CPARM").find(l[0]) != std::string::npos)
                out.push_back(l.substr(0, l.find("  ")));
        return out;
    };
    // NEW's paths, and OLD's for the removed file, as each build writes them.
    auto visit = [](bool newWindows, bool oldWindows) {
        // Only the separators below the configured folder differ; "Machine/Bin" keeps the slash of
        // Report.ini in both builds. The removed file exists only in OLD and so follows OLD's
        // style.
        const std::string n = newWindows ? "\\" : "/", o = oldWindows ? "\\" : "/";
        return std::vector<std::string>{"C Machine/Bin" + n + "motion.dll", "P Machine/Config" + n + "machine.cfg",
                                        "A Machine/Logs" + n + "service.log", "R Machine/Bin" + o + "readme.txt",
                                        "M Machine/Bin" + n + "Tools" + n + "tool.exe"};
    };
    // The changes of the visit give 1 + 2 + 4 = 7. Across the builds 8 is added, which makes 15,
    // and two reports of the same state differ in the system alone and give 8.
    struct Case {
        const char *New, *Old;
        int Status;
        std::vector<std::string> Kinds;
    } cases[] = {
        {"windows-after.zip", "windows-before.zip", 7, visit(true, true)},
        {"linux-after.zip", "linux-before.zip", 7, visit(false, false)},
        // Across the builds the system differs as well; the name in code
        // page 1252 and the one in UTF-8 are one file.
        {"windows-after.zip", "linux-before.zip", 15, visit(true, false)},
        {"linux-after.zip", "windows-before.zip", 15, visit(false, true)},
        {"linux-after.zip", "windows-after.zip", 8, {}},
        {"windows-before.zip", "linux-before.zip", 8, {}},
    };
    for (const Case& c : cases) {
        const auto [status, lines] = run(c.New, c.Old);
        EXPECT_EQ(status, c.Status) << c.New << " " << c.Old;
        EXPECT_EQ(kinds(lines), c.Kinds) << c.New << " " << c.Old;
        // The counter moved during the visit, so its line is expected only for an "after" against
        // a "before". The comparison below checks both ways: present there and absent otherwise.
        const bool counter = std::string(c.New).find("after") != std::string::npos &&
                             std::string(c.Old).find("before") != std::string::npos;
        EXPECT_EQ(std::find(lines.begin(), lines.end(),
                            "V Print Counter:  1000 -> 1250  (+250, a counter: not counted)") != lines.end(),
                  counter)
            << c.New << " " << c.Old;
    }

    // Read in another code page, the Windows build's name is another one.
    CompareOptions cyrillic;
    // The byte D6 in the Windows name is C3 96 in UTF-8 when read as 1252, but D0 A6 when read as
    // 1251. The two names no longer meet, and the file shows once as added and once as removed.
    cyrillic.CodePage = 1251;
    const auto [status, lines] = run("windows-before.zip", "linux-before.zip", cyrillic);
    // 2 for the added name, 4 for the removed one and 8 for the system, which differs across the
    // builds anyway.
    EXPECT_EQ(status, 2 | 4 | 8);
    EXPECT_EQ(kinds(lines), (std::vector<std::string>{"A Machine/Config\\\xD0\xA6lstand.ini",
                                                      "R Machine/Config/\xC3\x96lstand.ini"}));

    // Against the known-good listing of the other build.
    TempDir dir;
    // Takes the listing out of the Windows report, bytes unchanged, so its names are still in the
    // Windows code page when it is read as a bare file.
    ZipReader zip;
    std::string error, listing;
    ASSERT_TRUE(zip.Open((data / "windows-before.zip").string(), error)) << error;
    ASSERT_TRUE(zip.Read("DirInfo.txt", listing, error)) << error;
    WriteFile(dir / "DirInfo.txt", listing);
    std::ostringstream out, err;
    // 7 and not 15 as for the two full reports: a bare listing has no system values, so the
    // difference between the builds is not compared.
    EXPECT_EQ(RunCompare((data / "linux-after.zip").string(), (dir / "DirInfo.txt").string(), {}, out, err), 7);
    EXPECT_EQ(kinds(SplitLines(out.str())), visit(false, true));
}

}  // namespace
