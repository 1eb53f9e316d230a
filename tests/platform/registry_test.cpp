/*
 * Checks the reading of registry keys on three levels: the parser for registry text, the
 * enumeration rules on a plain list of values, and the key object that is opened by path. The
 * store tests pass text to Parse and then look keys up with FindKey, which fills a list of values.
 * The key tests go through Open, QueryInfo and EnumValue, on a file named by an environment
 * variable or, on Windows, on the real registry. ReadAll and ExpectValues are shared by both kinds
 * of key test. kSample and ExpectedSample describe the same values in the same order, so they must
 * be changed together.
 */
#include "platform/registry.h"
#include "portable/registry_types.h"
#include "portable/registry_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/linux/linux_internal.h"
#endif

namespace {

using platform::RegistryStore;
using platform::RegistryValue;
using Bytes = std::vector<unsigned char>;

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// The second key has the same path under another root and its own SerialNumber. Lookups go below
// HKEY_CURRENT_USER, so its value 1 must never show up among the first key's values.
const char kSample[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; machine data\r\n"
    "[HKEY_CURRENT_USER\\Software\\KOVA\\SystemIntegration]\r\n"
    "\"SerialNumber\"=dword:0001e240\r\n"
    "\"PrintCounter\"=hex(5):00,01,e2,40\r\n"
    "\"Name\"=\"KOVA \\\"K2\\\" C:\\\\Data\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03,04\r\n"
    "@=\"default\"\r\n"
    "\"serialNUMBER2\"=dword:FFFFFFFF\r\n"
    "\"Empty\"=hex:\r\n"
    "\"Multi\"=hex(7):41,00,00\r\n"
    "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Odd Name = x\"=dword:1\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KOVA\\SystemIntegration]\r\n"
    "\"SerialNumber\"=dword:00000001\r\n";

// The data are the raw bytes. dword:0001e240 is a number and is stored lowest byte first, 40 e2 01
// 00, while the bytes of hex(5) stay as written, 00 01 e2 40. Strings carry their terminating
// zero, "@" has an empty name, "hex:" alone has no bytes, and a dword may have fewer than eight
// digits.
std::vector<RegistryValue> ExpectedSample() {
    return {
        {"SerialNumber", platform::kRegDword, {0x40, 0xe2, 0x01, 0x00}},
        {"PrintCounter", platform::kRegDwordBigEndian, {0x00, 0x01, 0xe2, 0x40}},
        {"Name", platform::kRegSz,
         Bytes{'K', 'O', 'V', 'A', ' ', '"', 'K', '2', '"', ' ', 'C', ':', '\\', 'D', 'a', 't', 'a', 0}},
        {"Blob", platform::kRegBinary, {1, 2, 3, 4}},
        {"", platform::kRegSz, Bytes{'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
        {"serialNUMBER2", platform::kRegDword, {0xff, 0xff, 0xff, 0xff}},
        {"Empty", platform::kRegBinary, {}},
        {"Multi", platform::kRegMultiSz, {0x41, 0, 0}},
        {"Quad", platform::kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"Odd Name = x", platform::kRegDword, {1, 0, 0, 0}},
    };
}

// Compares position by position, names with their case, so the order of the values matters too.
void ExpectValues(const std::vector<RegistryValue>& actual, const std::vector<RegistryValue>& expected) {
    // Must come first and end the function on a mismatch, or the loop could read past the end of
    // actual. It leaves only this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].Name, expected[i].Name) << i;
        EXPECT_EQ(actual[i].Type, expected[i].Type) << expected[i].Name;
        EXPECT_EQ(actual[i].Data, expected[i].Data) << expected[i].Name;
    }
}

TEST(RegistryStore, ValuesOfEveryKindInFileOrder) {
    RegistryStore store;
    ASSERT_TRUE(store.Parse(kSample)) << "line " << store.ErrorLine();
    std::vector<RegistryValue> values;
    ASSERT_TRUE(store.FindKey("Software\\KOVA\\SystemIntegration", values));
    ExpectValues(values, ExpectedSample());
}

TEST(RegistryStore, KeyLookup) {
    RegistryStore store;
    ASSERT_TRUE(store.Parse(kSample));
    std::vector<RegistryValue> values;
    EXPECT_TRUE(store.FindKey("software\\kova\\SYSTEMINTEGRATION", values));  // keys ignore case
    // The same vector is filled again by each lookup, so the count also shows that the values are
    // replaced: ten, not twenty.
    EXPECT_EQ(values.size(), ExpectedSample().size());
    EXPECT_TRUE(store.FindKey("\\Software\\KOVA\\\\SystemIntegration\\", values));  // empty parts
    EXPECT_EQ(values.size(), ExpectedSample().size());
    EXPECT_FALSE(store.FindKey("Software/KOVA/SystemIntegration", values));  // "/" is part of a name
    // This key has no section of its own in the sample and exists only because a key below it
    // does.
    EXPECT_TRUE(store.FindKey("Software\\KOVA", values));                    // a parent exists, empty
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(store.FindKey("", values));  // HKEY_CURRENT_USER itself
    // Parts of a path match as a whole; the beginning of a name is not enough.
    EXPECT_FALSE(store.FindKey("Software\\KOV", values));
    EXPECT_FALSE(store.FindKey("Software\\KOVA\\SystemIntegration\\Sub", values));
    EXPECT_FALSE(store.FindKey("Software\\Other", values));
}

// One key with one value in several encodings, line ends and spacings; each variant must parse to
// the same dword 2.
TEST(RegistryStore, FileVariants) {
    struct Variant {
        const char* Name;
        std::string Text;
    };
    const std::string body = "[HKCU\\Software\\M]\n\"A\"=dword:00000002\n";
    std::string utf16 = "\xFF\xFE";
    // An ASCII character followed by a zero byte is its UTF-16LE form, and the two bytes already
    // in the string are the byte order mark. This simple widening holds only as long as the text
    // stays ASCII.
    for (char c : std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\M]\r\n"
                              "\"A\"=dword:00000002\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // The "CR only" text spells out its header because kHeader has CR LF ends. The "blanks" text
    // has spaces around the brackets, around "=" and after "dword:".
    const Variant variants[] = {
        {"REGEDIT4 and HKCU", "REGEDIT4\n\n" + body},
        {"LF", std::string(kHeader) + body},
        {"CR only", "Windows Registry Editor Version 5.00\r\r[HKCU\\Software\\M]\r\"A\"=dword:2\r"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + std::string(kHeader) + body},
        {"UTF-16LE as the registry editor writes it", utf16},
        {"blanks", std::string(kHeader) + "  [HKCU\\Software\\M]  \n  \"A\" = dword: 00000002  \n"},
        {"no final line end", std::string(kHeader) + "[HKCU\\Software\\M]\n\"A\"=dword:00000002"},
    };
    for (const auto& v : variants) {
        // A new store for each variant, so that no key of an earlier one can satisfy the lookup.
        RegistryStore store;
        std::vector<RegistryValue> values;
        ASSERT_TRUE(store.Parse(v.Text)) << v.Name << ", line " << store.ErrorLine();
        ASSERT_TRUE(store.FindKey("Software\\M", values)) << v.Name;
        ExpectValues(values, {{"A", platform::kRegDword, {2, 0, 0, 0}}});
    }
}

TEST(RegistryStore, RepeatedNamesAndKeys) {
    RegistryStore store;
    // "[...\k]" continues "[K]" and "a" means "A", since both kinds of name ignore case. The value
    // keeps its first spelling and place but takes the later type and data, so three values
    // result, not four.
    ASSERT_TRUE(store.Parse(std::string(kHeader) +
                            "[HKCU\\K]\n\"A\"=dword:1\n\"B\"=dword:2\n"
                            "[HKEY_CURRENT_USER\\k]\n\"a\"=hex(5):00,00,00,09\n\"C\"=dword:3\n"));
    std::vector<RegistryValue> values;
    ASSERT_TRUE(store.FindKey("K", values));
    // The second "a" replaces the data of "A" in its place; the key's two parts are joined.
    ExpectValues(values, {{"A", platform::kRegDwordBigEndian, {0, 0, 0, 9}},
                          {"B", platform::kRegDword, {2, 0, 0, 0}},
                          {"C", platform::kRegDword, {3, 0, 0, 0}}});
}

// One bad line anywhere makes the whole file unusable: even the well-formed key before it is not
// found, so nobody works with half a file.
TEST(RegistryStore, MalformedFileOpensNoKey) {
    const std::string good = "[HKCU\\Software\\M]\n\"A\"=dword:00000002\n";
    const struct {
        const char* Why;
        std::string Text;
        int Line;
    } cases[] = {
        {"no header", good, 1},
        {"other header", "Windows Registry Editor Version 4.00\n" + good, 1},
        {"empty file", "", 1},
        {"value before a key", std::string(kHeader) + "\"A\"=dword:1\n" + good, 3},
        {"unknown line", std::string(kHeader) + good + "A=1\n", 5},
        {"key without bracket", std::string(kHeader) + good + "[HKCU\\Other\n", 5},
        {"empty key", std::string(kHeader) + good + "[]\n", 5},
        {"empty deleted key", std::string(kHeader) + good + "[-]\n", 5},
        {"deletion with more", std::string(kHeader) + good + "\"A\"=-1\n", 5},
        {"unterminated name", std::string(kHeader) + good + "\"A=dword:1\n", 5},
        {"missing =", std::string(kHeader) + good + "\"A\" dword:1\n", 5},
        {"unknown escape", std::string(kHeader) + good + "\"A\"=\"C:\\Data\"\n", 5},
        {"text after string", std::string(kHeader) + good + "\"A\"=\"x\" y\n", 5},
        {"unterminated string", std::string(kHeader) + good + "\"A\"=\"x\n", 5},
        {"dword too long", std::string(kHeader) + good + "\"A\"=dword:000000001\n", 5},
        {"dword not hex", std::string(kHeader) + good + "\"A\"=dword:0000000g\n", 5},
        {"dword empty", std::string(kHeader) + good + "\"A\"=dword:\n", 5},
        {"bad byte", std::string(kHeader) + good + "\"A\"=hex:01,2g\n", 5},
        {"byte too long", std::string(kHeader) + good + "\"A\"=hex:123\n", 5},
        {"empty byte", std::string(kHeader) + good + "\"A\"=hex:01,,02\n", 5},
        {"bad type", std::string(kHeader) + good + "\"A\"=hex(z):01\n", 5},
        {"unknown data", std::string(kHeader) + good + "\"A\"=qword:1\n", 5},
        {"binary garbage", std::string(kHeader) + good + std::string("\x01\x02\0\xff\n", 5), 5},
    };
    for (const auto& c : cases) {
        RegistryStore store;
        std::vector<RegistryValue> values;
        EXPECT_FALSE(store.Parse(c.Text)) << c.Why;
        EXPECT_FALSE(store.IsUsable()) << c.Why;
        EXPECT_EQ(store.ErrorLine(), c.Line) << c.Why;
        EXPECT_FALSE(store.FindKey("Software\\M", values)) << c.Why;
        // The empty path is the root, which a usable store finds; here even that must fail.
        EXPECT_FALSE(store.FindKey("", values)) << c.Why;
    }
}

TEST(RegistryStore, EnumerationFollowsRegEnumValue) {
    // The names are 7 and 0 characters long and the data 4 and 2 bytes; the sizes passed below lie
    // right at these limits.
    const std::vector<RegistryValue> values = {{"Counter", platform::kRegDword, {1, 2, 3, 4}},
                                               {"", platform::kRegSz, {'x', 0}}};
    // Filled beforehand so that the checks can tell whether a successful call overwrites all
    // three.
    std::string name = "stale";
    std::uint32_t type = 99;
    Bytes data{9};
    // The arguments after the index are the room for the name and for the data: 8 is seven
    // characters and the zero, 4 is exactly the data.
    EXPECT_EQ(platform::EnumStoredValue(values, 0, 8, 4, name, type, data), platform::RegResult::Ok);
    EXPECT_EQ(name, "Counter");
    EXPECT_EQ(type, platform::kRegDword);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
    // The name needs room for its terminating zero; the data fit exactly.
    EXPECT_EQ(platform::EnumStoredValue(values, 0, 7, 4, name, type, data), platform::RegResult::MoreData);
    EXPECT_TRUE(name.empty());
    // The name fits again, but the data are one byte short, and that alone gives the same result.
    EXPECT_EQ(platform::EnumStoredValue(values, 0, 8, 3, name, type, data), platform::RegResult::MoreData);
    EXPECT_EQ(platform::EnumStoredValue(values, 1, 1, 2, name, type, data), platform::RegResult::Ok);
    EXPECT_EQ(name, "");
    // Even an empty name needs one place for its zero.
    EXPECT_EQ(platform::EnumStoredValue(values, 1, 0, 2, name, type, data), platform::RegResult::MoreData);
    // An index past the last value is told apart from a buffer that is too small; loops such as
    // the one in ReadAll end on it.
    EXPECT_EQ(platform::EnumStoredValue(values, 2, 100, 100, name, type, data), platform::RegResult::NoMoreItems);

    // Each maximum is taken over all values. The name length leaves out the terminating zero, so a
    // caller adds one before it enumerates.
    const platform::RegKeyInfo info = platform::StoredKeyInfo(values);
    EXPECT_EQ(info.ValueCount, 2u);
    EXPECT_EQ(info.MaxValueNameLength, 7u);
    EXPECT_EQ(info.MaxValueDataLength, 4u);
}

// Empty parts disappear, so leading, doubled and trailing backslashes do not matter. "/" is kept,
// and a path of backslashes alone becomes the root.
TEST(RegistryStore, NormalizeKeyPath) {
    EXPECT_EQ(platform::NormalizeKeyPath("Software\\Machine"), "Software\\Machine");
    EXPECT_EQ(platform::NormalizeKeyPath("Software/Machine"), "Software/Machine");
    EXPECT_EQ(platform::NormalizeKeyPath("\\Software\\\\Machine\\"), "Software\\Machine");
    EXPECT_EQ(platform::NormalizeKeyPath(""), "");
    EXPECT_EQ(platform::NormalizeKeyPath("\\\\"), "");
    EXPECT_EQ(platform::NormalizeKeyPath("\\/"), "/");
}

// "/" is a character of a key name, as in the registry: Line/A is one key.
TEST(RegistryStore, SlashIsPartOfAKeyName) {
    RegistryStore store;
    ASSERT_TRUE(
        store.Parse(std::string(kHeader) +
                    "[HKEY_CURRENT_USER\\Software\\KOVA\\Line/A\\SystemIntegration]\n\"SerialNumber\"=dword:7\n"
                    "[HKEY_CURRENT_USER\\Software\\KOVA\\Line\\B\\SystemIntegration]\n\"SerialNumber\"=dword:8\n"));
    std::vector<RegistryValue> values;
    ASSERT_TRUE(store.FindKey("Software\\KOVA\\Line/A\\SystemIntegration", values));
    ExpectValues(values, {{"SerialNumber", platform::kRegDword, {7, 0, 0, 0}}});
    // The key Line does exist here, because of Line\B, so the lookup has to fail at the part A.
    // The next one fails the other way round: no key is named Line/B.
    EXPECT_FALSE(store.FindKey("Software\\KOVA\\Line\\A\\SystemIntegration", values));
    EXPECT_FALSE(store.FindKey("Software\\KOVA\\Line/B\\SystemIntegration", values));
    EXPECT_TRUE(store.FindKey("Software\\KOVA\\Line\\B\\SystemIntegration", values));
}

// The format's deletions, as the registry editor imports them: "name"=-
// removes the value, [-KEY] the key with its subkeys; the rest of the file
// is read as usual.
TEST(RegistryStore, DeletionsRemoveValuesAndKeys) {
    RegistryStore store;
    // Deletions take effect where they stand in the file. "printcounter" matches despite its case
    // and the blanks around "=", and deleting what was never there is no error. Removing "gone"
    // takes Gone and Gone\Sub but not GoneToo, which only begins alike. Later is filled, deleted
    // and filled again, so it ends with E alone and without D.
    ASSERT_TRUE(store.Parse(std::string(kHeader) + "[HKCU\\Software\\M\\SystemIntegration]\n"
                                                   "\"SerialNumber\"=dword:1\n"
                                                   "\"PrintCounter\"=dword:2\n"
                                                   "@=\"default\"\n"
                                                   "\"printcounter\" = -\n"
                                                   "@=-\n"
                                                   "\"NeverThere\"=-\n"
                                                   "\"MeterCounter\"=dword:3\n"
                                                   "[HKCU\\Software\\Gone]\n\"A\"=dword:1\n"
                                                   "[HKCU\\Software\\Gone\\Sub]\n\"B\"=dword:2\n"
                                                   "[HKCU\\Software\\GoneToo]\n\"C\"=dword:3\n"
                                                   "[-HKCU\\Software\\gone]\n"
                                                   "[-HKEY_CURRENT_USER\\Software\\NeverThere]\n"
                                                   "[HKCU\\Software\\Later]\n\"D\"=dword:4\n"
                                                   "[-HKCU\\Software\\Later]\n"
                                                   "[HKCU\\Software\\Later]\n\"E\"=dword:5\n"))
        << "line " << store.ErrorLine();
    std::vector<RegistryValue> values;
    ASSERT_TRUE(store.FindKey("Software\\M\\SystemIntegration", values));
    ExpectValues(values, {{"SerialNumber", platform::kRegDword, {1, 0, 0, 0}},
                          {"MeterCounter", platform::kRegDword, {3, 0, 0, 0}}});
    EXPECT_FALSE(store.FindKey("Software\\Gone", values));
    EXPECT_FALSE(store.FindKey("Software\\Gone\\Sub", values));
    ASSERT_TRUE(store.FindKey("Software\\GoneToo", values));
    ExpectValues(values, {{"C", platform::kRegDword, {3, 0, 0, 0}}});
    ASSERT_TRUE(store.FindKey("Software\\Later", values));
    ExpectValues(values, {{"E", platform::kRegDword, {5, 0, 0, 0}}});
}

// Reads all values of an open key as the incident file does.
std::vector<RegistryValue> ReadAll(platform::RegistryKey& key) {
    std::vector<RegistryValue> values;
    platform::RegKeyInfo info;
    EXPECT_TRUE(key.QueryInfo(info));
    // The loop has no upper limit of its own. Any result other than Ok ends it, so an error cannot
    // make it run on, and only NoMoreItems passes as a proper end.
    for (std::uint32_t i = 0;; ++i) {
        RegistryValue v;
        // The added one makes room for the zero of the longest name; the data would fit without
        // theirs.
        const auto rc =
            key.EnumValue(i, info.MaxValueNameLength + 1, info.MaxValueDataLength + 1, v.Name, v.Type, v.Data);
        if (rc != platform::RegResult::Ok) {
            EXPECT_EQ(rc, platform::RegResult::NoMoreItems);
            break;
        }
        values.push_back(v);
    }
    // Catches an enumeration that stops too early or goes on past the reported count.
    EXPECT_EQ(values.size(), info.ValueCount);
    return values;
}

#ifndef _WIN32

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // A null value removes the variable, while "" sets it to an empty text. Only the pointer to
    // the name is kept, so the name must outlive the object; string literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, since setenv and unsetenv may invalidate what
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again and not left empty. Nested objects
        // for one name undo their changes in reverse order.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // No value means the variable was not set, which differs from set but empty.
    std::optional<std::string> old_;
};

TEST(RegistryKey, ReadsTheRegistryFile) {
    testsupport::TempDir dir;
    const std::string file = (dir / "registry.reg").string();
    // Must be in place before the first Open, which would otherwise look in the default location.
    ScopedEnv env("CASEWRIGHT_REGISTRY", file.c_str());
    platform::RegistryKey key;
    EXPECT_FALSE(key.Open("Software\\KOVA\\SystemIntegration"));  // no file yet

    testsupport::WriteFile(file, kSample);
    ASSERT_TRUE(key.Open("\\Software\\KOVA\\SystemIntegration"));  // a leading "\\" is accepted
    ExpectValues(ReadAll(key), ExpectedSample());
    EXPECT_FALSE(key.Open("Software/KOVA/SystemIntegration"));
    // Opened once more, so that the checks below do not depend on what the failed Open did to the
    // key.
    ASSERT_TRUE(key.Open("Software\\KOVA\\SystemIntegration"));
    std::string name;
    std::uint32_t type = 0;
    Bytes data;
    // "SerialNumber" has 12 characters: 12 places lack room for the zero, 13 are enough, and 4
    // bytes hold the dword exactly.
    EXPECT_EQ(key.EnumValue(0, 12, 4, name, type, data), platform::RegResult::MoreData);
    EXPECT_EQ(key.EnumValue(0, 13, 4, name, type, data), platform::RegResult::Ok);
    key.Close();
    // A closed key gives Error and not NoMoreItems, so a caller cannot take it for a key without
    // values.
    EXPECT_EQ(key.EnumValue(0, 13, 4, name, type, data), platform::RegResult::Error);
    EXPECT_FALSE(key.Open("Software\\KOVA\\Missing"));

    // The file is read anew at every Open; a broken file opens nothing.
    testsupport::WriteFile(file, std::string(kSample) + "broken\r\n");
    EXPECT_FALSE(key.Open("Software\\KOVA\\SystemIntegration"));
    platform::RegKeyInfo info;
    EXPECT_FALSE(key.QueryInfo(info));
}

// Steps through the places in order of preference: the file named outright, then the XDG folder,
// then .config below HOME. The inner blocks end one setting before the next is tried.
TEST(RegistryKey, DefaultFileLocation) {
    {
        ScopedEnv env("CASEWRIGHT_REGISTRY", "/srv/machine.reg");
        EXPECT_EQ(platform::detail::RegistryStorePath(), "/srv/machine.reg");
    }
    // An empty value counts as not set. It stays in force to the end of the test, so that the
    // lookups below get past this variable whatever the environment holds.
    ScopedEnv noFile("CASEWRIGHT_REGISTRY", "");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/home/op/cfg");
        EXPECT_EQ(platform::detail::RegistryStorePath(), "/home/op/cfg/casewright/registry.reg");
    }
    ScopedEnv home("HOME", "/home/op");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
        EXPECT_EQ(platform::detail::RegistryStorePath(), "/home/op/.config/casewright/registry.reg");
    }
    // Null removes the variable, so the result does not depend on the environment the test runs
    // in.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(platform::detail::RegistryStorePath(), "/home/op/.config/casewright/registry.reg");
}

#else

TEST(RegistryKey, ReadsTheRegistry) {
    const char* path = "Software\\CasewrightTests\\SystemIntegration";
    HKEY created = nullptr;
    // Creates the missing keys along the path as well, and opens the key if it already exists.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    const std::vector<RegistryValue> expected = {
        {"SerialNumber", platform::kRegDword, {0x40, 0xe2, 0x01, 0x00}},
        {"PrintCounter", platform::kRegDwordBigEndian, {0x00, 0x01, 0xe2, 0x40}},
        {"Name", platform::kRegSz, {'K', '2', 0}},
    };
    // The size of a string value must include its terminating zero, which is why Name has three
    // bytes.
    for (const auto& v : expected)
        RegSetValueExA(created, v.Name.c_str(), 0, v.Type, v.Data.data(), static_cast<DWORD>(v.Data.size()));
    RegCloseKey(created);

    platform::RegistryKey key;
    ASSERT_TRUE(key.Open("\\Software\\CasewrightTests\\SystemIntegration"));  // a leading "\\" is accepted
    // The order of values is the registry's own (wine sorts them by name).
    auto byName = [](std::vector<RegistryValue> v) {
        std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.Name < y.Name; });
        return v;
    };
    const std::vector<RegistryValue> read = ReadAll(key);
    ExpectValues(byName(read), byName(expected));
    // EnumValue counts in the registry's own order, and ReadAll stores the values in that order
    // from 0, so a position in read is also the index to ask for.
    std::uint32_t serial = 0;
    while (serial < read.size() && read[serial].Name != "SerialNumber") ++serial;
    std::string name;
    std::uint32_t type = 0;
    Bytes data;
    EXPECT_EQ(key.EnumValue(serial, 12, 4, name, type, data), platform::RegResult::MoreData);
    // Room for the name but one byte too few for the data.
    EXPECT_EQ(key.EnumValue(serial, 13, 3, name, type, data), platform::RegResult::MoreData);
    EXPECT_EQ(key.EnumValue(serial, 13, 4, name, type, data), platform::RegResult::Ok);
    EXPECT_EQ(name, "SerialNumber");
    // Three values were written, so index 3 is the first one past the end.
    EXPECT_EQ(key.EnumValue(3, 100, 100, name, type, data), platform::RegResult::NoMoreItems);
    key.Close();
    EXPECT_FALSE(key.Open("Software\\CasewrightTests\\Missing"));
    // Removes the parent key with everything below it, so the next test starts without these keys.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CasewrightTests");
}

// "/" is a character of a key name: Line/A is one key below CasewrightTests.
TEST(RegistryKey, SlashIsPartOfAKeyName) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\CasewrightTests\\Line/A\\SystemIntegration", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    const DWORD serial = 7;
    // The bytes are taken straight from memory, lowest first on Windows, so the 7 reads back as 7,
    // 0, 0, 0.
    RegSetValueExA(created, "SerialNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&serial), sizeof serial);
    RegCloseKey(created);
    platform::RegistryKey key;
    ASSERT_TRUE(key.Open("Software\\CasewrightTests\\Line/A\\SystemIntegration"));
    ExpectValues(ReadAll(key), {{"SerialNumber", platform::kRegDword, {7, 0, 0, 0}}});
    // With a backslash the path asks for a key A below a key Line, and neither was created.
    EXPECT_FALSE(key.Open("Software\\CasewrightTests\\Line\\A\\SystemIntegration"));
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CasewrightTests");
}

#endif

}  // namespace
