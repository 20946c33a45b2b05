// libFuzzer target for the glyph path of embedded fonts: the input is a
// font program (TrueType, CFF or Type 1; seeds in seeds-glyphs). It is read
// by the font library for its glyph maps and advances, mapped for a simple
// font's codes, registered with the font service, and its glyphs are laid
// out by index, outlined and drawn onto a small bitmap. Nothing may crash,
// hang or allocate without bound; every glyph a map gives must lie within
// the program's count (0 being no glyph).
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "platform/fonts/zpFontRegistration.h"
#include "platform/fonts/zpFontService.h"
#include "platform/fonts/zpProgramGlyphs.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPTextOutline.h"
#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpCanvas.h"
#include "render/fonts/zpGlyphIds.h"
#include "render/fonts/zpPDFEncoding.h"

namespace {

using namespace tolvane;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> program(data, size);
    if (const auto glyphs = TzpProgramGlyphs::Open(program)) {
        Check(glyphs->GlyphCount() <= kMaxProgramGlyphs);
        const TzpFontEncoding encoding;
        for (const bool symbolic : {false, true}) {
            const TzpGlyphIds ids = TzpGlyphIds::Simple(*glyphs, encoding, symbolic);
            for (std::uint32_t code = 0; code < 256; ++code) {
                const std::uint32_t glyph = ids.GlyphOf(code, code);
                Check(glyph == 0 || glyph < glyphs->GlyphCount());
            }
        }
        const TzpGlyphIds composite = TzpGlyphIds::Composite(*glyphs, {});
        for (std::uint32_t cid = 0; cid < 64; ++cid) {
            const std::uint32_t glyph = composite.GlyphOf(cid, cid);
            Check(glyph == 0 || glyph < glyphs->GlyphCount());
            glyphs->AdvanceOf(cid);
        }
        glyphs->GlyphOfName("A");
        glyphs->GlyphOfBuiltinCode(65);
    }

    TzpFontService& service = TzpFontService::Default();
    const auto registration = service.Register(program, "Fuzzed Program");
    if (!registration) return 0;
    std::u16string indices;
    for (char16_t g = 0; g < 48; ++g) indices.push_back(g);
    const std::vector<double> advances(indices.size(), 6.0);

    TBitmap bitmap(64, 32);
    TGPGraphics graphics(bitmap.Canvas().Handle());
    const TGPFontFamily family(std::string_view("Fuzzed Program"));
    const TGPFont font(&family, 12, FontStyleRegular, UnitPixel);
    const TGPSolidBrush brush(MakeColor(0, 0, 0));
    graphics.DrawGlyphsAdvances(indices, &font, {0, 0}, advances, &brush);
    TGPGraphicsPath outlines;
    AddTextOutlines(outlines, font, {indices, true, advances, 0, 20, false}, TGPMatrix());
    return 0;
}
