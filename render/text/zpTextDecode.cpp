/*
 * Turns the operands of text-showing operators into decoded text: literal, hex and TJ array tokens
 * are read into raw bytes, which a font encoding splits into codes. Each glyph records its code,
 * CID, byte count and the slice of UTF-16 text it produced. TJAdjust is indexed by text position
 * and kept one longer than the text, so a TJ number lands at the boundary after the last glyph
 * read, while the glyph also keeps it as AdjustAfter. ShowOperand is the full path: decode,
 * prepare the font's widths, then set each glyph's width; DrawnText then picks the text or the
 * codes to draw.
 */
#include "render/text/zpTextDecode.h"

#include <cmath>

#include "base/zpPDFUtils.h"
#include "render/fonts/zpFontWidths.h"

namespace tolvane {

namespace {


// Reads a literal string whose "(" is at pos; returns the position after its ")".
std::size_t ReadLiteral(std::string_view s, std::size_t pos, std::string& out) {
    // depth counts parentheses: the first "(" brings it to 1 and is not output, balanced inner
    // ones are kept, and the ")" that brings it back to 0 ends the string. An unterminated string
    // returns s.size().
    int depth = 0;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '\\') {
            if (++pos >= s.size()) break;
            const char e = s[pos];
            switch (e) {
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                // A backslash before CR, LF or CRLF continues the line and outputs nothing.
                case '\r':
                    if (pos + 1 < s.size() && s[pos + 1] == '\n') ++pos;
                    break;
                case '\n': break;
                default:
                    // Up to three octal digits; the value is cut to a byte, so "\777" gives 511 &
                    // 255 = 255.
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int k = 0; k < 2 && pos + 1 < s.size() && s[pos + 1] >= '0' && s[pos + 1] <= '7'; ++k)
                            value = value * 8 + (s[++pos] - '0');
                        out.push_back(static_cast<char>(value & 0xFF));
                    } else {
                        out.push_back(e);  // "\(", "\)", "\\" and any other byte stand for themselves
                    }
            }
            continue;
        }
        if (c == '(') {
            if (depth++ == 0) continue;  // the opening parenthesis
        } else if (c == ')') {
            if (--depth == 0) return pos + 1;
        }
        out.push_back(c);
    }
    return s.size();
}

// Reads a hexadecimal string whose "<" is at pos; returns the position after its ">".
std::size_t ReadHex(std::string_view s, std::size_t pos, std::string& out) {
    // The string runs to the first ">" after pos, or to the end of s when there is none.
    const std::size_t end = s.find('>', pos);
    const std::size_t stop = end == std::string_view::npos ? s.size() : end;
    out = HexToBytes(s.substr(pos + 1, stop - pos - 1));
    return end == std::string_view::npos ? s.size() : end + 1;
}

void StartAdjust(TzpDecodedText& text) {
    // Guarantees the slot for position 0, so front() in AddAdjust and the resize in
    // AppendStringBytes start from a valid vector.
    if (text.TJAdjust.empty()) text.TJAdjust.push_back(0);
}

// Adds a TJ number after the last glyph read (before the first glyph when there is none).
void AddAdjust(TzpDecodedText& text, double value) {
    StartAdjust(text);
    if (text.Glyphs.empty()) {
        text.TJAdjust.front() += value;
        return;
    }
    TzpShownGlyph& glyph = text.Glyphs.back();
    glyph.AdjustAfter += value;
    // TextStart + TextLength is the text offset just after the glyph, in range because TJAdjust
    // was resized to Text.size() + 1; a glyph at 3 with length 2 adds to TJAdjust[5].
    text.TJAdjust[glyph.TextStart + glyph.TextLength] += value;
}

}  // namespace

std::string LiteralStringBytes(std::string_view token) {
    std::string out;
    const std::size_t open = token.find('(');
    // A token without "(" gives no bytes.
    if (open == std::string_view::npos) return out;
    ReadLiteral(token, open, out);
    return out;
}

std::string HexStringBytes(std::string_view token) {
    std::string out;
    const std::size_t open = token.find('<');
    if (open == std::string_view::npos) return out;
    ReadHex(token, open, out);
    return out;
}

void AppendStringBytes(const TzpFontEncoding& encoding, std::string_view bytes, bool literal, TzpDecodedText& out) {
    StartAdjust(out);
    const std::size_t firstGlyph = out.Glyphs.size();
    const std::size_t firstUnit = out.Text.size();
    for (std::size_t pos = 0; pos < bytes.size();) {
        const TzpReadCode read = encoding.ReadCode(bytes, pos);
        TzpShownGlyph glyph;
        glyph.Code = read.Code;
        glyph.Bytes = read.Bytes;
        glyph.Cid = encoding.CidOf(read.Code);
        glyph.TextStart = static_cast<std::uint32_t>(out.Text.size());
        encoding.AppendText(read.Code, out.Text);
        glyph.TextLength = static_cast<std::uint32_t>(out.Text.size() - glyph.TextStart);
        // Only a one-byte code 32 counts as a word space, so multi-byte codes never do.
        glyph.WordSpace = read.Bytes == 1 && read.Code == 32;
        out.Glyphs.push_back(glyph);
        pos += read.Bytes;
    }
    // A simple font's string that maps to nothing at all shows its bytes,
    // unless the font's program names its glyphs (ones the glyph list does
    // not know, such as TeX's circlecopyrt): those bytes are no characters.
    if (!encoding.Composite() && !encoding.ProgramEncoding() && out.Text.size() == firstUnit && !bytes.empty()) {
        // Each glyph then gets exactly one text unit, its byte converted through the ANSI code
        // page.
        for (std::size_t i = firstGlyph; i < out.Glyphs.size(); ++i) {
            TzpShownGlyph& glyph = out.Glyphs[i];
            glyph.TextStart = static_cast<std::uint32_t>(out.Text.size());
            out.Text += AnsiToWide(std::string(1, static_cast<char>(glyph.Code)));
            glyph.TextLength = 1;
        }
    }
    // Keeps earlier adjustments and adds zeros for the new units, restoring TJAdjust.size() ==
    // Text.size() + 1.
    out.TJAdjust.resize(out.Text.size() + 1, 0.0);
    // Set only by a literal string in a WinAnsi encoding with differences; once set it stays set
    // for the whole decoded text and goes to PrepareWidths.
    if (literal && encoding.HasDifferences() && encoding.Kind() == TzpEncodingKind::ekWinAnsi)
        out.DifferencesApplied = true;
}

TzpDecodedText DecodeLiteralString(const TzpFontEncoding& encoding, std::string_view token) {
    TzpDecodedText text;
    AppendStringBytes(encoding, LiteralStringBytes(token), true, text);
    return text;
}

TzpDecodedText DecodeHexString(const TzpFontEncoding& encoding, std::string_view token) {
    TzpDecodedText text;
    AppendStringBytes(encoding, HexStringBytes(token), false, text);
    return text;
}

TzpDecodedText DecodeShowArray(const TzpFontEncoding& encoding, std::string_view token) {
    TzpDecodedText text;
    StartAdjust(text);
    std::size_t pos = token.find('[');
    // A token without "[" yields an empty text whose TJAdjust is just {0}.
    pos = pos == std::string_view::npos ? token.size() : pos + 1;
    while (pos < token.size()) {
        const char c = token[pos];
        if (IsPDFWhiteSpace(c)) {
            ++pos;
        } else if (c == ']') {
            break;
        } else if (c == '(') {
            std::string bytes;
            pos = ReadLiteral(token, pos, bytes);
            AppendStringBytes(encoding, bytes, true, text);
        } else if (c == '<') {
            std::string bytes;
            pos = ReadHex(token, pos, bytes);
            AppendStringBytes(encoding, bytes, false, text);
        } else {
            const std::size_t start = pos;
            // A number token ends at white space or at the start of a string or bracket; text that
            // does not parse, or is not finite, is ignored.
            while (pos < token.size() && !IsPDFWhiteSpace(token[pos]) && token[pos] != '(' && token[pos] != '<' &&
                   token[pos] != ']' && token[pos] != '[')
                ++pos;
            // A stray "[" would otherwise leave pos unmoved and loop forever.
            if (pos == start) ++pos;  // a stray "["
            const auto value = TryStrToFloatDot(token.substr(start, pos - start));
            if (value && std::isfinite(*value)) AddAdjust(text, *value);
        }
    }
    return text;
}

TzpDecodedText DecodeShowOperand(const TzpFontEncoding& encoding, std::string_view token) {
    std::size_t first = 0;
    while (first < token.size() && IsPDFWhiteSpace(token[first])) ++first;
    if (first >= token.size()) return {};
    switch (token[first]) {
        case '[': return DecodeShowArray(encoding, token);
        case '(': return DecodeLiteralString(encoding, token);
        case '<': return DecodeHexString(encoding, token);
        // Any other first character gives an empty text with no TJAdjust entries at all.
        default: return {};
    }
}

void ApplyWidths(const TzpSelectedFont& font, TzpDecodedText& text) {
    const TzpFontEncoding& encoding = *font.Encoding;
    // font.Encoding must be set; each width is looked up by code, CID and glyph name together.
    for (TzpShownGlyph& glyph : text.Glyphs)
        glyph.Width = font.Widths.WidthOf(glyph.Code, glyph.Cid, encoding.GlyphNameOf(glyph.Code));
}

TzpDecodedText ShowOperand(TzpSelectedFont& font, std::string_view token, bool& perGlyph) {
    TzpDecodedText text = DecodeShowOperand(*font.Encoding, token);
    // PrepareWidths runs first, with the flag found while decoding, so the widths read afterwards
    // follow from it; perGlyph receives its result.
    perGlyph = PrepareWidths(font, text.DifferencesApplied);
    ApplyWidths(font, text);
    return text;
}

std::u16string DrawnText(const TzpSelectedFont& font, const TzpDecodedText& text) {
    if (!font.DrawCodes) return text.Text;
    std::u16string out;
    out.reserve(text.Glyphs.size());
    for (const TzpShownGlyph& glyph : text.Glyphs) {
        // Each glyph is drawn as DrawCodeBase plus its code; codes above 0xFFFF are dropped, so
        // the output can be shorter than Glyphs.
        if (glyph.Code <= 0xFFFF) out.push_back(static_cast<char16_t>(font.DrawCodeBase + glyph.Code));
    }
    return out;
}

std::u16string MapString(const TzpFontEncoding& encoding, std::string_view bytes) {
    TzpDecodedText text;
    AppendStringBytes(encoding, bytes, true, text);
    // Bytes are treated as a literal string; only the text is kept, with the byte fallback for
    // simple fonts applied.
    return std::move(text.Text);
}

// Asks the encoding directly, without the byte fallback AppendStringBytes applies.
std::u16string MapCode(const TzpFontEncoding& encoding, std::uint32_t code) { return encoding.TextOf(code); }

}  // namespace tolvane
