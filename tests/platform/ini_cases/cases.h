// Profile-file lookups and what GetPrivateProfileStringA gives for them, on
// the files of this folder. Both builds run this table: the Linux build
// against its own reader, the Windows build against the reader and against
// the system's GetPrivateProfileStringA. Lookups use a buffer of 256 bytes.
#pragma once

#include <string>

namespace inicases {

struct IniCase {
    const char* File;
    const char* Section;
    const char* Key;
    const char* Default;
    std::string Expected;
};

inline const IniCase kIniCases[] = {
    // basic.ini: CR LF line ends, blanks, comments, repeated keys
    {"basic.ini", "ReportSettings", "InfoDir1", "", "C:\\Machine\\Logs\\"},
    {"basic.ini", "reportsettings", "INFODIR2", "", "D:\\Data"},
    {"basic.ini", "  ReportSettings ", " InfoDir1\t", "", "C:\\Machine\\Logs\\"},
    {"basic.ini", "ReportSettings", "InfoDir3", "", ""},
    {"basic.ini", "ReportSettings", "ReportsDir", "Default", "Reports"},
    {"basic.ini", "ReportSettings", "AutoCloseAfterReportCompletion", "0", "3abc"},
    {"basic.ini", "ReportSettings", "Empty", "Default", ""},
    {"basic.ini", "ReportSettings", "Blanks", "Default", ""},
    {"basic.ini", "ReportSettings", "NoEquals", "Default", "Default"},
    {"basic.ini", "ReportSettings", "Formula", "", "a=b=c"},
    {"basic.ini", "ReportSettings", "Inline", "", "value ; not a comment"},
    {"basic.ini", "ReportSettings", "Inner Blank Key", "", "x y  z"},
    {"basic.ini", "ReportSettings", "Commented", "Default", "Default"},
    {"basic.ini", "ReportSettings", "Indented", "Default", "Default"},
    {"basic.ini", "ReportSettings", "", "Default", "no name"},
    {"basic.ini", "Missing", "InfoDir1", "Default", "Default"},
    {"basic.ini", "ReportSettings", "Missing", "Reports   ", "Reports"},
    {"basic.ini", "ReportSettings", "Missing", "  lead", "  lead"},
    {"missing.ini", "ReportSettings", "InfoDir1", "Default", "Default"},
    {"missing.ini", "ReportSettings", "InfoDir1", "", ""},

    // quotes.ini: one pair of the same quotation marks is dropped
    {"quotes.ini", "Quotes", "Double", "", "C:\\Program Files\\KOVA"},
    {"quotes.ini", "Quotes", "Single", "", "single"},
    {"quotes.ini", "Quotes", "Padded", "", "  inside blanks  "},
    {"quotes.ini", "Quotes", "Mismatch", "", "\"open'"},
    {"quotes.ini", "Quotes", "Lone", "", "\""},
    {"quotes.ini", "Quotes", "EmptyPair", "Default", ""},
    {"quotes.ini", "Quotes", "Inner", "", "a\"b"},
    {"quotes.ini", "Quotes", "OnlyOpen", "", "\"abc"},
    {"quotes.ini", "Quotes", "OnlyClose", "", "abc\""},
    {"quotes.ini", "Quotes", "TwoPairs", "", "\"x\""},
    {"quotes.ini", "Quotes", "Mixed", "", "'\""},

    // sections.ini: headers, the nameless section, repeated sections
    {"sections.ini", "", "TopLevel", "", "before any section"},
    {"sections.ini", "ALPHA", "key", "", "alpha1"},
    {"sections.ini", "alpha", "only", "Default", "Default"},
    {"sections.ini", "Spaced", "key", "", "spaced"},
    {"sections.ini", "Trailing", "key", "", "trailing"},
    {"sections.ini", "a]b", "key", "", "last bracket"},
    {"sections.ini", "a]b", "after", "", "still in a]b"},
    {"sections.ini", "NoClose", "after", "Default", "Default"},
    {"sections.ini", "a", "key", "Default", "Default"},
    {"sections.ini", "Tabbed", "key", "", "tabbed"},
    {"sections.ini", "", "key", "Default", "Default"},
    {"sections.ini", "Sec;tion", "key", "", "semicolon"},

    // line ends, byte order mark, blanks beyond space and tab
    {"lf.ini", "LF", "second", "", "2"},
    {"cr.ini", "CR", "first", "", "1"},
    {"cr.ini", "CR", "second", "", "2"},
    {"mixed.ini", "Mixed", "second", "", "2"},
    {"mixed.ini", "Mixed", "third", "", "3"},
    {"mixed.ini", "Mixed", "fourth", "", "4"},
    {"bom.ini", "Bom", "key", "", "after bom"},
    {"blanks.ini", "Blanks", "Vtab", "", "vertical"},
    {"blanks.ini", "Blanks", "Feed", "", "form"},
    {"blanks.ini", "Blanks", "Eof", "", "sub"},

    // NUL bytes, long lines, binary garbage
    {"nulbytes.ini", "Nul", "Value", "", "ab"},
    {"nulbytes.ini", "Nul", "Key", "", "nul in key"},
    {"nulbytes.ini", "Nul", "Leading", "Default", ""},
    {"nulbytes.ini", "Nul", "Quoted", "", "\"ab"},
    {"long.ini", "Long", "Value255", "", std::string(255, 'v')},
    {"long.ini", "Long", "Value300", "", std::string(255, 'x')},
    {"long.ini", "Long", "Quoted300", "", std::string(255, 'q')},
    {"long.ini", "Long", "After", "", "still read"},
    {"garbage.ini", "Good", "key", "", "after garbage"},

    // keyline.ini: a line that is only the key's name (no "=") is the key's
    // first line, with no value: the default, whatever lines follow
    {"keyline.ini", "NoEquals", "AddFile2", "Default", "Default"},
    {"keyline.ini", "NoEquals", "AddFile2", "", ""},
    {"keyline.ini", "NoEquals", "AddFile3", "Default", "Default"},
    {"keyline.ini", "NoEquals", "AddFile4", "Default", "h.txt"},
    {"keyline.ini", "NoEquals", "AddFile5", "Default", "Default"},
    {"keyline.ini", "NoEquals", "AddFile6", "Default", "j.txt"},
};

}  // namespace inicases
