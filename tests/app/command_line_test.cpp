/*
 * Checks in-process how the words of a command line become the program's start values and batch
 * options. The words pass through two stages: ExtractBatchOptions takes its own options out of the
 * vector it is given, and CCasewrightCommandLineInfo reads the remaining flags into the
 * CCasewrightApp it was built with. RunBatch then works from both results. As the first stage
 * changes its argument, the tests give it a named vector and afterwards compare what is left in
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "app/batch.h"
#include "app/casewright_app.h"
#include "app/command_line.h"
#include "tests/support/test_support.h"

namespace {

class CommandLine : public ::testing::Test {
protected:
    // Central European time with summer time from the last Sunday of March.
    testsupport::ScopedEnv tz_{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};

    // info writes its findings into app while it parses, so app is created first and returned once
    // the parsing is done.
    static CCasewrightApp Parse(const std::vector<std::string>& args) {
        CCasewrightApp app;
        CCasewrightCommandLineInfo info(app);
        info.ParseCommandLine(args);
        return app;
    }
};

// Year, Month and Day are the date expected after presets and carries, not the numbers in the
// argument.
struct DateCase {
    const char* Argument;
    int Year, Month, Day;
};

// Each field is judged by itself and falls back to its part of 1.1.2000. In 15.03.04 the year 4 is
// out of range, so 15 March 2000 remains; 1970 and 2037 are accepted, 1969 and 2038 are not. The
// day is not checked against its month: 31.04.2004 passes the range test and the calendar carries
// it to 1 May.
TEST_F(CommandLine, DateFlagPresetsRangesAndCarries) {
    const DateCase cases[] = {
        {"/d=15.03.2004", 2004, 3, 15},
        {"-d=15.03.2004", 2004, 3, 15},
        {"/d=15.07.2004", 2004, 7, 15},  // summer time decided by the local rules
        {"/d=32.13.1969", 2000, 1, 1},
        {"/d=0.0.2038", 2000, 1, 1},
        {"/d=31.12.2037", 2037, 12, 31},
        {"/d=1.1.1970", 1970, 1, 1},
        {"/d=15.03", 2000, 3, 15},
        {"/d=15", 2000, 1, 15},
        {"/d=", 2000, 1, 1},
        {"/d=x.03.2004", 2000, 1, 1},  // an unreadable field stops the scan
        {"/d=15.x.2004", 2000, 1, 15},
        {"/d=15.03.04", 2000, 3, 15},
        {"/d=31.04.2004", 2004, 5, 1},
        {"/d=29.02.2003", 2003, 3, 1},
        {"/d= 7. 8. 2010", 2010, 8, 7},  // %d skips leading blanks
        {"/d=+7.-8.2010", 2010, 1, 7},
        {"/d=99999999999999999999.3.2004", 2004, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        const CCasewrightApp app = Parse({c.Argument});
        EXPECT_EQ(app.InitialDate, testsupport::LocalCalendarTime(c.Year, c.Month, c.Day));
        EXPECT_TRUE(app.DocumentArguments.empty());
    }
}

struct TimeCase {
    const char* Argument;
    int Day, Hour, Minute, Second;  // on January 2000
};

// Unlike the date, the fields have no range test and simply carry: in 0:90:75 the 75 seconds make
// 1:15 and the 90 minutes make 1:30:00, together 01:31:15. The day moves along, so 25:00:00 ends
// on 2 January.
TEST_F(CommandLine, TimeFlagPresetsAndCarries) {
    const TimeCase cases[] = {
        {"/t=14:05:09", 1, 14, 5, 9}, {"/t=9", 1, 9, 0, 0},         {"/t=9:30", 1, 9, 30, 0},   {"/t=", 1, 0, 0, 0},
        {"/t=25:00:00", 2, 1, 0, 0},  {"/t=0:90:75", 1, 1, 31, 15}, {"/t=-1:0:0", 0, 23, 0, 0},  // 31 December 1999
        {"/t=12.30", 1, 12, 0, 0},  // wrong separator ends the scan
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        const CCasewrightApp app = Parse({c.Argument});
        // Day 0 in the table stands for the day before 1 January 2000, which needs its own year
        // and month here.
        const platform::CalendarTime expected =
            c.Day == 0 ? testsupport::LocalCalendarTime(1999, 12, 31, c.Hour, c.Minute, c.Second)
                       : testsupport::LocalCalendarTime(2000, 1, c.Day, c.Hour, c.Minute, c.Second);
        EXPECT_EQ(app.InitialTime, expected);
    }
}

// The first equals sign ends the flag; later ones and blanks at either end belong to the code.
TEST_F(CommandLine, ErrorCodeFlagKeepsTheRestAsItIs) {
    EXPECT_EQ(Parse({"/e=E-4711"}).InitialErrorCode, "E-4711");
    EXPECT_EQ(Parse({"/e="}).InitialErrorCode, "");
    EXPECT_EQ(Parse({"/e=a=b"}).InitialErrorCode, "a=b");
    EXPECT_EQ(Parse({"-e= spaced code "}).InitialErrorCode, " spaced code ");
}

TEST_F(CommandLine, FullSetAndLaterFlagWins) {
    const CCasewrightApp app = Parse({"/d=15.03.2004", "/t=14:05:09", "/e=E-4711", "/e=E-0815", "/d=16.03.2004"});
    EXPECT_EQ(app.InitialDate, testsupport::LocalCalendarTime(2004, 3, 16));
    // Date and time stay two separate values: the time keeps its preset day, 1 January 2000,
    // although a date was given.
    EXPECT_EQ(app.InitialTime, testsupport::LocalCalendarTime(2000, 1, 1, 14, 5, 9));
    EXPECT_EQ(app.InitialErrorCode, "E-0815");
}

TEST_F(CommandLine, WithoutValuesTheStartTimeStands) {
    const platform::CalendarTime before = platform::Now();
    const CCasewrightApp app = Parse({});
    EXPECT_GE(app.InitialDate, before);
    // The clock may move on between the two readings, hence the margin of 2. The equality below
    // demands that both fields start from the same moment.
    EXPECT_LE(app.InitialDate, before + 2);
    EXPECT_EQ(app.InitialTime, app.InitialDate);
    EXPECT_TRUE(app.InitialErrorCode.empty());
}

// The flags are case-sensitive, so /D and /E are ignored and leave the start values alone. A word
// without a leading slash or hyphen is taken as a document.
TEST_F(CommandLine, UnrecognisedFlagsAndDocumentArguments) {
    const CCasewrightApp plain = Parse({});
    const CCasewrightApp app = Parse({"/D=15.03.2004", "/E=x", "d=15.03.2004"});
    EXPECT_EQ(app.InitialErrorCode, "");
    EXPECT_NEAR(static_cast<double>(app.InitialDate), static_cast<double>(plain.InitialDate), 2.0);
    ASSERT_EQ(app.DocumentArguments.size(), 1u);
    EXPECT_EQ(app.DocumentArguments[0], "d=15.03.2004");
}

// An option's value leaves the vector together with the option, so "jam at feeder" cannot reach
// the flag parser and be taken for a document.
TEST(BatchOptions, LongOptionsAreTakenOutAndTheFlagsStay) {
    std::vector<std::string> args = {"--batch", "/e=E1", "--description", "jam at feeder", "--split", "/t=1:2:3"};
    const BatchOptions o = ExtractBatchOptions(args);
    EXPECT_TRUE(o.Error.empty()) << o.Error;
    EXPECT_TRUE(o.Batch);
    EXPECT_TRUE(o.Split);
    EXPECT_TRUE(o.HaveDescription);
    EXPECT_EQ(o.Description, "jam at feeder");
    EXPECT_EQ(args, (std::vector<std::string>{"/e=E1", "/t=1:2:3"}));

    std::vector<std::string> eq = {"--batch", "--description-file=notes.txt"};
    EXPECT_EQ(ExtractBatchOptions(eq).DescriptionFile, "notes.txt");
}

// Every word of two hyphens is the program's own, in the window as in batch
// mode: one it does not know, or one that only a report without a window
// takes, is bad usage, named in the error.
TEST(BatchOptions, UsageErrors) {
    struct Case {
        std::vector<std::string> Args;
        std::string Error;
    };
    // A value that is missing and one that is empty are told apart: -C as the last word needs a
    // value, while "-C=" has one that names no directory.
    const Case bad[] = {
        {{"--batch", "--description"}, "--description needs a value"},
        {{"--batch", "--frobnicate"}, "unknown option --frobnicate"},
        {{"--check", "--bacth"}, "unknown option --bacth"},
        {{"--bacth", "/e=E1"}, "unknown option --bacth"},
        {{"/e=E1", "--foo=1"}, "unknown option --foo=1"},
        {{"--split", "/e=E1"}, "--split goes with --batch"},
        {{"--description", "x"}, "--description goes with --batch"},
        {{"--description-file=f"}, "--description-file goes with --batch"},
        {{"--batch", "--description", "x", "--description-file", "f"},
         "give either --description or --description-file, not both"},
        {{"--batch", "-C"}, "-C needs a value"},
        {{"-C="}, "-C needs a directory"},
        {{"--bacth", "--frobnicate"}, "unknown option --bacth"},  // the first one
    };
    for (const Case& c : bad) {
        // The table is const and ExtractBatchOptions changes its argument, so each case works on a
        // copy.
        auto args = c.Args;
        SCOPED_TRACE(args.front() + " " + args.back());
        EXPECT_EQ(ExtractBatchOptions(args).Error, c.Error);
    }
}

// -C takes the next word, whatever it is, or the text after "-C=", anywhere
// on the line and as often as given; /C and other single letters are left to
// the flag parser, which ignores them.
TEST(BatchOptions, DirectoriesOfDashCAreTakenInOrder) {
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Directories;
        std::vector<std::string> Left;
        bool Batch;
    };
    // In the third case -C takes "a", --description takes "x" and "-C=b c" gives "b c", so nothing
    // is left over. In the fourth, --batch is used up as the value of -C and does not switch batch
    // mode on.
    const Case cases[] = {
        {{"-C", "/srv/site", "/e=E1"}, {"/srv/site"}, {"/e=E1"}, false},
        {{"/e=E1", "-C=/srv/site"}, {"/srv/site"}, {"/e=E1"}, false},
        {{"--batch", "-C", "a", "--description", "x", "-C=b c"}, {"a", "b c"}, {}, true},
        {{"-C", "--batch"}, {"--batch"}, {}, false},
        {{"-C", "-d=1.1.2004"}, {"-d=1.1.2004"}, {}, false},
        {{"/C", "site", "-c", "/C=site"}, {}, {"/C", "site", "-c", "/C=site"}, false},
    };
    for (const Case& c : cases) {
        auto args = c.Args;
        SCOPED_TRACE(args.front() + " " + args.back());
        const BatchOptions o = ExtractBatchOptions(args);
        EXPECT_EQ(o.Error, "");
        EXPECT_EQ(o.Directories, c.Directories);
        EXPECT_EQ(args, c.Left);
        EXPECT_EQ(o.Batch, c.Batch);
    }
    // The rule holds the other way round too: --description takes "-C" as its text, so no
    // directory is set and /e=E1 is not swallowed.
    std::vector<std::string> described = {"--batch", "--description", "-C", "/e=E1"};
    const BatchOptions o = ExtractBatchOptions(described);
    EXPECT_EQ(o.Description, "-C");
    EXPECT_TRUE(o.Directories.empty());
}

TEST(BatchOptions, WithoutBatchOnlyTheProgramsOwnWordsAreTaken) {
    // With --check the words of a report are accepted and dropped even without --batch, so
    // --description gives no usage error here. A lone "-" or "--" is not treated as an unknown
    // option and stays in the vector.
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Left;  // for the flag parser, which ignores what means nothing
        bool Help, Version, Check;
    };
    const Case cases[] = {
        {{"-x", "/C", "-", "--", "/e=E1"}, {"-x", "/C", "-", "--", "/e=E1"}, false, false, false},
        {{"-h"}, {}, true, false, false},
        {{"/?"}, {}, true, false, false},
        {{"--help"}, {}, true, false, false},
        {{"--version"}, {}, false, true, false},
        {{"--check", "/d=15.03.2004", "--description", "x"}, {"/d=15.03.2004"}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.front());
        std::vector<std::string> args = c.Args;
        const BatchOptions o = ExtractBatchOptions(args);
        EXPECT_EQ(o.Error, "");
        EXPECT_FALSE(o.Batch);
        EXPECT_EQ(args, c.Left);
        EXPECT_EQ(o.Help, c.Help);
        EXPECT_EQ(o.Version, c.Version);
        EXPECT_EQ(o.Check, c.Check);
    }
    // A flag that means nothing is no document to open.
    CCasewrightApp app;
    // Here the words go straight to the flag parser, which has no error for --frobnicate; it must
    // ignore what begins with a hyphen or slash.
    CCasewrightCommandLineInfo info(app);
    info.ParseCommandLine({"--frobnicate", "-x", "/?x"});
    EXPECT_TRUE(app.DocumentArguments.empty());
}

// The form's checks, in the words of the command line: what to pass, not what to type.
TEST(BatchRun, RefusesEmptyErrorCodeAndDescriptionSayingWhatToPass) {
    // The error code is checked before the description. The second call therefore needs a code
    // that passes, and a single blank is enough, to reach the complaint about the description.
    CCasewrightApp app;
    BatchOptions options;
    options.Batch = true;
    options.Description = "something broke";
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(app, options, out, err), 2);
    EXPECT_EQ(err.str(), "casewright: no error code: pass it as /e=CODE\n");
    EXPECT_EQ(out.str(), "");

    app.InitialErrorCode = " ";  // blanks count as text
    options.Description.clear();
    // Fresh streams, because the first pair still holds the earlier message and the texts are
    // compared whole.
    std::ostringstream out2, err2;
    EXPECT_EQ(RunBatch(app, options, out2, err2), 2);
    EXPECT_EQ(err2.str(), "casewright: no problem description: pass --description TEXT or --description-file FILE\n");
}

}  // namespace
