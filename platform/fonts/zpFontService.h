// The font service: which families are installed, which face draws a family
// (the family itself, a font program registered from memory under a name we
// chose, a metric twin, a symbol stand-in, or the default face), metrics of
// faces and logical fonts, and the Qt fonts that draw them.
//
// Family resolution, in order (names compare case-insensitively, with a
// foundry suffix such as " [URW ]" ignored):
//   1. a live registration under that name (TzpFontRegistration);
//   2. an installed family of that name;
//   3. "Wingdings 2" and "Symbol": DejaVu Sans with the code tables of
//      zpSymbolFonts.h;
//   4. a metric twin: Arial, Helvetica, Arial MT and their PostScript names
//      to Liberation Sans; Times New Roman, Times, TimesNewRomanPSMT ... to
//      Liberation Serif; Courier New, Courier, CourierNewPSMT ... to
//      Liberation Mono (each to its DejaVu cousin when Liberation is missing);
//   5. DejaVu Sans.
// Bold is a weight of 600 or more; a face without the asked-for weight or
// slant is emboldened or slanted when drawn (TzpFontFace::SyntheticBold).
//
// Text and font calls need a QGuiApplication. The service serialises its own
// state; the Qt font objects it hands out are meant for one thread at a time.
#pragma once

#include <QFont>
#include <QRawFont>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/zpFontFace.h"
#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

class TzpFontRegistration;

// The largest font program Register accepts.
inline constexpr std::size_t kMaxFontProgramSize = std::size_t{128} << 20;

class TzpFontService {
public:
    TzpFontService();
    ~TzpFontService();
    TzpFontService(const TzpFontService&) = delete;
    TzpFontService& operator=(const TzpFontService&) = delete;

    // The service of the program, made on first use (after the QGuiApplication).
    static TzpFontService& Default();

    static constexpr std::string_view kDefaultFamily = "DejaVu Sans";

    // "Standard Symbols PS [URW ]" -> "Standard Symbols PS" (also trims blanks).
    static std::string StripFoundry(std::string_view family);
    // The metric twin of a family that is commonly asked for but not free
    // ("Arial" -> "Liberation Sans"); empty for any other family.
    static std::string_view MetricTwinOf(std::string_view family);

    // ---- Families ----
    // The installed families in the order Qt lists them, foundry suffixes
    // stripped, each once; then the names of live registrations not already listed.
    std::vector<std::string> InstalledFamilies() const;
    // True for an installed family or a live registration.
    bool HasFamily(std::string_view family) const;
    // The family whose face draws the given one: a registration's name as
    // registered, an installed family's own spelling, or the substitute
    // (DejaVu Sans for the symbol stand-ins).
    std::string ResolveFamily(std::string_view family) const;

    // ---- Faces ----
    // Never null: an unknown family gives the default face.
    std::shared_ptr<const TzpFontFace> Face(std::string_view family, bool bold, bool italic) const;
    std::shared_ptr<const TzpFontFace> Face(const TzpLogFont& font) const;
    // Design metrics of a family's face (GDI+ GetEmHeight, GetCellAscent, ...).
    TzpFaceMetrics FaceMetrics(std::string_view family, bool bold, bool italic) const;

    // ---- Logical fonts. Lengths are in the units of the font's Height. ----
    // The em height: -Height when negative, the em that gives a cell of
    // Height when positive, 16 for 0.
    double EmHeight(const TzpLogFont& font) const;
    // Horizontal scale of the glyphs: Width / natural average character width (1 when Width is 0).
    double WidthScale(const TzpLogFont& font) const;
    TzpTextMetrics TextMetrics(const TzpLogFont& font) const;
    // The advance of every UTF-16 unit (the second unit of a surrogate pair advances 0).
    std::vector<double> Advances(const TzpLogFont& font, std::u16string_view text) const;
    // Width: the sum of the advances, rounded; height: the cell height.
    TzpSize TextExtent(const TzpLogFont& font, std::u16string_view text) const;

    // ---- Qt fonts for a logical font whose Height is in device pixels ----
    // A QFont of the resolved family (at 96 dpi: point size = pixels × 0.75),
    // weight, italic, underline, strike-out and stretch. Registered programs
    // are not in Qt's font database: their QFont names the family they stand
    // for; draw them with ToRawFont.
    QFont ToQFont(const TzpLogFont& deviceFont) const;
    // The primary face at the font's em height in pixels.
    QRawFont ToRawFont(const TzpLogFont& deviceFont) const;

    // ---- Registration of font programs from memory ----
    // Loads a TrueType or OpenType program from bytes (copied; no file is
    // written) and makes it the face of the given names until the returned
    // object is destroyed. Null when the bytes are not a usable font program
    // or are larger than kMaxFontProgramSize. The program's own name table is
    // not used, so subsets without a usable one work alike.
    std::unique_ptr<TzpFontRegistration> Register(std::span<const std::uint8_t> program, std::string_view name);
    // The same under several names (the first is the registration's Name()).
    std::unique_ptr<TzpFontRegistration> RegisterNames(std::span<const std::uint8_t> program,
                                                       const std::vector<std::string>& names);

private:
    friend class TzpFontRegistration;

    struct TzpRegistered {
        std::uint64_t Id = 0;
        std::vector<std::string> Names;     // lower case, for look-ups
        std::vector<std::string> Spelled;   // the same names as given
        std::string DisplayName;            // the first name as given
        QRawFont Raw;
        bool Bold = false;
        bool Italic = false;
        int GlyphCount = 0;  // as the font library counts them
        std::shared_ptr<const TzpFontFace> Faces[4];  // by wanted bold × italic
    };

    void Unregister(std::uint64_t id);
    void LoadInstalled() const;  // with FMutex held
    std::string ResolveInstalled(const std::string& stripped) const;  // steps 2 to 5, with FMutex held
    std::shared_ptr<const TzpFontFace> InstalledFace(const std::string& family, bool bold, bool italic,
                                                     TzpSymbolSet symbols) const;  // with FMutex held
    TzpRegistered* FindRegistered(const std::string& lowered, bool bold, bool italic) const;  // with FMutex held

    mutable std::mutex FMutex;
    mutable bool FInstalledLoaded = false;
    mutable std::vector<std::string> FInstalled;
    mutable std::map<std::string, std::string> FInstalledByLower;
    mutable std::map<std::string, std::shared_ptr<const TzpFontFace>> FFaceCache;
    mutable std::vector<std::unique_ptr<TzpRegistered>> FRegistered;
    std::uint64_t FNextId = 1;
};

}  // namespace tolvane
