/*
 * Compares two reports and collects the differences in one Comparison. CompareFiles gives both
 * listings comparable keys, sorts them by key and walks them side by side; files found on one side
 * only are then paired by CRC-32 and size to find the moved ones. CompareSystem and
 * CompareMachineValues share CompareValues, which matches the named values and leaves it to a
 * callback to decide what counts as a difference. Results are appended and counts added up, so the
 * Comparison has to start out empty, and ExitBits is read last.
 */
#include "compare/comparison.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "compare/code_page.h"

namespace compare {

namespace {

FileState StateOf(const ListedFile& f) { return FileState{f.HasCrc, f.Crc, f.Size, f.Time}; }

// Equal keys are ordered by line number, so repeated lines of one path keep the order they had in
// the listing.
bool KeyLess(const ListedFile& a, const ListedFile& b) {
    const int c = a.Key.compare(b.Key);
    return c != 0 ? c < 0 : a.Line < b.Line;
}

struct CrcSize {
    std::uint32_t Crc;
    std::uint64_t Size;
    bool operator==(const CrcSize& o) const { return Crc == o.Crc && Size == o.Size; }
};
struct CrcSizeHash {
    std::size_t operator()(const CrcSize& k) const {
        // The multiplication binds before the XOR: the size is spread over the 64 bits, then the
        // CRC is mixed in. A collision costs only time, since operator== decides.
        return std::hash<std::uint64_t>()(k.Size * 0x9E3779B97F4A7C15ull ^ k.Crc);
    }
};

// The number in a text such as "2400 MHz"; false when it starts with none.
bool LeadingNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str();
}

bool LeftOut(const NamedValue& v) {
    if (v.Section == "MEMORY INFORMATION")
        return v.Label == "Available:" || v.Label == "Avail Page:" || v.Label == "Avail Virtual:";
    // The length is tested first because size() - 6 would wrap around on a shorter label. "C:
    // Free:" matches, a bare "Free:" with its five characters does not.
    if (v.Section == "HARD DRIVE INFORMATION")
        return v.Label.size() >= 6 && v.Label.compare(v.Label.size() - 6, 6, " Free:") == 0;
    return false;
}

// Texts that differ can still be one value for the clock alone, within 2 % of the larger figure.
// 2400 and 2448 MHz differ by 48, within 48.96, and are the same; 2400 and 2450 differ by 50,
// beyond 49, and are not. A missing, zero or negative figure leaves the texts to decide.
bool SameValue(const NamedValue& v, const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (v.Section == "PROCESSOR INFORMATION" && v.Label == "CPU Speed:") {
        double x = 0, y = 0;
        if (LeadingNumber(a, x) && LeadingNumber(b, y) && x > 0 && y > 0)
            return std::abs(x - y) <= 0.02 * std::max(x, y);
    }
    return false;
}

// Values by (section, label, occurrence), NEW's in its order, then those only OLD has.
template <typename Differ>
void CompareValues(const std::vector<NamedValue>& newValues, const std::vector<NamedValue>& oldValues, Differ differ) {
    using Key = std::pair<std::pair<std::string, std::string>, int>;
    // Repeats of a section and label are numbered from 0, so the second one of NEW meets the
    // second one of OLD. The pointers lead into the caller's vectors, which must not change during
    // the call.
    auto keyed = [](const std::vector<NamedValue>& values) {
        std::vector<std::pair<Key, const NamedValue*>> out;
        std::map<std::pair<std::string, std::string>, int> seen;
        for (const NamedValue& v : values) {
            const auto name = std::make_pair(v.Section, v.Label);
            out.push_back({{name, seen[name]++}, &v});
        }
        return out;
    };
    const auto newKeyed = keyed(newValues), oldKeyed = keyed(oldValues);
    std::map<Key, const NamedValue*> oldMap(oldKeyed.begin(), oldKeyed.end());
    std::map<Key, const NamedValue*> newMap(newKeyed.begin(), newKeyed.end());
    // differ is called for equal pairs too and has to filter them itself; a null pointer stands
    // for the side that lacks the value.
    for (const auto& [key, v] : newKeyed) {
        const auto it = oldMap.find(key);
        differ(*v, v, it == oldMap.end() ? nullptr : it->second);
    }
    for (const auto& [key, v] : oldKeyed)
        if (!newMap.count(key)) differ(*v, nullptr, v);
}

}  // namespace

// Each group has its own bit, so two changed files and one removed give 1 + 4 = 5. Counters that
// moved set no bit, as they are kept out of MachineCounted.
int Comparison::ExitBits() const {
    int bits = 0;
    if (Counts[int(FileKind::Changed)] + Counts[int(FileKind::PossiblyChanged)] > 0) bits |= 1;
    if (Counts[int(FileKind::Added)] + Counts[int(FileKind::Moved)] > 0) bits |= 2;
    if (Counts[int(FileKind::Removed)] > 0) bits |= 4;
    if (!System.empty() || MachineCounted > 0) bits |= 8;
    return bits;
}

void CompareFiles(Listing& newListing, Listing& oldListing, int codePage, Comparison& result) {
    result.FilesCompared = true;
    // One Windows listing is enough to fold both: a folded key would miss an unfolded one that has
    // capitals.
    const bool foldCase = newListing.Style == PathStyle::Windows || oldListing.Style == PathStyle::Windows;
    PrepareKeys(newListing, codePage, foldCase);
    PrepareKeys(oldListing, codePage, foldCase);
    auto& n = newListing.Files;
    auto& o = oldListing.Files;
    if (!std::is_sorted(n.begin(), n.end(), KeyLess)) std::sort(n.begin(), n.end(), KeyLess);
    if (!std::is_sorted(o.begin(), o.end(), KeyLess)) std::sort(o.begin(), o.end(), KeyLess);

    std::vector<FileDifference> changed, possibly, added, removed;
    std::vector<const ListedFile*> addedFiles, removedFiles;
    std::size_t i = 0, j = 0;
    while (i < n.size() || j < o.size()) {
        // An exhausted list counts as the larger side, so the rest of the other list runs out as
        // added or removed files.
        const int c = i == n.size() ? 1 : j == o.size() ? -1 : n[i].Key.compare(o[j].Key);
        if (c < 0) {
            addedFiles.push_back(&n[i++]);
        } else if (c > 0) {
            removedFiles.push_back(&o[j++]);
        } else {
            // Lines of one path (a directory configured twice) pair up in order.
            const ListedFile& a = n[i++];
            const ListedFile& b = o[j++];
            FileDifference d;
            if (a.HasCrc && b.HasCrc) {
                if (a.Crc == b.Crc && a.Size == b.Size) continue;  // a time alone is no change
                d.Kind = FileKind::Changed;
            } else {
                if (a.Size == b.Size && a.Time == b.Time) continue;
                d.Kind = FileKind::PossiblyChanged;
            }
            d.Path = Printable(a.Path);
            d.New = StateOf(a);
            d.Old = StateOf(b);
            (d.Kind == FileKind::Changed ? changed : possibly).push_back(std::move(d));
        }
    }

    // Moved: exactly one removed and one added file share CRC-32 and size.
    std::unordered_map<CrcSize, std::pair<int, int>, CrcSizeHash> groups;  // (added, removed) counts
    // One added and one removed file of the same CRC and size give (1, 1), a move. A second added
    // copy makes it (2, 1): the pairing is no longer clear, and the result is two added files and
    // one removed. Files without a CRC never take part.
    for (const ListedFile* f : addedFiles)
        if (f->HasCrc) ++groups[{f->Crc, f->Size}].first;
    for (const ListedFile* f : removedFiles)
        if (f->HasCrc) ++groups[{f->Crc, f->Size}].second;
    auto isMoved = [&](const ListedFile* f) {
        if (!f->HasCrc) return false;
        const auto& g = groups[{f->Crc, f->Size}];
        return g.first == 1 && g.second == 1;
    };
    // Filled by the loop over the removed files, which therefore has to run before the added files
    // look up their old path here.
    std::unordered_map<CrcSize, const ListedFile*, CrcSizeHash> movedFrom;
    for (const ListedFile* f : removedFiles) {
        if (isMoved(f)) {
            movedFrom[{f->Crc, f->Size}] = f;
            continue;
        }
        FileDifference d;
        d.Kind = FileKind::Removed;
        d.Path = Printable(f->Path);
        d.Old = StateOf(*f);
        removed.push_back(std::move(d));
    }
    std::vector<FileDifference> moved;
    for (const ListedFile* f : addedFiles) {
        FileDifference d;
        d.Path = Printable(f->Path);
        d.New = StateOf(*f);
        if (isMoved(f)) {
            const ListedFile* from = movedFrom[{f->Crc, f->Size}];
            d.Kind = FileKind::Moved;
            d.OldPath = Printable(from->Path);
            d.Old = StateOf(*from);
            moved.push_back(std::move(d));
        } else {
            d.Kind = FileKind::Added;
            added.push_back(std::move(d));
        }
    }
    // This list has to follow the order of FileKind, which result.Files promises. Empty kinds are
    // skipped because front() needs an element.
    for (auto* kind : {&changed, &possibly, &added, &removed, &moved}) {
        if (kind->empty()) continue;
        result.Counts[int(kind->front().Kind)] += kind->size();
        for (auto& d : *kind) result.Files.push_back(std::move(d));
    }
}

void CompareSystem(const std::vector<NamedValue>& newValues, const std::vector<NamedValue>& oldValues,
                   Comparison& result) {
    result.SystemCompared = true;
    CompareValues(newValues, oldValues, [&](const NamedValue& v, const NamedValue* a, const NamedValue* b) {
        if (LeftOut(v)) return;
        if (a && b && SameValue(v, a->Value, b->Value)) return;
        ValueDifference d;
        d.Section = v.Section;
        d.Label = Printable(v.Label);
        if (a) d.New = Printable(a->Value);
        if (b) d.Old = Printable(b->Value);
        result.System.push_back(std::move(d));
    });
}

void CompareMachineValues(const std::vector<NamedValue>& newValues, const std::vector<NamedValue>& oldValues,
                          Comparison& result) {
    result.MachineCompared = true;
    CompareValues(newValues, oldValues, [&](const NamedValue& v, const NamedValue* a, const NamedValue* b) {
        if (a && b && a->Value == b->Value) return;
        ValueDifference d;
        d.Label = Printable(v.Label);
        if (a) d.New = Printable(a->Value);
        if (b) d.Old = Printable(b->Value);
        d.Counter = v.Label == "Print Counter:" || v.Label == "Meter Counter:" || v.Label == "Working Hours:";
        if (d.Counter && a && b) {
            char* endA = nullptr;
            char* endB = nullptr;
            const long long x = std::strtoll(a->Value.c_str(), &endA, 10);
            const long long y = std::strtoll(b->Value.c_str(), &endB, 10);
            // An empty text would also leave its end pointer at the terminator, hence the separate
            // test. 1250 against 1200 gives a Delta of 50; a text such as "Unknown" on either side
            // leaves it unset.
            if (!a->Value.empty() && !b->Value.empty() && *endA == '\0' && *endB == '\0') d.Delta = x - y;
        }
        if (d.Counter)
            ++result.CountersMoved;
        else
            ++result.MachineCounted;
        // Two serial numbers are two machines; one that could not be read is none.
        if (v.Label == "Serial Number:" && d.New && d.Old && *d.New != "Unknown" && *d.Old != "Unknown") {
            result.SerialNew = *d.New;
            result.SerialOld = *d.Old;
        }
        result.Machine.push_back(std::move(d));
    });
}

}  // namespace compare
