/*
 * Builds the bytes of a little-endian baseline TIFF: the 8-byte header, one strip per page, and
 * the chain of page directories followed by their extra-data area. EncodeTIFFStrip turns a raster
 * picture into a strip, which is either raw, PackBits-coded row by row, or zlib-compressed as a
 * whole. EncodeTIFFDirectories assumes the strips lie back to back right after the header, in page
 * order, and that the directories start at offset start. Every offset goes through TIFFOffset,
 * which throws ELimitExceeded once the offset no longer fits in 32 bits.
 */
#include "writers/zpTIFFEncoder.h"


#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "writers/zpZlibCompress.h"

namespace tolvane {

namespace {

// A run or a literal chunk covers at most 128 bytes, which is the most one PackBits header byte
// can count.
constexpr std::size_t kPackBitsMaxRun = 128;
// PackBits' no-operation code, ending every row.
constexpr std::uint8_t kPackBitsNoOp = 128;
constexpr std::uint16_t kCompressionPackBits = 32773;
constexpr std::uint16_t kCompressionZip = 32946;
constexpr std::uint16_t kPhotometricBlackIsZero = 1;
constexpr std::uint16_t kPhotometricRGB = 2;
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// Appends the low bytes of a value, least significant first.
void AppendLE(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void AppendLE16(Bytes& out, std::uint32_t v) { AppendLE(out, v, 2); }
void AppendLE32(Bytes& out, std::uint32_t v) { AppendLE(out, v, 4); }

// Splits the bytes into literal chunks of up to 128, each led by its length minus one: 300 bytes
// become chunks of 128, 128 and 44 with headers 127, 127 and 43. An empty span writes nothing, so
// callers may flush an empty pending literal.
void AppendLiterals(std::span<const std::uint8_t> bytes, Bytes& out) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kPackBitsMaxRun);
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
    }
}

// One directory entry; a value of up to 4 bytes stands in the entry, a
// longer one in the extra-data area.
struct TEntry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    Bytes Value;
};

TEntry ShortOrLong(std::uint16_t tag, std::uint32_t value) {
    // Pictures wider or taller than a SHORT holds keep their size as a LONG.
    Bytes bytes;
    if (value <= 0xFFFF) {
        AppendLE16(bytes, value);
        return {tag, tifftype::Short, 1, bytes};
    }
    AppendLE32(bytes, value);
    return {tag, tifftype::Long, 1, bytes};
}

TEntry Short(std::uint16_t tag, std::uint16_t value) {
    Bytes bytes;
    AppendLE16(bytes, value);
    return {tag, tifftype::Short, 1, bytes};
}

TEntry Long(std::uint16_t tag, std::uint32_t value) {
    Bytes bytes;
    AppendLE32(bytes, value);
    return {tag, tifftype::Long, 1, bytes};
}

TEntry Rational(std::uint16_t tag, const TzpTIFFRational& value) {
    Bytes bytes;
    AppendLE32(bytes, value.Numerator);
    AppendLE32(bytes, value.Denominator);
    return {tag, tifftype::Rational, 1, bytes};
}

// An ASCII value carries a terminating zero that Count includes, so "ab" becomes 3 bytes with
// count 3 and still fits inline. An empty text adds no entry.
void AddText(std::vector<TEntry>& entries, std::uint16_t tag, const std::string& text) {
    if (text.empty()) return;
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    const auto count = static_cast<std::uint32_t>(bytes.size());
    entries.push_back({tag, tifftype::Ascii, count, std::move(bytes)});
}

// Entries are pushed in ascending tag order, which TIFF requires within a directory, so a new tag
// must go in at its numeric place.
std::vector<TEntry> PageEntries(const TzpTIFFPage& page, const TzpTIFFDocument& doc, std::uint32_t stripOffset) {
    std::vector<TEntry> entries;
    entries.push_back(ShortOrLong(tifftag::ImageWidth, page.Width));
    entries.push_back(ShortOrLong(tifftag::ImageLength, page.Height));
    if (doc.Grayscale) {
        entries.push_back(Short(tifftag::BitsPerSample, 8));
    } else {
        // Three SHORTs of 8 make six bytes, which is too long for the entry, so they go to the
        // extra-data area.
        entries.push_back({tifftag::BitsPerSample, tifftype::Short, 3, {8, 0, 8, 0, 8, 0}});
    }
    switch (doc.Compression) {
    // No Compression tag is written for raw strips, and TIFF then defaults to no compression.
    case TzpTIFFCompressionType::ctNone: break;
    case TzpTIFFCompressionType::ctPackBits: entries.push_back(Short(tifftag::Compression, kCompressionPackBits)); break;
    case TzpTIFFCompressionType::ctZip: entries.push_back(Short(tifftag::Compression, kCompressionZip)); break;
    }
    entries.push_back(Short(tifftag::Photometric, doc.Grayscale ? kPhotometricBlackIsZero : kPhotometricRGB));
    AddText(entries, tifftag::ImageDescription, doc.Description);
    entries.push_back(Long(tifftag::StripOffsets, stripOffset));
    if (!doc.Grayscale) entries.push_back(Short(tifftag::SamplesPerPixel, 3));
    // One more row than the picture has: readers take the whole picture as one strip.
    entries.push_back(ShortOrLong(tifftag::RowsPerStrip, page.Height + 1));
    entries.push_back(Long(tifftag::StripByteCounts, page.StripBytes));
    entries.push_back(Rational(tifftag::XResolution, doc.XResolution));
    entries.push_back(Rational(tifftag::YResolution, doc.YResolution));
    AddText(entries, tifftag::Software, doc.Software);
    AddText(entries, tifftag::Artist, doc.Artist);
    return entries;
}

// The size is the 2-byte entry count, 12 bytes per entry and the 4-byte next-directory offset: 14
// entries take 174 bytes.
std::uint64_t DirectorySize(std::size_t entries) { return entries * 12 + 6; }

}  // namespace

std::uint32_t TIFFOffset(std::uint64_t offset) {
    if (offset > kMaxOffset) throw ELimitExceeded(LimitMessage("TIFF file bytes", static_cast<long long>(kMaxOffset)));
    return static_cast<std::uint32_t>(offset);
}

Bytes TIFFHeader(std::uint32_t firstDirectory) {
    // "II" marks little-endian byte order, and 42 is the TIFF magic number.
    Bytes out{'I', 'I'};
    AppendLE16(out, 42);
    AppendLE32(out, firstDirectory);
    return out;
}

void AppendPackBitsRow(std::span<const std::uint8_t> row, Bytes& out) {
    std::size_t literalStart = 0, i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < kPackBitsMaxRun && row[i + run] == row[i]) ++run;
        // Only runs of three or more are coded as repeats; a run of one or two stays in the
        // pending literal. For the row 5 5 5 5 1 2 the output is 253, 5, then 1, 1, 2, then 128.
        if (run >= 3) {
            AppendLiterals(row.subspan(literalStart, i - literalStart), out);
            // 257 - run is the byte of 1 - run in two's complement: a run of 3 gives 254 and a run
            // of 128 gives 129.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            literalStart = i + run;
        }
        i += run;
    }
    AppendLiterals(row.subspan(literalStart), out);
    out.push_back(kPackBitsNoOp);
}

Bytes EncodeTIFFStrip(const TzpRasterImage& picture, TzpTIFFCompressionType compression, bool grayscale) {
    TzpZlibCompressor compressor;
    return EncodeTIFFStrip(picture, compression, grayscale, compressor);
}

Bytes EncodeTIFFStrip(const TzpRasterImage& picture, TzpTIFFCompressionType compression, bool grayscale,
                      TzpZlibCompressor& compressor) {
    const auto width = static_cast<std::size_t>(std::max(picture.Width(), 0));
    const std::size_t samples = grayscale ? 1 : 3;
    Bytes row(width * samples);
    Bytes strip;
    if (compression != TzpTIFFCompressionType::ctPackBits) strip.reserve(row.size() * std::max(picture.Height(), 0));
    for (int y = 0; y < picture.Height(); ++y) {
        const TzpPixel* pixels = picture.ConstRow(y);
        for (std::size_t x = 0; x < width; ++x) {
            const TzpPixel p = pixels[x];
            if (grayscale) {
                // Grey is the truncated mean of the three channels: red 255, green 0, blue 0 gives
                // 85.
                row[x] = static_cast<std::uint8_t>((PixelRed(p) + PixelGreen(p) + PixelBlue(p)) / 3);
            } else {
                row[3 * x] = static_cast<std::uint8_t>(PixelRed(p));
                row[3 * x + 1] = static_cast<std::uint8_t>(PixelGreen(p));
                row[3 * x + 2] = static_cast<std::uint8_t>(PixelBlue(p));
            }
        }
        if (compression == TzpTIFFCompressionType::ctPackBits)
            AppendPackBitsRow(row, strip);
        else
            strip.insert(strip.end(), row.begin(), row.end());
    }
    // Raw and PackBits strips are returned as built, while zip compresses the whole strip in one
    // call.
    if (compression != TzpTIFFCompressionType::ctZip) return strip;
    return compressor.Compress(strip);
}

TzpTIFFRational TIFFResolution(double pixelsPerInch) {
    // The clamp keeps the numerator between 1 and 100,000,000, so it fits in 32 bits and the gcd
    // is never zero. For example, 96 dpi gives 9600, which reduces by 100 to 96/1, and 72.5 gives
    // 7250, which reduces by 50 to 145/2.
    const double hundredths = std::round(std::clamp(pixelsPerInch, 0.01, 1e6) * 100);
    const auto numerator = static_cast<std::uint32_t>(hundredths);
    const std::uint32_t divisor = std::gcd(numerator, 100u);
    return {numerator / divisor, 100 / divisor};
}

Bytes EncodeTIFFDirectories(std::span<const TzpTIFFPage> pages, const TzpTIFFDocument& document,
                            std::uint64_t start) {
    std::vector<std::vector<TEntry>> directories;
    // The first pass sums all directory sizes because the extra-data area begins only after the
    // last directory.
    std::uint64_t stripOffset = kTIFFHeaderSize, extraStart = start;
    for (const TzpTIFFPage& page : pages) {
        directories.push_back(PageEntries(page, document, TIFFOffset(stripOffset)));
        stripOffset += page.StripBytes;
        extraStart += DirectorySize(directories.back().size());
    }
    Bytes out, extra;
    for (std::size_t k = 0; k < directories.size(); ++k) {
        AppendLE16(out, static_cast<std::uint32_t>(directories[k].size()));
        for (const TEntry& entry : directories[k]) {
            AppendLE16(out, entry.Tag);
            AppendLE16(out, entry.Type);
            AppendLE32(out, entry.Count);
            // Values of up to 4 bytes sit in the entry, left-justified and zero-padded; a longer
            // value is replaced by its offset in the extra area.
            if (entry.Value.size() <= 4) {
                Bytes value = entry.Value;
                value.resize(4, 0);
                out.insert(out.end(), value.begin(), value.end());
            } else {
                AppendLE32(out, TIFFOffset(extraStart + extra.size()));
                extra.insert(extra.end(), entry.Value.begin(), entry.Value.end());
            }
        }
        const bool last = k + 1 == directories.size();
        // Here out ends just before this 4-byte link, so adding 4 gives where the next directory
        // begins. The last directory links to 0, which ends the chain.
        AppendLE32(out, last ? 0 : TIFFOffset(start + out.size() + 4));
    }
    // Checks that the end of the extra-data area is still within 32-bit offsets.
    TIFFOffset(extraStart + extra.size());
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

}  // namespace tolvane
