#include "render/text/zpTextShow.h"

#include <algorithm>
#include <array>

#include "platform/fonts/zpFontService.h"
#include "render/content/zpContentParser.h"

namespace tolvane {

namespace {

// Faces a character is looked for in (the face, then those it falls back on).
constexpr int kMaxFallbackFaces = 4;
// Characters of a text whose faces are checked.
constexpr std::size_t kCoverageSample = 64;

// A glyph without a width (a code the width table lacks) still moves on by this much.
constexpr double kZeroWidthAdvance = 744;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

struct TzpCheckSymbol {
    char Caption;
    unsigned char Byte;
};

// ZapfDingbats captions and the "Wingdings 2" bytes of the same shapes.
constexpr std::array kCheckSymbols = {
    TzpCheckSymbol{'4', 0x50},  // check mark
    TzpCheckSymbol{'l', 0x98},  // black circle
    TzpCheckSymbol{'8', 0xD3},  // cross
    TzpCheckSymbol{'u', 0xAE},  // diamond
    TzpCheckSymbol{'n', 0xA2},  // black square
    TzpCheckSymbol{'H', 0xF3},  // star
};

// The glyph's characters as text: no control characters, no replacement character.
std::u16string UnicodeOf(const TzpDecodedText& text, const TzpShownGlyph& glyph) {
    const std::size_t start = std::min<std::size_t>(glyph.TextStart, text.Text.size());
    const std::size_t length = std::min<std::size_t>(glyph.TextLength, text.Text.size() - start);
    std::u16string unicode;
    for (const char16_t c : std::u16string_view(text.Text).substr(start, length))
        if (c >= 0x20 && c != 0xFFFD) unicode.push_back(c);
    return unicode;
}

// The characters a glyph is drawn as.
void AppendDrawn(const TzpSelectedFont& font, const TzpDecodedText& text, const TzpShownGlyph& glyph, bool drawBytes,
                 std::u16string& out) {
    if (!drawBytes && font.GlyphIds) {
        // Glyph 0 (.notdef, or none) draws nothing.
        if (const std::uint32_t id = font.GlyphIds->GlyphOf(glyph.Code, glyph.Cid); id != 0 && id <= 0xFFFF)
            out.push_back(static_cast<char16_t>(id));
        return;
    }
    if (drawBytes || font.DrawCodes) {
        const std::uint32_t base = drawBytes ? 0 : font.DrawCodeBase;
        if (base + glyph.Code <= 0xFFFF) out.push_back(static_cast<char16_t>(base + glyph.Code));
        return;
    }
    const std::size_t start = std::min<std::size_t>(glyph.TextStart, text.Text.size());
    const std::size_t length = std::min<std::size_t>(glyph.TextLength, text.Text.size() - start);
    for (std::size_t i = start; i < start + length; ++i) {
        const char16_t c = text.Text[i];
        out.push_back(c < 0x20 ? u' ' : c);
    }
}

}  // namespace

TzpShowMode ChooseShowMode(TzpContentOp op, const TzpTextSpacing& spacing, bool perGlyph) {
    const bool wanted = op == TzpContentOp::TJ || spacing.CharSpacing != 0 || spacing.WordSpacing != 0;
    return wanted && perGlyph ? TzpShowMode::smGlyphs : TzpShowMode::smRun;
}

TzpTextRun PlaceText(const TzpSelectedFont& font, const TzpDecodedText& text, double emSize,
                     const TzpTextSpacing& spacing, TzpShowMode mode, bool drawBytes, bool textSpans) {
    TzpTextRun run;
    run.GlyphIndices = font.GlyphIds && !drawBytes;
    const bool byCode = run.GlyphIndices || (font.DrawCodes && !drawBytes);
    const bool glyphMode = mode == TzpShowMode::smGlyphs;
    // TJ numbers move the glyphs in either mode: a run drawn as a whole
    // still has its words apart where the numbers set them apart.
    run.Lead = -text.LeadingAdjust() / 1000 * emSize;
    run.Advance = run.Lead;
    // The spans follow the PDF's own placing, TJ numbers included, in
    // either mode.
    double position = -text.LeadingAdjust() / 1000 * emSize;
    if (textSpans) {
        run.TextSpans.assign(text.Text.size(), TzpTextSpan{static_cast<float>(position), 0});
        run.TextAdvance = position;
    }
    std::u16string drawn;
    for (const TzpShownGlyph& glyph : text.Glyphs) {
        if (textSpans) {
            const TzpTextSpan span{static_cast<float>(position), static_cast<float>(glyph.Width / 1000.0 * emSize)};
            const std::size_t end = std::min<std::size_t>(std::size_t{glyph.TextStart} + glyph.TextLength, text.Text.size());
            for (std::size_t i = glyph.TextStart; i < end; ++i) run.TextSpans[i] = span;
            position += (glyph.Width - glyph.AdjustAfter) / 1000 * emSize + spacing.CharSpacing +
                        (glyph.WordSpace ? spacing.WordSpacing : 0.0);
            run.TextAdvance = position;
        }
        double width = glyph.Width;
        // A font drawn from its program has true widths: a zero is a mark
        // that does not advance (an accent, a negation slash).
        if (glyphMode && width == 0 && !run.GlyphIndices) width = kZeroWidthAdvance;
        double advance = (width - glyph.AdjustAfter) / 1000 * emSize + spacing.CharSpacing;
        if (glyph.WordSpace) advance += spacing.WordSpacing;
        run.Advance += advance;

        drawn.clear();
        AppendDrawn(font, text, glyph, drawBytes, drawn);
        if (drawn.empty()) {
            // Drawn as nothing: the next character starts after it all the same.
            if (run.Advances.empty())
                run.Lead += advance;
            else
                run.Advances.back() += advance;
            continue;
        }
        if (byCode) run.Unicode.push_back(UnicodeOf(text, glyph));
        // Several characters (a ligature's letters) share the advance, one
        // share per code point, given after its last unit. Glyph indices
        // are never surrogates.
        const auto pairStart = [&drawn, &run](std::size_t i) {
            return !run.GlyphIndices && IsHighSurrogate(drawn[i]) && i + 1 < drawn.size() &&
                   IsLowSurrogate(drawn[i + 1]);
        };
        std::size_t points = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) points += pairStart(i) ? 0 : 1;
        const double share = advance / static_cast<double>(points);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            run.Text.push_back(drawn[i]);
            run.Advances.push_back(pairStart(i) ? 0.0 : share);
        }
    }
    return run;
}

std::optional<std::string> CoveringFamily(std::string_view face, std::int32_t style, std::u16string_view text) {
    const TzpFontService& service = TzpFontService::Default();
    const bool bold = (style & 1) != 0, italic = (style & 2) != 0;
    const auto drawable = [](const std::shared_ptr<const TzpFontFace>& first, char32_t c) {
        int depth = 0;
        for (const TzpFontFace* f = first.get(); f && depth <= kMaxFallbackFaces; f = f->Fallback().get(), ++depth)
            if (f->GlyphOf(c) != 0) return true;
        return false;
    };
    // A sample of the characters that show ink.
    std::vector<char32_t> sample;
    for (std::size_t i = 0; i < text.size() && sample.size() < kCoverageSample; ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c > 0x20 && !(c >= 0x7F && c < 0xA0)) sample.push_back(c);
    }
    const auto primary = service.Face(face, bold, italic);
    std::vector<char32_t> missing;
    for (const char32_t c : sample)
        if (!drawable(primary, c)) missing.push_back(c);
    if (missing.empty() || missing.size() * 2 <= sample.size()) return std::nullopt;
    for (const std::string& family : service.InstalledFamilies()) {
        const auto candidate = service.Face(family, bold, italic);
        const auto has = [&candidate](char32_t c) { return candidate->GlyphOf(c) != 0; };
        if (has(missing.front()) && std::count_if(missing.begin(), missing.end(), has) * 2 > std::ptrdiff_t(missing.size()))
            return family;
    }
    return std::nullopt;
}

std::optional<unsigned char> CheckSymbolByte(char caption) {
    for (const TzpCheckSymbol& symbol : kCheckSymbols)
        if (symbol.Caption == caption) return symbol.Byte;
    return std::nullopt;
}

std::optional<std::string> SubstituteDingbats(std::string_view token) {
    if (token.size() != 3 || token.front() != '(' || token.back() != ')') return std::nullopt;
    const auto byte = CheckSymbolByte(token[1]);
    if (!byte) return std::nullopt;
    return std::string{'(', static_cast<char>(*byte), ')'};
}

}  // namespace tolvane
