/*
 * Tokenizes CMap text with TzpCMapLexer, and TzpCMapReader walks the tokens, passing each
 * begin…end block's entries to a handler per entry kind that appends to one TzpCMapData. Inside a
 * block each token carries a flag for a preceding line break, so entries are grouped by line. An
 * array is read at once into the reader's FArray and takes one slot of the entry as its ArrayOpen
 * token, which the bfrange handler then expands. A begin word met inside an unclosed block is
 * parked in FPending and returned to the main loop as its next token. ReadCode splits byte strings
 * into codes by the parsed code spaces, and TzpCodeIntervals flattens overlapping ranges so that
 * earlier ones win.
 */
#include "render/fonts/zpCMap.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include "base/zpPDFUtils.h"
#include "render/fonts/zpGlyphList.h"

namespace tolvane {

namespace {

// End is what Next returns once the data is used up, and every token loop below stops on it.
enum class TzpTokenKind : std::uint8_t { End, Hex, String, Name, Word, ArrayOpen, ArrayClose };

struct TzpToken {
    TzpTokenKind Kind = TzpTokenKind::End;
    std::string Bytes;   // Hex: the decoded bytes; String: the bytes; Name: without slash; Word: the text
    std::size_t Digits = 0;  // Hex: number of digits
    // ReadBlock discards a half-built entry when this is set; a line break ending a % comment also
    // sets it.
    bool NewLine = false;    // a line break came before the token
};

// These characters end a name or a bare word; '%' is included so a comment straight after a word
// still starts a comment.
bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

class TzpCMapLexer {
public:
    explicit TzpCMapLexer(std::string_view data) : FData(data) {}

    // Any other character becomes part of a Word token, so the caller never sees an error and gets
    // End only at the end of the data.
    TzpToken Next() {
        bool newLine = false;
        while (FPos < FData.size()) {
            const char c = FData[FPos];
            if (IsPDFWhiteSpace(c)) {
                // A % comment stops at its line break rather than past it, so the break is
                // consumed here and still marks the next token.
                newLine = newLine || c == '\n' || c == '\r';
                ++FPos;
            } else if (c == '%') {
                while (FPos < FData.size() && FData[FPos] != '\n' && FData[FPos] != '\r') ++FPos;
            } else {
                break;
            }
        }
        TzpToken token;
        token.NewLine = newLine;
        if (FPos >= FData.size()) return token;
        const char c = FData[FPos];
        if (c == '<') {
            if (FPos + 1 < FData.size() && FData[FPos + 1] == '<') {  // a dictionary: not used by mappings
                FPos += 2;
                token.Kind = TzpTokenKind::Word;
                token.Bytes = "<<";
                return token;
            }
            ++FPos;
            std::string digits;
            // Characters other than hex digits inside <...> are dropped, so "<00 41>" and "<0041>"
            // both give the bytes 00 41 with Digits 4.
            while (FPos < FData.size() && FData[FPos] != '>') {
                if (HexDigitValue(static_cast<unsigned char>(FData[FPos])) >= 0) digits.push_back(FData[FPos]);
                ++FPos;
            }
            // A hex string without '>' simply ends with the data.
            if (FPos < FData.size()) ++FPos;
            token.Kind = TzpTokenKind::Hex;
            token.Digits = digits.size();
            token.Bytes = HexToBytes(digits);
            return token;
        }
        if (c == '(') {
            token.Kind = TzpTokenKind::String;
            ReadLiteral(token.Bytes);
            return token;
        }
        if (c == '[' || c == ']') {
            ++FPos;
            token.Kind = c == '[' ? TzpTokenKind::ArrayOpen : TzpTokenKind::ArrayClose;
            return token;
        }
        if (c == '/') {
            ++FPos;
            token.Kind = TzpTokenKind::Name;
            while (FPos < FData.size() && !IsPDFWhiteSpace(FData[FPos]) && !IsDelimiter(FData[FPos]))
                token.Bytes.push_back(FData[FPos++]);
            return token;
        }
        token.Kind = TzpTokenKind::Word;
        if (IsDelimiter(c)) {  // a stray ")", ">", "{" or "}"
            token.Bytes.push_back(c);
            ++FPos;
            return token;
        }
        // An operator or a number such as "12" runs to the next white space or delimiter; NumberOf
        // later decides whether it is a number.
        while (FPos < FData.size() && !IsPDFWhiteSpace(FData[FPos]) && !IsDelimiter(FData[FPos]))
            token.Bytes.push_back(FData[FPos++]);
        return token;
    }

private:
    // Balanced inner parentheses are kept as text and the closing one is not; an unbalanced string
    // runs to the end of the data.
    void ReadLiteral(std::string& out) {
        ++FPos;  // "("
        int depth = 1;
        while (FPos < FData.size()) {
            const char c = FData[FPos++];
            if (c == '\\' && FPos < FData.size()) {
                const char e = FData[FPos++];
                switch (e) {
                    case 'n': out.push_back('\n'); break;
                    case 'r': out.push_back('\r'); break;
                    case 't': out.push_back('\t'); break;
                    case 'b': out.push_back('\b'); break;
                    case 'f': out.push_back('\f'); break;
                    default:
                        // Up to three octal digits make one byte with higher bits dropped: "\101"
                        // gives 65, and "\501" gives 321 & 0xFF, also 65.
                        if (e >= '0' && e <= '7') {
                            int value = e - '0';
                            for (int k = 0; k < 2 && FPos < FData.size() && FData[FPos] >= '0' && FData[FPos] <= '7'; ++k)
                                value = value * 8 + (FData[FPos++] - '0');
                            out.push_back(static_cast<char>(value & 0xFF));
                        } else if (e != '\n' && e != '\r') {
                            out.push_back(e);
                        }
                }
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return;
            out.push_back(c);
        }
    }

    std::string_view FData;
    std::size_t FPos = 0;
};

// <0041> gives value 0x41 with Bytes 2, so the width set by leading zeros is kept; empty strings,
// strings over 4 bytes and every other token kind give nothing.
std::optional<TzpCodeRange> CodeOf(const TzpToken& token) {
    if (token.Kind != TzpTokenKind::Hex && token.Kind != TzpTokenKind::String) return std::nullopt;
    if (token.Bytes.empty() || token.Bytes.size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (const char b : token.Bytes) value = (value << 8) | static_cast<unsigned char>(b);
    return TzpCodeRange{value, value, static_cast<std::uint8_t>(token.Bytes.size())};
}

// UTF-16BE bytes to text (an odd final byte is dropped); cut at the limit.
std::u16string Utf16Of(const std::string& bytes) {
    std::u16string out;
    // Units are built high byte first, so <00410042> gives u"AB".
    for (std::size_t i = 0; i + 1 < bytes.size() && out.size() < kMaxCMapDestinationUnits; i += 2)
        out.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                            static_cast<unsigned char>(bytes[i + 1])));
    // A single byte is a one-byte destination code.
    if (bytes.size() == 1) out.push_back(static_cast<unsigned char>(bytes[0]));
    return out;
}

// Only bare words count; the range check keeps a negative or oversized value from wrapping in the
// cast.
std::optional<std::uint32_t> NumberOf(const TzpToken& token) {
    if (token.Kind != TzpTokenKind::Word) return std::nullopt;
    const auto value = TryStrToInt64(token.Bytes);
    if (!value || *value < 0 || *value > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

class TzpCMapReader {
public:
    explicit TzpCMapReader(std::string_view data) : FLexer(data) {}

    TzpCMapData Read() {
        std::string lastName;
        std::int64_t lastNumber = -1;  // the number just read, -1 after anything else
        for (TzpToken token = NextToken(); token.Kind != TzpTokenKind::End; token = NextToken()) {
            if (token.Kind == TzpTokenKind::Name) {
                lastName = token.Bytes;
                lastNumber = -1;
                continue;
            }
            // Strings and arrays outside blocks are skipped without resetting lastNumber.
            if (token.Kind != TzpTokenKind::Word) continue;
            const std::string& word = token.Bytes;
            if (word == "begincodespacerange") ReadBlock("endcodespacerange", 2, &TzpCMapReader::Codespace);
            else if (word == "beginbfchar") ReadBlock("endbfchar", 2, &TzpCMapReader::BfChar);
            else if (word == "beginbfrange") ReadBlock("endbfrange", 3, &TzpCMapReader::BfRange);
            else if (word == "begincidchar") ReadBlock("endcidchar", 2, &TzpCMapReader::CidChar);
            else if (word == "begincidrange") ReadBlock("endcidrange", 3, &TzpCMapReader::CidRange);
            else if (word == "usecmap") FData.UseCMap = lastName;
            else if (word == "def" && lastName == "WMode" && lastNumber >= 0) FData.WMode = static_cast<int>(lastNumber & 1);
            // This runs after the dispatch so def can see the number before it: in "/WMode 1 def"
            // the word 1 sets lastNumber to 1, def stores 1 & 1, and def itself resets lastNumber
            // to -1.
            const auto number = NumberOf(token);
            lastNumber = number ? static_cast<std::int64_t>(*number) : -1;
        }
        return std::move(FData);
    }

private:
    using TzpEntryHandler = void (TzpCMapReader::*)(std::vector<TzpToken>&);

    // Reads entries of `arity` tokens (an array counts as one) until the end
    // word. An entry left incomplete at a line break is dropped, so one
    // malformed line does not shift the entries after it.
    void ReadBlock(std::string_view endWord, std::size_t arity, TzpEntryHandler handler) {
        std::vector<TzpToken> entry;
        for (TzpToken token = FLexer.Next(); token.Kind != TzpTokenKind::End; token = FLexer.Next()) {
            if (token.NewLine) entry.clear();
            if (token.Kind == TzpTokenKind::Word && token.Bytes == endWord) return;
            if (token.Kind == TzpTokenKind::Word && token.Bytes.starts_with("begin")) {  // an unterminated block
                // Parked rather than dropped, so Read's NextToken dispatches it as if this block
                // had ended properly.
                FPending = std::move(token);
                return;
            }
            if (token.Kind == TzpTokenKind::ArrayOpen) {
                // The items go to FArray while the ArrayOpen token fills the entry slot that
                // BfRange checks at e[2]; FArray holds only the latest array.
                ReadArray();
            } else if (token.Kind == TzpTokenKind::ArrayClose) {
                continue;
            } else if (token.Kind == TzpTokenKind::Word && !NumberOf(token)) {
                continue;  // no entry has such a word
            }
            entry.push_back(std::move(token));
            if (entry.size() == arity) {
                // Full is checked per complete entry, so once the cap is reached every later entry
                // in any block is dropped and recorded by Truncated.
                if (Full()) {
                    FData.Truncated = true;
                } else {
                    (this->*handler)(entry);
                }
                entry.clear();
            }
        }
    }

    // Reads the destinations of an array into FArray, as many as the
    // array-value budget has left; the rest is read and dropped.
    void ReadArray() {
        FArray.clear();
        for (TzpToken item = FLexer.Next(); item.Kind != TzpTokenKind::End; item = FLexer.Next()) {
            if (item.Kind == TzpTokenKind::ArrayClose) break;
            // Numbers and other words inside an array are skipped, not kept as empty destinations.
            const bool destination =
                item.Kind == TzpTokenKind::Hex || item.Kind == TzpTokenKind::String || item.Kind == TzpTokenKind::Name;
            if (!destination) continue;
            // Adds destinations already committed by BfRange to those gathered from this array, so
            // FArray stops growing once the remaining budget is used up.
            if (FArrayValues + FArray.size() >= kMaxCMapArrayValues) {
                FData.Truncated = true;
                continue;
            }
            FArray.push_back(std::move(item));
        }
    }

    // One cap of 2^18 is shared by code spaces, bf entries and cid entries together.
    bool Full() const {
        return FData.BfEntries.size() + FData.CidEntries.size() + FData.Codespaces.size() >= kMaxCMapEntries;
    }

    // Both ends must be 1 to 4 byte strings with Hi at least Lo; the stored width is the low
    // end's.
    static std::optional<TzpCodeRange> RangeOf(const TzpToken& lo, const TzpToken& hi) {
        const auto a = CodeOf(lo);
        const auto b = CodeOf(hi);
        if (!a || !b || b->Lo < a->Lo) return std::nullopt;
        return TzpCodeRange{a->Lo, b->Lo, a->Bytes};
    }

    void Codespace(std::vector<TzpToken>& e) {
        if (const auto range = RangeOf(e[0], e[1])) FData.Codespaces.push_back(*range);
    }

    static std::optional<std::u16string> DestinationOf(const TzpToken& token);

    void BfChar(std::vector<TzpToken>& e) {
        const auto code = CodeOf(e[0]);
        const auto dest = DestinationOf(e[1]);
        if (code && dest) FData.BfEntries.push_back({*code, *dest, {}, false});
    }

    void BfRange(std::vector<TzpToken>& e) {
        const auto range = RangeOf(e[0], e[1]);
        if (!range) return;
        if (e[2].Kind == TzpTokenKind::ArrayOpen) {
            TzpCMapBfEntry entry{*range, {}, {}, true};
            // Counted in 64 bits so the full range 0 to 0xFFFFFFFF gives 2^32 instead of wrapping
            // to 0.
            const std::uint64_t wanted = std::uint64_t{range->Hi} - range->Lo + 1;
            for (const TzpToken& item : FArray) {
                // Items beyond the range's size are ignored; the entry is stored with however many
                // items it got, even none.
                if (entry.Array.size() >= wanted) break;
                if (FArrayValues >= kMaxCMapArrayValues) {
                    FData.Truncated = true;
                    break;
                }
                // An empty string keeps Array[i] aligned with code Lo + i.
                entry.Array.push_back(DestinationOf(item).value_or(std::u16string()));
                ++FArrayValues;
            }
            FData.BfEntries.push_back(std::move(entry));
            return;
        }
        if (const auto dest = DestinationOf(e[2])) FData.BfEntries.push_back({*range, *dest, {}, false});
    }

    void CidChar(std::vector<TzpToken>& e) {
        const auto code = CodeOf(e[0]);
        const auto cid = NumberOf(e[1]);
        if (code && cid) FData.CidEntries.push_back({*code, *cid});
    }

    void CidRange(std::vector<TzpToken>& e) {
        const auto range = RangeOf(e[0], e[1]);
        const auto cid = NumberOf(e[2]);
        // A range with a non-number CID, or with Hi below Lo, is dropped.
        if (range && cid) FData.CidEntries.push_back({*range, *cid});
    }

    TzpToken NextToken() {
        // The begin word parked by ReadBlock comes first, so it is not lost.
        if (FPending) {
            TzpToken token = std::move(*FPending);
            FPending.reset();
            return token;
        }
        return FLexer.Next();
    }

    TzpCMapLexer FLexer;
    std::optional<TzpToken> FPending;  // a token a block read but does not own
    TzpCMapData FData;
    // The items of the latest array read by ReadBlock, consumed by BfRange for the same entry.
    std::vector<TzpToken> FArray;
    // Array destinations committed so far across all blocks, compared with kMaxCMapArrayValues.
    std::size_t FArrayValues = 0;
};

std::optional<std::u16string> TzpCMapReader::DestinationOf(const TzpToken& token) {
    switch (token.Kind) {
        case TzpTokenKind::Hex:
        case TzpTokenKind::String: return Utf16Of(token.Bytes);
        case TzpTokenKind::Name: {
            // A name is a glyph name looked up in the glyph list; its text is cut to the same unit
            // limit as hex destinations.
            std::u16string text = TzpGlyphList::Instance().ToUnicode(token.Bytes);
            if (text.size() > kMaxCMapDestinationUnits) text.resize(kMaxCMapDestinationUnits);
            return text;
        }
        default: return std::nullopt;
    }
}

}  // namespace

TzpCMapData ParseCMap(std::string_view data) { return TzpCMapReader(data).Read(); }

namespace {

// Each byte is compared with the same byte of Lo and Hi: for range <8140>-<9FFC>, 0x8A50 is inside
// but 0x8A20 is not, because 0x20 is below 0x40.
bool BytesInside(const TzpCodeRange& range, std::uint32_t code) {
    for (int k = 0; k < range.Bytes; ++k) {
        const int shift = 8 * (range.Bytes - 1 - k);
        const std::uint32_t b = (code >> shift) & 0xFF;
        if (b < ((range.Lo >> shift) & 0xFF) || b > ((range.Hi >> shift) & 0xFF)) return false;
    }
    return true;
}

}  // namespace

TzpReadCode ReadCode(const std::vector<TzpCodeRange>& codespaces, std::string_view bytes, std::size_t pos,
                     std::uint8_t fallbackBytes) {
    // left is 0 when pos is at or past the end, so no byte is read out of bounds.
    const std::size_t left = pos < bytes.size() ? bytes.size() - pos : 0;
    // Builds n bytes big-endian, using zero for each byte past the end of the data.
    auto valueOf = [&](std::size_t n) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < n; ++k)
            value = (value << 8) | (k < left ? static_cast<unsigned char>(bytes[pos + k]) : 0u);
        return value;
    };
    std::uint8_t length = 0;
    // Lengths are tried from one byte up and the first one some range covers wins: with ranges
    // <00>-<80> and <8140>-<9FFC>, bytes 81 40 fail at one byte and match at two, giving 0x8140.
    for (std::uint8_t n = 1; n <= 4 && n <= left; ++n) {
        const std::uint32_t value = valueOf(n);
        for (const TzpCodeRange& range : codespaces) {
            if (range.Bytes == n && BytesInside(range, value)) {
                length = n;
                break;
            }
        }
        if (length) break;
    }
    // With no full match, the first byte picks the shortest range whose first-byte bounds contain
    // it; this may exceed the bytes left, so a lone 81 gives length 2 and code 0x8100.
    if (!length && left > 0) {
        const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos]));
        for (const TzpCodeRange& range : codespaces) {
            const int shift = 8 * (range.Bytes - 1);
            if (first >= ((range.Lo >> shift) & 0xFF) && first <= ((range.Hi >> shift) & 0xFF) &&
                (!length || range.Bytes < length))
                length = range.Bytes;
        }
    }
    // With no code spaces or no bytes left, fallbackBytes decides, held to 1 to 4.
    if (!length) length = std::clamp<std::uint8_t>(fallbackBytes, 1, 4);
    return {valueOf(length), length};
}

TzpCodeIntervals TzpCodeIntervals::Build(const std::vector<TzpCodeRange>& ranges) {
    // Later ranges first, each overwriting what it covers: the earliest range wins.
    std::map<std::uint32_t, TzpPiece> pieces;
    for (std::size_t i = ranges.size(); i-- > 0;) {
        const std::uint32_t lo = ranges[i].Lo;
        const std::uint32_t hi = ranges[i].Hi;
        // A reversed range owns no codes.
        if (hi < lo) continue;
        // The piece starting at or before lo is the only earlier-starting piece that can reach
        // into lo..hi.
        auto it = pieces.upper_bound(lo);
        if (it != pieces.begin()) {
            auto before = std::prev(it);
            TzpPiece& piece = before->second;
            if (piece.Hi >= lo) {
                // Its tail past hi becomes its own piece, and hi + 1 cannot overflow since
                // piece.Hi > hi; the reference stays valid across emplace because std::map does
                // not move nodes.
                if (piece.Hi > hi) pieces.emplace(hi + 1, TzpPiece{hi + 1, piece.Hi, piece.Entry});
                if (piece.Lo < lo) {
                    piece.Hi = lo - 1;
                } else {
                    pieces.erase(before);
                }
                // Looked up again, since the tail just inserted may now be the first piece after
                // lo.
                it = pieces.upper_bound(lo);
            }
        }
        // With ranges 10-20 then 15-30, entry 1 goes in first as 15-30; entry 0 then erases it,
        // keeps 21-30 for entry 1 and adds 10-20.
        while (it != pieces.end() && it->first <= hi) {
            const TzpPiece piece = it->second;
            it = pieces.erase(it);
            if (piece.Hi > hi) {
                pieces.emplace(hi + 1, TzpPiece{hi + 1, piece.Hi, piece.Entry});
                break;
            }
        }
        pieces.emplace(lo, TzpPiece{lo, hi, static_cast<std::uint32_t>(i)});
    }
    TzpCodeIntervals result;
    result.FPieces.reserve(pieces.size());
    // Map order leaves FPieces sorted by Lo, which Find's binary search needs.
    for (const auto& [lo, piece] : pieces) result.FPieces.push_back(piece);
    return result;
}

const TzpCodeIntervals::TzpPiece* TzpCodeIntervals::Find(std::uint32_t code) const {
    // The piece just before the first one starting above code is the only candidate; a code in a
    // gap between pieces gives null.
    auto it = std::upper_bound(FPieces.begin(), FPieces.end(), code,
                               [](std::uint32_t c, const TzpPiece& p) { return c < p.Lo; });
    if (it == FPieces.begin()) return nullptr;
    --it;
    return code <= it->Hi ? &*it : nullptr;
}

}  // namespace tolvane
