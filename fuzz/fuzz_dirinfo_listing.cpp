// Feeds arbitrary bytes to the DirInfo.txt reader of the comparison, read
// as a listing of either build in one of the code pages: nothing may crash,
// every record points into its listing, and a listing compared with itself
// shows no difference.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compare/comparison.h"
#include "compare/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const int kCodePages[] = {1252, 1251, 437, 65001};
    const int codePage = kCodePages[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    compare::Listing a, b;
    a.Text = text;
    b.Text = text;
    compare::ParseListing(a);
    compare::ParseListing(b);
    if (a.Files.size() + a.BadLines > text.size() + 1) __builtin_trap();
    for (const auto& f : a.Files) {
        const char* begin = a.Text.data();
        if (f.Path.data() < begin || f.Path.data() + f.Path.size() > begin + a.Text.size()) __builtin_trap();
    }
    compare::Comparison same;
    compare::CompareFiles(a, b, codePage, same);
    if (same.ExitBits() != 0 || !same.Files.empty()) __builtin_trap();

    compare::Listing empty;
    compare::Comparison all;
    compare::CompareFiles(a, empty, codePage, all);
    if (all.Files.size() != a.Files.size()) __builtin_trap();
    return 0;
}
