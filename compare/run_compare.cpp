/*
 * Runs a comparison from two paths to printed output. RunCompare reads both inputs, parses their
 * listings, lets the compare functions fill one Comparison part by part, and hands the collected
 * CompareOutput to FormatText or FormatJson. A part that cannot be compared becomes a note and
 * unreadable lines become problems, so a partial comparison still prints. The helpers ahead of the
 * two formatters turn single values, file states and sides into text. The exit status comes from
 * the same Comparison that is printed.
 */
#include "compare/run_compare.h"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "compare/report_input.h"
#include "platform/code_page.h"
#include "platform/operator_text.h"

namespace compare {

namespace {

// This array and the two below are indexed by the integer value of FileKind, as is
// Comparison::Counts, so their order must stay that of the enumerators.
const char* const kKindLetters[kFileKinds] = {"C", "P", "A", "R", "M"};
const char* const kKindTitles[kFileKinds] = {"Changed files", "Possibly changed files", "Added files", "Removed files",
                                             "Moved files"};
const char* const kKindNames[kFileKinds] = {"changed", "possibly_changed", "added", "removed", "moved"};

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 has
        // six left at i = 1 and three at i = 4, giving "1,234,567". The test i > 0 keeps "100"
        // from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Hex8(std::uint32_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

std::string CrcText(const FileState& s) { return s.HasCrc ? Hex8(s.Crc) : std::string("-"); }
std::string ShownTime(ListingTime t) { return t ? TimeText(t) : std::string("(no time)"); }

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* BuildName(PathStyle style) {
    return style == PathStyle::Windows ? "windows" : style == PathStyle::Linux ? "linux" : "unknown";
}

// Builds for example "report of the Windows build, 3 volumes, 1204 files"; an unknown build and a
// single volume are left out.
std::string Describe(const SideInfo& side) {
    std::string text = side.IsReport ? "report" : "listing";
    if (side.Style != PathStyle::Unknown)
        text += std::string(" of the ") + (side.Style == PathStyle::Windows ? "Windows" : "Linux") + " build";
    if (side.Volumes > 1) text += ", " + std::to_string(side.Volumes) + " volumes";
    return text + ", " + Plural(side.FileCount, "file", "files");
}

// Changed, possibly changed and moved files need both states set, as both pointers are followed
// for them; an added or removed file needs just one. The parts are collected first, so that the
// commas fall only between those that apply.
std::string FileLine(const FileDifference& d) {
    std::string line = std::string(kKindLetters[int(d.Kind)]) + " " + d.Path + "  ";
    std::vector<std::string> parts;
    const FileState* n = d.New ? &*d.New : nullptr;
    const FileState* o = d.Old ? &*d.Old : nullptr;
    switch (d.Kind) {
    case FileKind::Changed:
    case FileKind::PossiblyChanged:
        // HasCrc is compared as well as the value, so a CRC on one side only is shown, as in "crc
        // - -> 0012ABCD".
        if (n->HasCrc != o->HasCrc || n->Crc != o->Crc) parts.push_back("crc " + CrcText(*o) + " -> " + CrcText(*n));
        if (n->Size != o->Size) parts.push_back("size " + Grouped(o->Size) + " -> " + Grouped(n->Size));
        if (n->Time != o->Time) parts.push_back("time " + ShownTime(o->Time) + " -> " + ShownTime(n->Time));
        break;
    case FileKind::Moved:
        parts.push_back("from " + d.OldPath);
        [[fallthrough]];
    case FileKind::Added:
    case FileKind::Removed: {
        // A moved file shows its new state; a removed one has no new state and falls back to the
        // old.
        const FileState* s = n ? n : o;
        if (s->HasCrc) parts.push_back("crc " + CrcText(*s));
        parts.push_back("size " + Grouped(s->Size));
        if (d.Kind == FileKind::Moved && o->Time != n->Time)
            parts.push_back("time " + ShownTime(o->Time) + " -> " + ShownTime(n->Time));
        else
            parts.push_back("time " + ShownTime(s->Time));
        break;
    }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
    return line;
}

// Keeps a value that is absent, "(none)", apart from one that is present but empty, which shows as
// two quotes.
std::string ValueText(const std::optional<std::string>& v) { return v ? (v->empty() ? "\"\"" : *v) : "(none)"; }

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}
// Without this overload a literal would convert equally well to std::string and to the optional,
// and the call would be ambiguous.
std::string Json(const char* text) { return Json(std::string(text)); }
std::string Json(const std::optional<std::string>& v) { return v ? Json(*v) : "null"; }

// A file missing on one side is null as a whole; a state without a CRC or time has null for that
// field alone, so a reader can tell "no time" from a real one.
std::string JsonState(const std::optional<FileState>& s) {
    if (!s) return "null";
    return "{\"crc\": " + (s->HasCrc ? Json(Hex8(s->Crc)) : std::string("null")) +
           ", \"size\": " + std::to_string(s->Size) +
           ", \"time\": " + (s->Time ? Json(TimeText(s->Time, true)) : std::string("null")) + "}";
}

std::string JsonSide(const SideInfo& side) {
    return "{\"path\": " + Json(side.Path) + ", \"kind\": " + Json(side.IsReport ? "report" : "listing") +
           ", \"build\": " + Json(BuildName(side.Style)) + ", \"volumes\": " + std::to_string(side.Volumes) +
           ", \"files\": " + std::to_string(side.FileCount) + "}";
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Json(items[i]);
    return out + "]";
}

std::string SerialWarning(const Comparison& r) {
    return "the reports come from two machines: Serial Number " + ValueText(r.SerialOld) + " in OLD, " +
           ValueText(r.SerialNew) + " in NEW";
}

std::string PrintableArgument(const std::string& path) {
    std::string utf8;
    // A path that does not convert is passed on as its raw bytes, so the output still names the
    // input.
    if (!platform::ToUtf8(path, utf8)) utf8 = path;
    return Printable(utf8);
}

}  // namespace

std::string FormatText(const CompareOutput& output) {
    const Comparison& r = output.Result;
    std::ostringstream s;
    s << "Summary: files " << r.Counts[0] << " changed, " << r.Counts[1] << " possibly changed, " << r.Counts[2]
      << " added, " << r.Counts[3] << " removed, " << r.Counts[4] << " moved; system "
      << Plural(r.System.size(), "difference", "differences") << "; machine values "
      << Plural(r.MachineCounted, "difference", "differences");
    if (r.CountersMoved) s << " (and " << Plural(r.CountersMoved, "counter", "counters") << " moved, not counted)";
    s << "\n";
    // SerialNew doubles as the flag for the warning: it is looked at before SerialWarning is
    // called, here and in FormatJson.
    if (r.SerialNew) s << "Warning: " << SerialWarning(r) << "\n";
    s << "NEW: " << output.New.Path << " (" << Describe(output.New) << ")\n";
    s << "OLD: " << output.Old.Path << " (" << Describe(output.Old) << ")\n";
    for (const std::string& note : output.Notes) s << "Note: " << note << "\n";

    for (std::size_t kind = 0; kind < kFileKinds; ++kind) {
        if (r.Counts[kind] == 0) continue;
        s << "\n" << kKindTitles[kind] << " (" << r.Counts[kind] << "):\n";
        // The whole list is walked once for each kind, so the files of a section keep the order
        // they have in r.Files.
        for (const FileDifference& d : r.Files)
            if (int(d.Kind) == int(kind)) s << FileLine(d) << "\n";
    }
    if (!r.System.empty()) {
        s << "\nSystem (" << r.System.size() << "):\n";
        for (const ValueDifference& d : r.System)
            s << "S " << d.Section << " / " << d.Label << "  " << ValueText(d.Old) << " -> " << ValueText(d.New)
              << "\n";
    }
    if (!r.Machine.empty()) {
        s << "\nMachine values (" << r.Machine.size() << "):\n";
        for (const ValueDifference& d : r.Machine) {
            s << "V " << d.Label << "  " << ValueText(d.Old) << " -> " << ValueText(d.New);
            if (d.Counter) {
                s << "  (";
                // The stream writes only a minus by itself, so the plus is added by hand: 12
                // prints as "+12", -3 as "-3" and 0 as "+0". A counter without a Delta keeps just
                // the remark.
                if (d.Delta) s << (*d.Delta >= 0 ? "+" : "") << *d.Delta << ", ";
                s << "a counter: not counted)";
            }
            s << "\n";
        }
    }
    return s.str();
}

// The document is put together by hand, so each text value must go through Json, and each
// separator is written before an element, not after it.
std::string FormatJson(const CompareOutput& output) {
    const Comparison& r = output.Result;
    std::ostringstream s;
    s << "{\n  \"new\": " << JsonSide(output.New) << ",\n  \"old\": " << JsonSide(output.Old) << ",\n";
    s << "  \"summary\": {";
    // The comma after each count is right even after the last one, because "system" follows
    // unconditionally.
    for (std::size_t kind = 0; kind < kFileKinds; ++kind) s << Json(kKindNames[kind]) << ": " << r.Counts[kind] << ", ";
    s << "\"system\": " << r.System.size() << ", \"machine_values\": " << r.MachineCounted
      << ", \"counters\": " << r.CountersMoved << "},\n";
    std::vector<std::string> warnings;
    if (r.SerialNew) warnings.push_back(SerialWarning(r));
    s << "  \"warnings\": " << JsonList(warnings) << ",\n";
    s << "  \"notes\": " << JsonList(output.Notes) << ",\n";
    s << "  \"problems\": " << JsonList(output.Problems) << ",\n";
    s << "  \"files\": [";
    for (std::size_t i = 0; i < r.Files.size(); ++i) {
        const FileDifference& d = r.Files[i];
        s << (i ? ",\n" : "\n") << "    {\"kind\": " << Json(kKindNames[int(d.Kind)]) << ", \"path\": " << Json(d.Path);
        if (d.Kind == FileKind::Moved) s << ", \"old_path\": " << Json(d.OldPath);
        s << ", \"old\": " << JsonState(d.Old) << ", \"new\": " << JsonState(d.New) << "}";
    }
    // With no elements the bracket closes at once as "[]"; otherwise it goes on a line of its own.
    // The two lists below do the same.
    s << (r.Files.empty() ? "],\n" : "\n  ],\n");
    s << "  \"system\": [";
    for (std::size_t i = 0; i < r.System.size(); ++i) {
        const ValueDifference& d = r.System[i];
        s << (i ? ",\n" : "\n") << "    {\"section\": " << Json(d.Section) << ", \"label\": " << Json(d.Label)
          << ", \"old\": " << Json(d.Old) << ", \"new\": " << Json(d.New) << "}";
    }
    s << (r.System.empty() ? "],\n" : "\n  ],\n");
    s << "  \"machine_values\": [";
    for (std::size_t i = 0; i < r.Machine.size(); ++i) {
        const ValueDifference& d = r.Machine[i];
        s << (i ? ",\n" : "\n") << "    {\"label\": " << Json(d.Label) << ", \"old\": " << Json(d.Old)
          << ", \"new\": " << Json(d.New) << ", \"counter\": " << (d.Counter ? "true" : "false")
          << ", \"difference\": " << (d.Delta ? std::to_string(*d.Delta) : std::string("null")) << "}";
    }
    s << (r.Machine.empty() ? "],\n" : "\n  ],\n");
    s << "  \"exit_status\": " << r.ExitBits() << "\n}\n";
    return s.str();
}

int RunCompare(const std::string& newPath, const std::string& oldPath, const CompareOptions& options, std::ostream& out,
               std::ostream& err) {
    // Index 0 is NEW and index 1 is OLD in every array of this function, and the compare functions
    // take their arguments in that order.
    ReportInput inputs[2];
    const std::string paths[2] = {newPath, oldPath};
    const char* const sides[2] = {"NEW", "OLD"};
    // Both sides are tried before giving up, so that one run names each input that cannot be read.
    bool readable = true;
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!ReadReportInput(paths[k], inputs[k], error)) {
            err << "casewright: " << sides[k] << " " << platform::ShownName(paths[k])
                << ": cannot be read as a report or listing: " << platform::ShownName(error) << std::endl;
            readable = false;
        }
    }
    if (!readable) return kExitUnreadable;

    CompareOutput output;
    Listing listings[2];
    SideInfo* info[2] = {&output.New, &output.Old};
    for (int k = 0; k < 2; ++k) {
        const ReportInput& in = inputs[k];
        info[k]->Path = PrintableArgument(paths[k]);
        info[k]->IsReport = in.IsReport;
        info[k]->Volumes = in.Volumes;
        // A report without DirInfo.txt stays in the comparison with an unknown build and no files;
        // its other parts may still be compared.
        if (!in.HasDirInfo) continue;
        // The text has to be in its final place before the parsing, because the records point into
        // it. The listings then live to the end of the function, beyond CompareFiles.
        listings[k].Text = std::move(inputs[k].DirInfo);
        ParseListing(listings[k]);
        const Listing& l = listings[k];
        // Not a listing at all: something else given in its place.
        if (!in.IsReport && l.Files.empty() && l.BadLines > 0) {
            // An empty listing does not get here, having no bad lines; it counts as a listing of
            // no files. Nor does a report whose DirInfo.txt has only bad lines, which are reported
            // below instead.
            err << "casewright: " << sides[k] << " " << platform::ShownName(paths[k])
                << ": cannot be read as a report or listing: no line of it is a DirInfo.txt line ("
                << l.Problems.front() << ")" << std::endl;
            return kExitUnreadable;
        }
        info[k]->Style = l.Style;
        info[k]->FileCount = l.Files.size();
        for (const std::string& p : l.Problems) {
            const std::string problem = std::string(sides[k]) + " " + info[k]->Path + ": DirInfo.txt " + p;
            output.Problems.push_back(problem);
            err << "casewright: " << platform::ShownName(problem) << " (left out)" << std::endl;
        }
        // Problems stops at kMaxProblems while BadLines counts on: with 25 bad lines, 20 are named
        // one by one and this message stands for the other 5.
        if (l.BadLines > l.Problems.size()) {
            const std::string more = std::string(sides[k]) + " " + info[k]->Path +
                                     ": DirInfo.txt: " + std::to_string(l.BadLines - l.Problems.size()) +
                                     " more lines that cannot be read";
            output.Problems.push_back(more);
            err << "casewright: " << platform::ShownName(more) << " (left out)" << std::endl;
        }
    }

    // Says why side k lacks a file. The callers pick OLD only if NEW has the file, so when both
    // lack it the note names NEW.
    auto missing = [&](int k, const char* file) {
        return std::string(sides[k]) + (inputs[k].IsReport ? std::string(" has no ") + file : " is a bare listing");
    };
    // The three parts are independent: each is compared when both sides have its file and
    // otherwise leaves a note, with its share of the result as it was.
    Comparison& r = output.Result;
    if (inputs[0].HasDirInfo && inputs[1].HasDirInfo)
        CompareFiles(listings[0], listings[1], options.CodePage, r);
    else
        output.Notes.push_back("files not compared: " + missing(inputs[0].HasDirInfo ? 1 : 0, "DirInfo.txt"));
    if (inputs[0].HasSysInfo && inputs[1].HasSysInfo)
        CompareSystem(ParseSysInfo(inputs[0].SysInfo), ParseSysInfo(inputs[1].SysInfo), r);
    else
        output.Notes.push_back("system not compared: " + missing(inputs[0].HasSysInfo ? 1 : 0, "SysInfo.txt"));
    if (inputs[0].HasIncidentInfo && inputs[1].HasIncidentInfo)
        CompareMachineValues(ParseMachineValues(inputs[0].IncidentInfo), ParseMachineValues(inputs[1].IncidentInfo), r);
    else
        output.Notes.push_back("machine values not compared: " +
                               missing(inputs[0].HasIncidentInfo ? 1 : 0, "IncidentInfo.txt"));

    out << (options.Json ? FormatJson(output) : FormatText(output));
    out.flush();
    return r.ExitBits();
}

}  // namespace compare
