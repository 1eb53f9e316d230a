// Compresses random content with the deflate engine in blocks of random
// sizes at a random level, joins the pieces into one raw deflate stream and
// inflates it back with zlib: the stream must end exactly at its last byte
// and give the content back. The content mixes runs of the input's own bytes
// (incompressible to compressible), repeats of earlier content and zeros, so
// that blocks go to both compressed and stored blocks.
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/deflate_engine.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "deflate join fuzz check failed: %s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int level = in.ConsumeIntegralInRange<int>(0, 12);
    const std::size_t maxBlock = in.ConsumeIntegralInRange<std::size_t>(1, 100000);

    std::vector<std::uint8_t> content;
    const std::size_t runs = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t r = 0; r < runs && in.remaining_bytes() > 0 && content.size() < (256u << 10); ++r) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {  // the input's own bytes
            const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegral<std::uint16_t>());
            content.insert(content.end(), bytes.begin(), bytes.end());
            break;
        }
        case 1: {  // repeats of earlier content, far apart and near
            if (content.empty()) break;
            const std::size_t from = in.ConsumeIntegralInRange<std::size_t>(0, content.size() - 1);
            const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(1, 100000);
            for (std::size_t i = 0; i < length; ++i) content.push_back(content[from + i % (content.size() - from)]);
            break;
        }
        default:
            content.resize(content.size() + in.ConsumeIntegralInRange<std::size_t>(0, 100000), 0);
        }
    }

    archive::DeflateEngine engine(level);
    std::vector<std::uint8_t> stream;
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(content.size() - done, in.ConsumeIntegralInRange<std::size_t>(1, maxBlock));
        engine.Compress(content.data() + done, n, done + n == content.size(), stream);
        done += n;
    } while (done < content.size());

    std::vector<std::uint8_t> back(content.size() + 1);
    z_stream zs{};
    Check(inflateInit2(&zs, -MAX_WBITS) == Z_OK, "inflateInit2");
    zs.next_in = stream.data();
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = back.data();
    zs.avail_out = static_cast<uInt>(back.size());
    const int r = inflate(&zs, Z_FINISH);
    Check(r == Z_STREAM_END, "the joined stream does not inflate to its end");
    Check(zs.avail_in == 0, "bytes after the end of the joined stream");
    Check(zs.total_out == content.size(), "the joined stream inflates to another size");
    back.resize(zs.total_out);
    Check(back == content, "the joined stream inflates to other bytes");
    inflateEnd(&zs);
    return 0;
}
