// Facsimile decoding. Each row is read as its list of changing elements (the
// positions where the colour changes, starting from white); the previous
// row's list is the reference for two-dimensional coding, and the writers
// turn a list into bytes or bits.
#include "render/images/zpFaxDecode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "render/images/zpFaxCodes.h"

namespace tolvane {
namespace {

using namespace fax;

// Every code word must come back from the lookup that the decoder uses.
constexpr TEntry LookupWhite(std::uint32_t next12) {
    return (next12 >> 5) != 0 ? kWhiteShort[next12 >> 3] : kWhiteLong[next12 & 31];
}
constexpr TEntry LookupBlack(std::uint32_t next13) {
    return (next13 >> 9) != 0 ? kBlackShort[next13 >> 7] : kBlackLong[next13 & 511];
}
template <std::size_t N>
constexpr bool AllFound(const TCode (&codes)[N], int width, TEntry (*lookup)(std::uint32_t)) {
    for (const TCode& code : codes) {
        const TEntry entry = lookup(static_cast<std::uint32_t>(code.Bits) << (width - code.Length));
        if (entry.Value != code.Value || entry.Length != code.Length) return false;
    }
    return true;
}
static_assert(AllFound(kWhiteCodes, 12, LookupWhite) && AllFound(kSharedCodes, 12, LookupWhite));
static_assert(AllFound(kBlackCodes, 13, LookupBlack) && AllFound(kSharedCodes, 13, LookupBlack));

// The data's bits, most significant first. Bits past the end read as zeros;
// Overrun tells when a code used them.
class TBitReader {
public:
    explicit TBitReader(std::span<const std::uint8_t> data) : FData(data), FTotal(data.size() * 8) {}

    // The next n bits (1 to 32) as a number.
    std::uint32_t Peek(int n) {
        if (FCount < n) Refill();
        return static_cast<std::uint32_t>(FBuffer >> (64 - n));
    }
    void Skip(int n) {
        if (FCount < n) Refill();
        FBuffer <<= n;
        FCount -= n;
        FPosition += static_cast<std::size_t>(n);
    }
    void AlignToByte() {
        if (const int used = static_cast<int>(FPosition % 8); used != 0) Skip(8 - used);
    }
    bool Exhausted() const { return FPosition >= FTotal; }
    bool Overrun() const { return FPosition > FTotal; }

private:
    void Refill() {
        while (FCount <= 56) {
            const std::uint64_t byte = FNext < FData.size() ? FData[FNext] : 0;
            FBuffer |= byte << (56 - FCount);
            ++FNext;
            FCount += 8;
        }
    }

    std::span<const std::uint8_t> FData;
    std::size_t FTotal;
    std::size_t FPosition = 0;  // bits consumed
    std::size_t FNext = 0;      // next byte to load
    std::uint64_t FBuffer = 0;  // loaded bits, left-aligned
    int FCount = 0;             // loaded bits not yet consumed
};

// Results of the end-of-line check before a row.
enum class TEolCheck { None, Eol, End };

// Reads the rows one after another.
class TFaxRows {
public:
    TFaxRows(std::span<const std::uint8_t> data, const TzpFaxParams& params)
        : FBits(data), FParams(params), FWidth(params.Columns) {
        // Room for a row's changes grows on demand: a hostile width needs
        // no memory until the data fills it.
        const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(FWidth), 4096) + kSentinels;
        FCoding.resize(room);
        FReference.resize(room);
        std::fill_n(FReference.begin(), kSentinels, FWidth);  // an all-white row above the first
    }

    // Decodes the next row; false when there is none.
    bool Next();

    // The row just decoded: its changing elements, all below the width.
    std::span<const int> Changes() const { return {FReference.data(), FReferenceCount}; }

private:
    // Entries at the width after a reference row's changing elements, so
    // that b1 and b2 can always be read.
    static constexpr std::size_t kSentinels = 3;
    // How a row ended: whole (or cut short by an end-of-line code, from which
    // the next row goes on), damaged (stop, or resynchronise), or not begun.
    enum class TRow { Whole, Damaged, Nothing };
    // ReadRun's results that are not run lengths.
    static constexpr int kRunEol = -2;
    static constexpr int kRunBad = -1;

    // The row being read. The reader is a copy of FBits while the row is
    // read, so that the compiler can keep it and the output in registers.
    struct TRowState {
        TBitReader Bits;
        int* Out;
        std::size_t Count = 0;  // changes written
        std::size_t Room;       // changes that fit without growing
        bool Progress = false;  // a code was read
    };

    bool Finish() {
        FDone = true;
        return false;
    }
    TEolCheck SkipEol();
    bool SeekEol();
    TRow ReadRow1D(TRowState& row);
    TRow ReadRow2D(TRowState& row);
    int ReadRun(TRowState& row, bool black) const;
    TRow Stop(TRowState& row, TRow status, int position);

    void AddChange(TRowState& row, int position) {
        if (position >= FWidth) return;
        // A change back at the last change is a run of length zero: both go.
        if (row.Count > 0 && row.Out[row.Count - 1] == position) {
            --row.Count;
            return;
        }
        if (row.Count == row.Room) {
            FCoding.resize(FCoding.size() * 2);
            row.Out = FCoding.data();
            row.Room = FCoding.size() - kSentinels;
        }
        row.Out[row.Count++] = position;
    }

    TBitReader FBits;
    const TzpFaxParams FParams;
    const int FWidth;
    // Changes of the row being read and of the one before, each followed by
    // the sentinels once complete.
    std::vector<int> FCoding;
    std::vector<int> FReference;
    std::size_t FReferenceCount = 0;
    bool FResync = false;  // skip to the next end-of-line code first
    int FTwoDLeft = 0;     // two-dimensional rows before the next one-dimensional one
    bool FDone = false;
};

// An end-of-line code at the position, after any number of fill zeros. The
// rows' own codes never start with more than seven zeros, so eleven or more
// can only be fill or an end of line; zeros up to the end of the data are the
// end.
TEolCheck TFaxRows::SkipEol() {
    const std::uint32_t next = FBits.Peek(12);
    if (next == 1) {
        FBits.Skip(12);
        return TEolCheck::Eol;
    }
    if (next != 0) return TEolCheck::None;
    while (!FBits.Exhausted()) {
        const std::uint32_t word = FBits.Peek(32);
        if (word == 0) {
            FBits.Skip(32);
            continue;
        }
        FBits.Skip(std::countl_zero(word) + 1);
        return TEolCheck::Eol;
    }
    return TEolCheck::End;
}

// Consumes bits up to and including the next end-of-line code.
bool TFaxRows::SeekEol() {
    int zeros = 0;
    while (!FBits.Exhausted()) {
        const bool one = FBits.Peek(1) != 0;
        FBits.Skip(1);
        if (!one) {
            ++zeros;
        } else if (zeros >= 11) {
            return true;
        } else {
            zeros = 0;
        }
    }
    return false;
}

bool TFaxRows::Next() {
    if (FDone) return false;
    const int k = FParams.K;
    bool eol = false;
    if (FResync) {
        FResync = false;
        if (!SeekEol()) return Finish();
        eol = true;
    } else {
        // Group 3 rows with end-of-line codes are aligned by the fill before
        // those codes.
        if (FParams.EncodedByteAlign && (k < 0 || !FParams.EndOfLine)) FBits.AlignToByte();
        const TEolCheck check = SkipEol();
        if (check == TEolCheck::End) return Finish();
        eol = check == TEolCheck::Eol;
    }
    bool twoD = k < 0;
    if (k > 0) {
        // Mixed coding: the bit after an end-of-line code tells the row's
        // coding (1 for one-dimensional). Rows without that code keep the
        // cycle of one one-dimensional row and K - 1 two-dimensional ones.
        if (eol) {
            if (FBits.Exhausted()) return Finish();
            twoD = FBits.Peek(1) == 0;
            FBits.Skip(1);
        } else {
            twoD = FTwoDLeft > 0;
        }
        FTwoDLeft = twoD ? std::max(FTwoDLeft - 1, 0) : k - 1;
    }
    // A second end-of-line code ends the block (end of facsimile block, or
    // return to control).
    if (eol && SkipEol() != TEolCheck::None) return Finish();

    TRowState state{FBits, FCoding.data(), 0, FCoding.size() - kSentinels};
    const TRow row = twoD ? ReadRow2D(state) : ReadRow1D(state);
    FBits = state.Bits;
    if (row == TRow::Nothing) return Finish();
    if (row == TRow::Damaged) {
        if (FParams.EndOfLine && k >= 0)
            FResync = true;
        else
            FDone = true;
    }
    std::fill_n(FCoding.begin() + static_cast<std::ptrdiff_t>(state.Count), kSentinels, FWidth);
    FCoding.swap(FReference);
    FReferenceCount = state.Count;
    return true;
}

// A run of one colour: make-up codes, then a terminating code. Gives the
// length, which exceeds the width for an overrun, kRunEol at an end-of-line
// code (not consumed), or kRunBad.
inline int TFaxRows::ReadRun(TRowState& row, bool black) const {
    int run = 0;
    for (;;) {
        const TEntry entry = black ? LookupBlack(row.Bits.Peek(13)) : LookupWhite(row.Bits.Peek(12));
        if (entry.Length == 0 || entry.Value == kEol) return row.Bits.Peek(12) <= 1 ? kRunEol : kRunBad;
        row.Bits.Skip(entry.Length);
        if (row.Bits.Overrun()) return kRunBad;
        row.Progress = true;
        run += entry.Value;
        if (entry.Value < 64 || run > FWidth) return run;
    }
}

// Ends a row early: the part from `position` on is white. A row in which no
// code was read is not a row.
TFaxRows::TRow TFaxRows::Stop(TRowState& row, TRow status, int position) {
    if (!row.Progress) return TRow::Nothing;
    if (row.Count % 2 == 1) AddChange(row, position);
    return status;
}

TFaxRows::TRow TFaxRows::ReadRow1D(TRowState& row) {
    int a0 = 0;
    bool black = false;
    while (a0 < FWidth) {
        const int run = ReadRun(row, black);
        if (run < 0) return Stop(row, run == kRunEol ? TRow::Whole : TRow::Damaged, a0);
        a0 += run;
        if (a0 > FWidth) return Stop(row, TRow::Damaged, FWidth);
        AddChange(row, a0);
        black = !black;
    }
    return TRow::Whole;
}

TFaxRows::TRow TFaxRows::ReadRow2D(TRowState& row) {
    const int* const ref = FReference.data();
    int a0 = -1;  // before the first pixel
    bool black = false;
    std::size_t b = 0;  // index of b1 in the reference row
    const auto findB1 = [&] {
        while (b > 0 && ref[b - 1] > a0) --b;
        while (ref[b] <= a0) ++b;
        if ((b & 1) != static_cast<std::size_t>(black)) ++b;
    };
    while (a0 < FWidth) {
        const TEntry mode = kModes[row.Bits.Peek(7)];
        // No code, an end of line, or an extension (uncompressed mode and
        // the like, which is not read).
        if (mode.Length == 0 || mode.Value == mdExtension) {
            const bool eol = row.Bits.Peek(12) <= 1;
            return Stop(row, eol ? TRow::Whole : TRow::Damaged, std::max(a0, 0));
        }
        row.Bits.Skip(mode.Length);
        if (row.Bits.Overrun()) return Stop(row, TRow::Damaged, std::max(a0, 0));
        row.Progress = true;
        switch (mode.Value) {
            case mdPass:
                findB1();
                a0 = ref[b + 1];
                break;
            case mdHorizontal: {
                const int start = std::max(a0, 0);
                const int first = ReadRun(row, black);
                if (first < 0) return Stop(row, first == kRunEol ? TRow::Whole : TRow::Damaged, start);
                const int a1 = start + first;
                if (a1 > FWidth) return Stop(row, TRow::Damaged, FWidth);
                AddChange(row, a1);
                const int second = ReadRun(row, !black);
                if (second < 0) return Stop(row, second == kRunEol ? TRow::Whole : TRow::Damaged, a1);
                const int a2 = a1 + second;
                if (a2 > FWidth) return Stop(row, TRow::Damaged, FWidth);
                AddChange(row, a2);
                a0 = a2;
                break;
            }
            default: {  // vertical modes
                static constexpr int kOffsets[] = {0, 1, 2, 3, -1, -2, -3};
                findB1();
                const int a1 = ref[b] + kOffsets[mode.Value - mdV0];
                if (a1 < a0 || a1 < 0) return Stop(row, TRow::Damaged, std::max(a0, 0));
                if (a1 > FWidth) return Stop(row, TRow::Damaged, FWidth);
                AddChange(row, a1);
                a0 = a1;
                black = !black;
                break;
            }
        }
    }
    return TRow::Whole;
}

// Clears the bits [from, to) of a packed row.
void ClearBits(std::uint8_t* row, int from, int to) {
    if (from >= to) return;
    const int first = from >> 3;
    const int last = to >> 3;
    const unsigned head = 0xFFu >> (from & 7);  // bits from `from` to the byte's end
    const unsigned tail = 0xFFu >> (to & 7);    // bits from `to` to the byte's end
    if (first == last) {
        row[first] = static_cast<std::uint8_t>(row[first] & ~(head & ~tail));
        return;
    }
    row[first] = static_cast<std::uint8_t>(row[first] & ~head);
    std::memset(row + first + 1, 0, static_cast<std::size_t>(last - first - 1));
    if ((to & 7) != 0) row[last] = static_cast<std::uint8_t>(row[last] & tail);
}

// Decodes every row and hands each to `write` with its place in the output.
template <typename Write>
TzpFaxImage DecodeRows(std::span<const std::uint8_t> data, const TzpFaxParams& params, std::size_t rowBytes,
                       Write write) {
    TzpFaxImage image;
    if (params.Columns <= 0) return image;
    const auto limitError = [] { return ELimitExceeded(LimitMessage("fax image pixels", kMaxFaxPixels)); };
    if (params.Columns > kMaxFaxPixels) throw limitError();
    const long long maxRows = kMaxFaxPixels / params.Columns;
    // Rows to decode: those asked for, else as many as the data holds,
    // counted by a first pass. Either way the output is allocated once
    // (growing it row by row costs more than decoding twice) and never past
    // the limit; when the rows were counted, an image over the limit is
    // refused before anything is allocated.
    long long wanted = params.Rows;
    if (wanted <= 0) {
        TFaxRows counter(data, params);
        wanted = 0;
        while (wanted <= maxRows && counter.Next()) ++wanted;
        if (wanted > maxRows) throw limitError();
    }
    // Each row takes at least one bit.
    const long long possible = std::min({wanted, maxRows, static_cast<long long>(data.size()) * 8});
    image.Pixels.reserve(static_cast<std::size_t>(possible) * rowBytes);
    TFaxRows rows(data, params);
    while (image.Rows < wanted && rows.Next()) {
        if (image.Rows >= maxRows) throw limitError();
        const std::size_t at = static_cast<std::size_t>(image.Rows) * rowBytes;
        image.Pixels.resize(at + rowBytes);
        write(image.Pixels.data() + at, rows.Changes());
        ++image.Rows;
    }
    return image;
}

}  // namespace

TzpFaxImage DecodeFaxG3(std::span<const std::uint8_t> data, const TzpFaxParams& params) {
    const int width = params.Columns;
    const std::uint8_t white = params.BlackIs1 ? 0 : 255;
    const std::uint8_t black = static_cast<std::uint8_t>(~white);
    return DecodeRows(data, params, static_cast<std::size_t>(std::max(width, 0)),
                      [&](std::uint8_t* row, std::span<const int> changes) {
                          std::memset(row, white, static_cast<std::size_t>(width));
                          for (std::size_t i = 0; i < changes.size(); i += 2) {
                              const int end = i + 1 < changes.size() ? changes[i + 1] : width;
                              std::memset(row + changes[i], black, static_cast<std::size_t>(end - changes[i]));
                          }
                      });
}

TzpFaxImage DecodeFaxG4(std::span<const std::uint8_t> data, const TzpFaxParams& params) {
    const int width = params.Columns;
    const std::size_t rowBytes = (static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
    const int spare = static_cast<int>(rowBytes * 8) - width;
    return DecodeRows(data, params, rowBytes, [&](std::uint8_t* row, std::span<const int> changes) {
        std::memset(row, 0xFF, rowBytes);
        for (std::size_t i = 0; i < changes.size(); i += 2)
            ClearBits(row, changes[i], i + 1 < changes.size() ? changes[i + 1] : width);
        if (params.BlackIs1)
            for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
        if (spare > 0) row[rowBytes - 1] = static_cast<std::uint8_t>(row[rowBytes - 1] & (0xFFu << spare));
    });
}

}  // namespace tolvane
