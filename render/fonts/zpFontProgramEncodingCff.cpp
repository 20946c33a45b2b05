// The built-in encoding of a bare CFF program (one font, not CID-keyed):
// the Top DICT's Encoding and charset, the glyph names from the standard
// strings and the String INDEX. Every read is bounds-checked; a program
// whose structures do not fit its bytes has no encoding.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "render/fonts/zpFontProgramEncoding.h"

namespace tolvane {

namespace {

// The strings every CFF program knows, by SID.
constexpr std::string_view kStandardStrings[] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
    "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "exclamdown", "cent", "sterling",
    "fraction", "yen", "florin", "section", "currency", "quotesingle", "quotedblleft", "guillemotleft",
    "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger", "daggerdbl", "periodcentered", "paragraph",
    "bullet", "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand",
    "questiondown", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring",
    "cedilla", "hungarumlaut", "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash", "Oslash", "OE",
    "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe", "germandbls", "onesuperior", "logicalnot", "mu",
    "trademark", "Eth", "onehalf", "plusminus", "Thorn", "onequarter", "divide", "brokenbar", "degree", "thorn",
    "threequarters", "twosuperior", "registered", "minus", "eth", "multiply", "threesuperior", "copyright",
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex",
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex",
    "Odieresis", "Ograve", "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute",
    "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "ccedilla", "eacute",
    "ecircumflex", "edieresis", "egrave", "iacute", "icircumflex", "idieresis", "igrave", "ntilde", "oacute",
    "ocircumflex", "odieresis", "ograve", "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave",
    "yacute", "ydieresis", "zcaron", "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior",
    "ampersandsmall", "Acutesmall", "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader",
    "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle",
    "sevenoldstyle", "eightoldstyle", "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior",
    "questionsmall", "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior",
    "msuperior", "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi", "ffl",
    "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall", "Asmall",
    "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall",
    "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall",
    "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall", "exclamdownsmall",
    "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall", "Dieresissmall", "Brevesmall", "Caronsmall",
    "Dotaccentsmall", "Macronsmall", "figuredash", "hypheninferior", "Ogoneksmall", "Ringsmall", "Cedillasmall",
    "questiondownsmall", "oneeighth", "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds",
    "zerosuperior", "foursuperior", "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior",
    "ninesuperior", "zeroinferior", "oneinferior", "twoinferior", "threeinferior", "fourinferior", "fiveinferior",
    "sixinferior", "seveninferior", "eightinferior", "nineinferior", "centinferior", "dollarinferior",
    "periodinferior", "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall", "Atildesmall",
    "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall", "Ecircumflexsmall",
    "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall", "Idieresissmall", "Ethsmall",
    "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall", "Odieresissmall", "OEsmall",
    "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall", "Udieresissmall", "Yacutesmall",
    "Thornsmall", "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black", "Bold", "Book", "Light",
    "Medium", "Regular", "Roman", "Semibold",
};
// SIDs below this count name standard strings; SID 391 is item 0 of the String INDEX, so SID 395
// reads item 4.
constexpr std::size_t kStandardStringCount = std::size(kStandardStrings);
static_assert(kStandardStringCount == 391);

// The last SID of the ISOAdobe charset (charset offset 0).
constexpr std::uint32_t kIsoAdobeLastSid = 228;

// Top DICT operators.
constexpr int kOpCharset = 15;
constexpr int kOpEncoding = 16;
constexpr int kOpCharStrings = 17;
constexpr int kOpEscape = 12;
// Escaped operators are numbered 1200 plus their second byte, as ReadTopDict forms them, so 12 30
// becomes 1230.
constexpr int kOpRos = 1200 + 30;  // 12 30: the program is CID-keyed
// Caps the operand stack, so a DICT made only of numbers cannot grow the vector without bound;
// reaching the cap rejects the DICT.
constexpr std::size_t kMaxDictOperands = 48;

// Big-endian unsigned of `size` bytes at `pos`; nothing past the end.
std::optional<std::uint32_t> ReadUnsigned(std::string_view data, std::size_t pos, std::size_t size) {
    // Written as a subtraction so that pos + size cannot overflow; pos is checked first so the
    // subtraction cannot wrap. Callers pass sizes of 1 to 4.
    if (pos > data.size() || data.size() - pos < size) return std::nullopt;
    std::uint32_t value = 0;
    // Bytes 0x01 0x2C give 0x012C = 300.
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(data[pos + i]);
    return value;
}

// An INDEX: a count, then count + 1 offsets, then the objects.
class TzpCffIndex {
public:
    // The INDEX at `pos`; nothing when its offsets or last object do not fit the data.
    static std::optional<TzpCffIndex> Read(std::string_view data, std::size_t pos) {
        const auto count = ReadUnsigned(data, pos, 2);
        if (!count) return std::nullopt;
        TzpCffIndex index(data);
        index.FCount = *count;
        // An empty INDEX is only its two count bytes, with no offSize byte and no offsets.
        if (*count == 0) {
            index.FEnd = pos + 2;
            return index;
        }
        const auto offSize = ReadUnsigned(data, pos + 2, 1);
        if (!offSize || *offSize < 1 || *offSize > 4) return std::nullopt;
        index.FOffSize = *offSize;
        index.FOffsets = pos + 3;
        // For count 3 and offSize 1 there are 4 offset bytes. The count is at most 65535, so the
        // product cannot overflow. The offSize read already proved pos + 3 <= size, so the check
        // below cannot wrap.
        const std::size_t offsetsSize = (std::size_t{*count} + 1) * *offSize;
        if (data.size() - index.FOffsets < offsetsSize) return std::nullopt;
        // Offsets are 1-based from the last offset byte. With pos 4, count 3 and offSize 1:
        // FOffsets is 7, FBase is 10, and object data starts at byte 11.
        index.FBase = index.FOffsets + offsetsSize - 1;  // offsets count from 1
        const auto last = index.Offset(*count);
        // The last offset must be at least 1 and the object data must fit. In the example, a last
        // offset of 10 puts FEnd at 20, just past data bytes 11 to 19.
        if (!last || *last < 1 || *last > data.size() - index.FBase) return std::nullopt;
        index.FEnd = index.FBase + *last;
        return index;
    }

    std::uint32_t Count() const { return FCount; }
    // The first byte after the INDEX.
    std::size_t End() const { return FEnd; }
    // Object i; nothing when out of range or its offsets are out of order.
    std::optional<std::string_view> Item(std::uint32_t i) const {
        if (i >= FCount) return std::nullopt;
        const auto start = Offset(i);
        const auto end = Offset(i + 1);
        // Each item is checked on its own, so one bad offset loses only that object and not the
        // whole INDEX.
        if (!start || !end || *start < 1 || *end < *start || FBase + *end > FEnd) return std::nullopt;
        return FData.substr(FBase + *start, *end - *start);
    }

private:
    // Only Read constructs an INDEX, so every instance has passed the checks on its count, offSize
    // and last offset.
    explicit TzpCffIndex(std::string_view data) : FData(data) {}
    std::optional<std::uint32_t> Offset(std::uint32_t i) const {
        return ReadUnsigned(FData, FOffsets + std::size_t{i} * FOffSize, FOffSize);
    }

    // A view only: the program bytes must outlive the INDEX.
    std::string_view FData;
    std::uint32_t FCount = 0;
    std::uint32_t FOffSize = 0;
    std::size_t FOffsets = 0;
    std::size_t FBase = 0;
    std::size_t FEnd = 0;
};

// Charset and Encoding default to 0, so a DICT without them means the ISOAdobe charset and the
// Standard encoding. A missing CharStrings makes ReadCff give nothing.
struct TzpTopDict {
    std::int64_t Charset = 0;
    std::int64_t Encoding = 0;
    std::optional<std::int64_t> CharStrings;
    bool CidKeyed = false;
};

// The entries of the Top DICT this reader needs; nothing for a malformed DICT.
std::optional<TzpTopDict> ReadTopDict(std::string_view dict) {
    TzpTopDict top;
    std::vector<std::int64_t> operands;
    std::size_t pos = 0;
    const auto byte = [&](std::size_t at) { return static_cast<int>(static_cast<unsigned char>(dict[at])); };
    while (pos < dict.size()) {
        const int b0 = byte(pos);
        if (b0 <= 21) {
            int op = b0;
            ++pos;
            if (b0 == kOpEscape) {
                if (pos >= dict.size()) return std::nullopt;
                op = 1200 + byte(pos++);
            }
            // Each wanted operator takes its last operand; an operator with no operands is
            // ignored.
            if (!operands.empty()) {
                if (op == kOpCharset) top.Charset = operands.back();
                else if (op == kOpEncoding) top.Encoding = operands.back();
                else if (op == kOpCharStrings) top.CharStrings = operands.back();
            }
            // Set whatever the operands, so any ROS marks the program CID-keyed and ReadCff
            // rejects it.
            if (op == kOpRos) top.CidKeyed = true;
            // Operands apply only to the operator that follows them, so the stack is cleared after
            // every operator.
            operands.clear();
            continue;
        }
        // Checked before decoding, so even a real or malformed operand cannot exceed the cap.
        if (operands.size() >= kMaxDictOperands) return std::nullopt;
        std::int64_t value = 0;
        if (b0 == 28 || b0 == 29) {
            const std::size_t size = b0 == 28 ? 2 : 4;
            const auto raw = ReadUnsigned(dict, pos + 1, size);
            if (!raw) return std::nullopt;
            // Casting to a signed width sign-extends: 28 0xFF 0x38 gives -200.
            value = size == 2 ? static_cast<std::int16_t>(*raw) : static_cast<std::int32_t>(*raw);
            pos += 1 + size;
        } else if (b0 == 30) {
            // A real: nibbles up to the end nibble 0xF. No offset is a real, so its value is not needed.
            ++pos;
            for (;;) {
                if (pos >= dict.size()) return std::nullopt;
                const int nibbles = byte(pos++);
                // Either nibble may hold the end marker 0xF. The real is pushed as 0, which keeps
                // the operand count right.
                if ((nibbles >> 4) == 0xF || (nibbles & 0xF) == 0xF) break;
            }
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte gives -107 to 107; byte 139 is 0.
            value = b0 - 139;
            ++pos;
        } else if (b0 >= 247 && b0 <= 254) {
            if (pos + 1 >= dict.size()) return std::nullopt;
            const int b1 = byte(pos + 1);
            // For example, 247 0 gives 108, 250 255 gives 1131, 251 0 gives -108 and 254 255 gives
            // -1131.
            value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
            pos += 2;
        } else {
            // Bytes 22 to 27, 31 and 255.
            return std::nullopt;  // reserved
        }
        operands.push_back(value);
    }
    return top;
}

// An offset from the Top DICT that points inside the data (offsets 0 and 1
// name the predefined charsets and encodings and are handled before).
std::optional<std::size_t> OffsetInto(std::string_view data, std::int64_t offset) {
    // Zero, negative and past-the-end offsets are refused, so at least one byte can be read at a
    // returned offset.
    if (offset <= 0 || static_cast<std::uint64_t>(offset) >= data.size()) return std::nullopt;
    return static_cast<std::size_t>(offset);
}

// The SID of every glyph; nothing when a custom charset is cut short.
// The Expert charsets are not kept: their glyphs read as .notdef.
std::optional<std::vector<std::uint32_t>> CharsetSids(std::string_view data, std::int64_t offset,
                                                      std::uint32_t glyphCount) {
    // Every SID starts at 0 (.notdef). Glyph 0 is never written by a custom charset.
    std::vector<std::uint32_t> sids(glyphCount, 0);
    if (offset == 0) {
        // ISOAdobe maps glyph n to SID n up to SID 228; glyphs beyond it stay .notdef.
        for (std::uint32_t gid = 0; gid < glyphCount && gid <= kIsoAdobeLastSid; ++gid) sids[gid] = gid;
        return sids;
    }
    // Offsets 1 and 2 name the Expert and ExpertSubset charsets, which are left as all .notdef.
    if (offset == 1 || offset == 2) return sids;
    const auto at = OffsetInto(data, offset);
    if (!at) return std::nullopt;
    const std::uint32_t format = static_cast<unsigned char>(data[*at]);
    if (format > 2) return std::nullopt;
    std::size_t pos = *at + 1;
    // Custom charsets leave out glyph 0, so their first entry belongs to glyph 1.
    std::uint32_t gid = 1;
    while (gid < glyphCount) {
        const auto first = ReadUnsigned(data, pos, 2);
        if (!first) return std::nullopt;
        if (format == 0) {
            // Format 0 holds one 2-byte SID per glyph.
            sids[gid++] = *first;
            pos += 2;
            continue;
        }
        // Format 1 stores nLeft in 1 byte and format 2 in 2 bytes.
        const std::size_t leftSize = format == 1 ? 1 : 2;
        const auto left = ReadUnsigned(data, pos + 2, leftSize);
        if (!left) return std::nullopt;
        // A range covers left + 1 glyphs: first 34 and left 2 give SIDs 34, 35 and 36. A range
        // that runs past glyphCount is cut off. Every pass advances gid, so the loop ends.
        for (std::uint32_t k = 0; k <= *left && gid < glyphCount; ++k) sids[gid++] = *first + k;
        pos += 2 + leftSize;
    }
    return sids;
}

// Turns an encoding's codes into glyph names through the charset SIDs. The String INDEX is held by
// reference and must outlive the reader.
class TzpCffEncodingReader {
public:
    TzpCffEncodingReader(std::string_view data, const TzpCffIndex& strings, std::vector<std::uint32_t> sids)
        : FData(data), FStrings(strings), FSids(std::move(sids)) {}

    // The custom encoding at `pos` (format 0 or 1, supplements when the high bit is set).
    std::optional<TzpProgramGlyphNames> Read(std::size_t pos) {
        TzpProgramGlyphNames names;
        const auto format = ReadUnsigned(FData, pos, 1);
        const auto count = ReadUnsigned(FData, pos + 1, 1);
        if (!format || !count) return std::nullopt;
        pos += 2;
        std::uint32_t gid = 1;
        // The low 7 bits are the format; the high bit says supplements follow the codes.
        switch (*format & 0x7F) {
            case 0:  // one code per glyph, from glyph 1 on
                // Format 0 gives glyph i + 1 the i-th code: codes 65 and 66 name glyphs 1 and 2.
                for (std::uint32_t i = 0; i < *count; ++i, ++gid) {
                    const auto code = ReadUnsigned(FData, pos++, 1);
                    if (!code) return std::nullopt;
                    names[*code] = GlyphName(gid);
                }
                break;
            case 1:  // ranges of consecutive codes
                for (std::uint32_t i = 0; i < *count; ++i) {
                    const auto first = ReadUnsigned(FData, pos, 1);
                    const auto left = ReadUnsigned(FData, pos + 1, 1);
                    if (!first || !left) return std::nullopt;
                    pos += 2;
                    // Codes above 255 are skipped but still consume glyphs. With first 250 and
                    // left 10, codes 250 to 255 get glyphs 1 to 6, and 256 to 260 use up glyphs 7
                    // to 11.
                    for (std::uint32_t code = *first; code <= *first + *left; ++code, ++gid) {
                        if (code <= 255) names[code] = GlyphName(gid);
                    }
                }
                break;
            default:
                return std::nullopt;
        }
        // Each supplement is a code and a 2-byte SID, 3 bytes in all. It is read after the main
        // table, so it replaces any name that code already had.
        if (*format & 0x80) {
            const auto supplements = ReadUnsigned(FData, pos++, 1);
            if (!supplements) return std::nullopt;
            for (std::uint32_t i = 0; i < *supplements; ++i, pos += 3) {
                const auto code = ReadUnsigned(FData, pos, 1);
                const auto sid = ReadUnsigned(FData, pos + 1, 2);
                if (!code || !sid) return std::nullopt;
                // Supplements name the SID directly, without going through the charset.
                names[*code] = std::string(SidName(*sid));
            }
        }
        return names;
    }

private:
    std::string GlyphName(std::uint32_t gid) const {
        // A glyph beyond the charset, which can happen when the encoding lists more glyphs than
        // CharStrings has, gets no name.
        return gid < FSids.size() ? std::string(SidName(FSids[gid])) : std::string();
    }

    // The string of a SID; empty for .notdef and SIDs the String INDEX lacks.
    std::string_view SidName(std::uint32_t sid) const {
        // Returning empty for SID 0 leaves .notdef codes unnamed, the same as uncovered codes.
        if (sid == 0) return {};
        if (sid < kStandardStringCount) return kStandardStrings[sid];
        return FStrings.Item(sid - static_cast<std::uint32_t>(kStandardStringCount)).value_or(std::string_view());
    }

    std::string_view FData;
    const TzpCffIndex& FStrings;
    std::vector<std::uint32_t> FSids;
};

std::optional<TzpProgramGlyphNames> ReadCff(std::string_view data) {
    // The header needs major version 1 and a header size of at least 4.
    const auto major = ReadUnsigned(data, 0, 1);
    const auto headerSize = ReadUnsigned(data, 2, 1);
    if (!major || *major != 1 || !headerSize || *headerSize < 4) return std::nullopt;
    // The Name, Top DICT and String INDEXes follow one another, each starting at the End of the
    // one before. A failure anywhere in the chain leaves everything after it empty.
    const auto names = TzpCffIndex::Read(data, *headerSize);
    const auto topDicts = names ? TzpCffIndex::Read(data, names->End()) : std::nullopt;
    const auto strings = topDicts ? TzpCffIndex::Read(data, topDicts->End()) : std::nullopt;
    // Only the first Top DICT is read, as the program holds one font.
    const auto topData = strings ? topDicts->Item(0) : std::nullopt;
    const auto top = topData ? ReadTopDict(*topData) : std::nullopt;
    if (!top || top->CidKeyed || !top->CharStrings) return std::nullopt;

    // The Standard encoding needs no charset or glyph count.
    if (top->Encoding == 0) return StandardGlyphNames();
    if (top->Encoding == 1) return std::nullopt;  // Expert: not kept
    const auto encodingAt = OffsetInto(data, top->Encoding);
    const auto charStringsAt = OffsetInto(data, *top->CharStrings);
    const auto charStrings = charStringsAt ? TzpCffIndex::Read(data, *charStringsAt) : std::nullopt;
    // The glyph count comes from the CharStrings INDEX; a program with no glyphs has no encoding.
    if (!encodingAt || !charStrings || charStrings->Count() == 0) return std::nullopt;
    auto sids = CharsetSids(data, top->Charset, charStrings->Count());
    if (!sids) return std::nullopt;
    // A parsed top implies strings was read, so the dereference holds. The reader is a temporary,
    // so it does not outlive the String INDEX it refers to.
    return TzpCffEncodingReader(data, *strings, std::move(*sids)).Read(*encodingAt);
}

}  // namespace

std::optional<TzpProgramGlyphNames> CffProgramEncoding(std::string_view program) {
    try {
        auto names = ReadCff(program);
        // An encoding that names no code is treated the same as having none.
        if (!names || std::all_of(names->begin(), names->end(), [](const std::string& n) { return n.empty(); }))
            return std::nullopt;
        return names;
    } catch (const std::exception&) {
        return std::nullopt;  // out of memory for the glyph table of a huge charset
    }
}

}  // namespace tolvane
