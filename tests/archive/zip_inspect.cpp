#include "tests/archive/zip_inspect.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ziptest {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Cursor {
public:
    Cursor(const std::string& b, std::uint64_t pos) : b_(b), pos_(pos) {}
    std::uint64_t Pos() const { return pos_; }
    std::uint64_t U(int n) {
        if (pos_ + n > b_.size()) throw std::runtime_error("read past end");
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(U(4)); }
    std::string Str(std::size_t n) {
        if (pos_ + n > b_.size()) throw std::runtime_error("read past end");
        std::string s = b_.substr(pos_, n);
        pos_ += n;
        return s;
    }

private:
    const std::string& b_;
    std::uint64_t pos_;
};

}  // namespace

std::uint32_t U32At(const std::string& bytes, std::uint64_t pos) { return Cursor(bytes, pos).U32(); }

Archive Inspect(const std::vector<std::string>& volumePaths) {
    Archive a;
    try {
        for (const auto& p : volumePaths) {
            a.VolumeStart.push_back(a.Bytes.size());
            a.Bytes += Slurp(p);
        }
        const std::string& b = a.Bytes;
        const std::uint64_t lastStart = a.VolumeStart.back();
        if (b.size() < lastStart + 22) throw std::runtime_error("too short");
        std::uint64_t eocd = b.size() - 22;
        while (U32At(b, eocd) != 0x06054b50) {
            if (eocd == lastStart) throw std::runtime_error("no end record");
            --eocd;
        }
        Cursor e(b, eocd + 4);
        a.ThisDisk = e.U16();
        a.CdDisk = e.U16();
        a.CountHere = e.U16();
        a.Count = e.U16();
        a.CdSize = e.U32();
        a.CdOffset = e.U32();
        std::uint64_t count = a.Count, cdDisk = a.CdDisk, cdOffset = a.CdOffset;
        if (a.Count == 0xFFFF || a.CdOffset == 0xFFFFFFFF || a.CdSize == 0xFFFFFFFF) {
            if (U32At(b, eocd - 20) != 0x07064b50) throw std::runtime_error("no ZIP64 locator");
            Cursor l(b, eocd - 16);
            const std::uint32_t disk = l.U32();
            const std::uint64_t off = l.U(8);
            Cursor z(b, a.VolumeStart.at(disk) + off);
            if (z.U32() != 0x06064b50) throw std::runtime_error("no ZIP64 end record");
            z.U(8);
            z.U16();
            z.U16();
            z.U32();
            cdDisk = z.U32();
            z.U(8);
            count = z.U(8);
            z.U(8);
            cdOffset = z.U(8);
            a.Zip64End = true;
        }
        a.RealCount = count;
        Cursor c(b, a.VolumeStart.at(cdDisk) + cdOffset);
        for (std::uint64_t i = 0; i < count; ++i) {
            CentralRecord r;
            if (c.U32() != 0x02014b50) throw std::runtime_error("bad central record");
            r.MadeBy = c.U16();
            r.Needed = c.U16();
            r.Flags = c.U16();
            r.Method = c.U16();
            r.Time = c.U16();
            r.Date = c.U16();
            r.Crc = c.U32();
            r.CompressedSize = c.U32();
            r.UncompressedSize = c.U32();
            const std::uint16_t n = c.U16(), m = c.U16(), k = c.U16();
            r.Disk = c.U16();
            r.Internal = c.U16();
            r.External = c.U32();
            r.Offset = c.U32();
            r.Name = c.Str(n);
            r.Extra = c.Str(m);
            r.Comment = c.Str(k);
            r.RealCompressed = r.CompressedSize;
            r.RealUncompressed = r.UncompressedSize;
            r.RealOffset = r.Offset;
            if (r.Extra.size() >= 4) {
                Cursor x(r.Extra, 0);
                if (x.U16() == 1) {
                    x.U16();
                    if (r.UncompressedSize == 0xFFFFFFFF) r.RealUncompressed = x.U(8);
                    if (r.CompressedSize == 0xFFFFFFFF) r.RealCompressed = x.U(8);
                    if (r.Offset == 0xFFFFFFFF) r.RealOffset = x.U(8);
                }
            }
            const std::uint64_t start = a.VolumeStart.at(r.Disk) + r.RealOffset;
            Cursor h(b, start);
            if (h.U32() != 0x04034b50) throw std::runtime_error("bad local header for " + r.Name);
            LocalHeader& lh = r.Local;
            lh.Start = start;
            lh.Needed = h.U16();
            lh.Flags = h.U16();
            lh.Method = h.U16();
            lh.Time = h.U16();
            lh.Date = h.U16();
            lh.Crc = h.U32();
            lh.CompressedSize = h.U32();
            lh.UncompressedSize = h.U32();
            const std::uint16_t ln = h.U16(), lm = h.U16();
            lh.Name = h.Str(ln);
            lh.Extra = h.Str(lm);
            lh.DataStart = h.Pos();
            const std::uint64_t volumeEnd = r.Disk + 1u < a.VolumeStart.size() ? a.VolumeStart[r.Disk + 1u] : b.size();
            if (lh.DataStart > volumeEnd) throw std::runtime_error("local header split across volumes: " + r.Name);
            a.Entries.push_back(r);
        }
        a.Ok = true;
    } catch (const std::exception& ex) {
        a.Error = ex.what();
    }
    return a;
}

}  // namespace ziptest
