/*
 * Resolves family names to shared faces and turns logical fonts into metrics, advances and Qt
 * fonts. One mutex guards the lazily loaded installed families, the face cache and the
 * registrations. The private helpers expect it held, so they call one another but none of the
 * locking methods. Installed faces are cached by family, style and symbol set, while each
 * registration caches its own faces per wanted style and drops them with itself. Logical-font
 * methods derive an em height from Height, then scale design units by em / UnitsPerEm and
 * horizontally by WidthScale.
 */
#include "platform/fonts/zpFontService.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numeric>

#include "platform/fonts/zpFontRegistration.h"
#include "platform/fonts/zpProgramGlyphs.h"
#include "platform/fonts/zpGlyphLayout.h"

namespace tolvane {

namespace {

constexpr double kDefaultEm = 16;  // a Height of 0 asks for the default size
// Weight at or above which a logical font asks for bold and a registered program counts as bold.
constexpr int kBoldWeight = 600;

// Byte-wise lower case; the unsigned char cast keeps std::tolower defined for bytes above 127.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct TzpTwin {
    std::string_view Family;  // lower case
    std::string_view Twin;
};

// Families documents commonly ask for, with the free face of the same metrics.
constexpr std::array kTwins = {
    TzpTwin{"arial", "Liberation Sans"},
    TzpTwin{"arial mt", "Liberation Sans"},
    TzpTwin{"arialmt", "Liberation Sans"},
    TzpTwin{"arialps", "Liberation Sans"},
    TzpTwin{"arialpsmt", "Liberation Sans"},
    TzpTwin{"helvetica", "Liberation Sans"},
    TzpTwin{"helveticaneue", "Liberation Sans"},
    TzpTwin{"helvetica neue", "Liberation Sans"},
    TzpTwin{"arial narrow", "Liberation Sans Narrow"},
    TzpTwin{"times new roman", "Liberation Serif"},
    TzpTwin{"timesnewroman", "Liberation Serif"},
    TzpTwin{"timesnewromanps", "Liberation Serif"},
    TzpTwin{"timesnewromanpsmt", "Liberation Serif"},
    TzpTwin{"times", "Liberation Serif"},
    TzpTwin{"times-roman", "Liberation Serif"},
    TzpTwin{"times roman", "Liberation Serif"},
    TzpTwin{"courier new", "Liberation Mono"},
    TzpTwin{"couriernew", "Liberation Mono"},
    TzpTwin{"couriernewps", "Liberation Mono"},
    TzpTwin{"couriernewpsmt", "Liberation Mono"},
    TzpTwin{"courier", "Liberation Mono"},
    TzpTwin{"calibri", "Carlito"},
    TzpTwin{"cambria", "Caladea"},
};

// When a metric twin is not installed: the DejaVu face of the same kind.
std::string_view CousinOf(std::string_view twin) {
    // Liberation Sans, its Narrow form and any other twin fall through to the default family.
    if (twin == "Liberation Serif" || twin == "Caladea") return "DejaVu Serif";
    if (twin == "Liberation Mono") return "DejaVu Sans Mono";
    return TzpFontService::kDefaultFamily;
}

// Packs the style into 0..3: regular 0, bold 1, italic 2, bold italic 3. The result indexes
// TzpRegistered::Faces and forms part of the face cache key.
int StyleIndex(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

}  // namespace

TzpFontService::TzpFontService() = default;
TzpFontService::~TzpFontService() = default;

TzpFontService& TzpFontService::Default() {
    // A function-local static, made on the first call and initialised once even under concurrent
    // first calls.
    static TzpFontService service;
    return service;
}

std::string TzpFontService::StripFoundry(std::string_view family) {
    // Only a bracketed suffix that ends the name is cut, at its last " [". "Nimbus Sans [URW ]"
    // gives "Nimbus Sans", while "A [b] c" is kept whole before trimming.
    const std::size_t bracket = family.rfind(" [");
    if (bracket != std::string_view::npos && family.ends_with(']')) family = family.substr(0, bracket);
    while (!family.empty() && std::isspace(static_cast<unsigned char>(family.back()))) family.remove_suffix(1);
    while (!family.empty() && std::isspace(static_cast<unsigned char>(family.front()))) family.remove_prefix(1);
    return std::string(family);
}

std::string_view TzpFontService::MetricTwinOf(std::string_view family) {
    // Case, blanks and foundry are ignored, so "  ARIAL" finds the "arial" entry. The table is
    // searched linearly and the first match wins.
    const std::string key = Lower(StripFoundry(family));
    for (const TzpTwin& twin : kTwins) {
        if (twin.Family == key) return twin.Twin;
    }
    return {};
}

void TzpFontService::LoadInstalled() const {
    // Loaded once per service, on the first call that needs it, so families installed later are
    // not seen.
    if (FInstalledLoaded) return;
    FInstalledLoaded = true;
    for (const QString& qt : QFontDatabase::families()) {
        std::string name = StripFoundry(qt.toStdString());
        if (name.empty()) continue;
        // When two Qt families differ only in case or foundry, the first spelling is kept and the
        // name is listed once.
        if (FInstalledByLower.emplace(Lower(name), name).second) FInstalled.push_back(std::move(name));
    }
}

std::vector<std::string> TzpFontService::InstalledFamilies() const {
    const std::lock_guard lock(FMutex);
    LoadInstalled();
    std::vector<std::string> out = FInstalled;
    for (const auto& entry : FRegistered) {
        for (std::size_t i = 0; i < entry->Names.size(); ++i) {
            // A registered name that matches an installed family case-insensitively is already
            // listed under the installed spelling.
            if (FInstalledByLower.contains(entry->Names[i])) continue;
            // Names shared by several registrations are added once, compared by exact spelling.
            if (std::find(out.begin(), out.end(), entry->Spelled[i]) == out.end()) out.push_back(entry->Spelled[i]);
        }
    }
    return out;
}

bool TzpFontService::HasFamily(std::string_view family) const {
    const std::string key = Lower(StripFoundry(family));
    const std::lock_guard lock(FMutex);
    LoadInstalled();
    // Any registration of the name counts, since FindRegistered also returns a match that scores
    // 0.
    return FInstalledByLower.contains(key) || FindRegistered(key, false, false) != nullptr;
}

TzpFontService::TzpRegistered* TzpFontService::FindRegistered(const std::string& lowered, bool bold,
                                                              bool italic) const {
    TzpRegistered* best = nullptr;
    int bestScore = -1;
    // Newest first: a later registration of the same name and style wins.
    for (auto it = FRegistered.rbegin(); it != FRegistered.rend(); ++it) {
        TzpRegistered& entry = **it;
        if (std::find(entry.Names.begin(), entry.Names.end(), lowered) == entry.Names.end()) continue;
        // One point each for matching bold and for matching italic. Asking for bold upright with a
        // regular and a bold registration scores them 1 and 2, so the bold one wins; on a tie the
        // strict comparison keeps the newest.
        const int score = (entry.Bold == bold ? 1 : 0) + (entry.Italic == italic ? 1 : 0);
        if (score > bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    return best;
}

std::string TzpFontService::ResolveInstalled(const std::string& stripped) const {
    LoadInstalled();
    const std::string key = Lower(stripped);
    if (const auto it = FInstalledByLower.find(key); it != FInstalledByLower.end()) return it->second;
    // An installed family named like a symbol font returned above as itself; only an absent one
    // becomes the default family here.
    if (SymbolSetOfFamily(stripped) != TzpSymbolSet::None) return std::string(kDefaultFamily);
    if (const std::string_view twin = MetricTwinOf(stripped); !twin.empty()) {
        if (const auto it = FInstalledByLower.find(Lower(twin)); it != FInstalledByLower.end()) return it->second;
        if (const auto it = FInstalledByLower.find(Lower(CousinOf(twin))); it != FInstalledByLower.end())
            return it->second;
    }
    return std::string(kDefaultFamily);
}

std::string TzpFontService::ResolveFamily(std::string_view family) const {
    const std::string stripped = StripFoundry(family);
    const std::lock_guard lock(FMutex);
    // A registration outranks an installed family of the same name, and its name as registered is
    // returned.
    if (const TzpRegistered* entry = FindRegistered(Lower(stripped), false, false)) return entry->DisplayName;
    return ResolveInstalled(stripped);
}

std::shared_ptr<const TzpFontFace> TzpFontService::InstalledFace(const std::string& family, bool bold, bool italic,
                                                                 TzpSymbolSet symbols) const {
    // Joins the lowered family, the style index and the symbol set with '|', so one family caches
    // up to four styles per symbol set.
    const std::string key = Lower(family) + '|' + std::to_string(StyleIndex(bold, italic)) + '|' +
                            std::to_string(static_cast<int>(symbols));
    if (const auto it = FFaceCache.find(key); it != FFaceCache.end()) return it->second;

    QFont font(QString::fromStdString(family));
    // NoFontMerging keeps Qt from taking glyphs from other fonts, so the raw font reflects one
    // program and missing characters go to the explicit fallback. The 64-pixel size is only a load
    // size, because the face resets its reference to one pixel per unit.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setPixelSize(64);
    const QRawFont raw = QRawFont::fromFont(font);

    std::shared_ptr<const TzpFontFace> fallback;
    // Every face except the default family's falls back to the default face of the same style.
    // That face has no fallback, which ends the chain. The recursion runs with FMutex still held.
    if (Lower(family) != Lower(kDefaultFamily)) fallback = InstalledFace(std::string(kDefaultFamily), bold, italic,
                                                                         TzpSymbolSet::None);
    auto face = std::make_shared<const TzpFontFace>(raw, family, bold, italic, symbols, std::move(fallback));
    // Installed faces stay for the life of the service; nothing removes entries from this cache.
    FFaceCache.emplace(key, face);
    return face;
}

std::shared_ptr<const TzpFontFace> TzpFontService::Face(std::string_view family, bool bold, bool italic) const {
    const std::string stripped = StripFoundry(family);
    const std::string key = Lower(stripped);
    const std::lock_guard lock(FMutex);
    LoadInstalled();
    if (TzpRegistered* entry = FindRegistered(key, bold, italic)) {
        // A registration caches one face per wanted style, even when the best-scoring
        // registration's own style differs.
        std::shared_ptr<const TzpFontFace>& cached = entry->Faces[StyleIndex(bold, italic)];
        if (!cached) {
            // Characters the (often subset) program lacks come from the face the name stands for.
            const std::string standIn = ResolveInstalled(stripped);
            // The name's symbol set goes to the fallback, while the registered face itself gets
            // none.
            auto fallback = InstalledFace(standIn, bold, italic, SymbolSetOfFamily(stripped));
            cached = std::make_shared<const TzpFontFace>(entry->Raw, entry->DisplayName, bold, italic,
                                                         TzpSymbolSet::None, std::move(fallback), entry->GlyphCount);
        }
        return cached;
    }
    // An installed family with a symbol font's name is drawn as itself, with no code table.
    const TzpSymbolSet symbols = FInstalledByLower.contains(key) ? TzpSymbolSet::None : SymbolSetOfFamily(stripped);
    return InstalledFace(ResolveInstalled(stripped), bold, italic, symbols);
}

std::shared_ptr<const TzpFontFace> TzpFontService::Face(const TzpLogFont& font) const {
    const QString name = QString::fromUtf16(font.FaceName.data(), static_cast<qsizetype>(font.FaceName.size()));
    // FaceName is UTF-16. A Weight of 600 or more asks for bold, and any non-zero Italic asks for
    // italic.
    return Face(name.toStdString(), font.Weight >= kBoldWeight, font.Italic != 0);
}

TzpFaceMetrics TzpFontService::FaceMetrics(std::string_view family, bool bold, bool italic) const {
    return Face(family, bold, italic)->Metrics();
}

double TzpFontService::EmHeight(const TzpLogFont& font) const {
    // Positive Height is the cell height, so the em is Height × UnitsPerEm / cell; ComputeMetrics
    // keeps the cell above zero. Example: Height 20, 2048 units, cell 1854 + 434 = 2288 gives 20 ×
    // 2048 / 2288 ≈ 17.9.
    if (font.Height < 0) return -static_cast<double>(font.Height);
    if (font.Height == 0) return kDefaultEm;
    const TzpFaceMetrics& m = Face(font)->Metrics();
    return static_cast<double>(font.Height) * m.UnitsPerEm / (m.CellAscent + m.CellDescent);
}

double TzpFontService::WidthScale(const TzpLogFont& font) const {
    // A negative Width scales like its absolute value. Example: Height -16, Width 10, average 904
    // of 2048 units: natural width 16 × 904 / 2048 = 7.0625, so the scale is 10 / 7.0625 ≈ 1.42.
    if (font.Width == 0) return 1.0;
    const TzpFaceMetrics& m = Face(font)->Metrics();
    const double natural = EmHeight(font) * m.AvgCharWidth / m.UnitsPerEm;
    return natural > 0 ? std::fabs(static_cast<double>(font.Width)) / natural : 1.0;
}

TzpTextMetrics TzpFontService::TextMetrics(const TzpLogFont& font) const {
    const auto face = Face(font);
    const TzpFaceMetrics& m = face->Metrics();
    const double em = EmHeight(font);
    const double scale = em / m.UnitsPerEm;
    const double widthScale = WidthScale(font);
    const auto round = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };

    TzpTextMetrics t;
    t.Ascent = round(m.CellAscent * scale);
    t.Descent = round(m.CellDescent * scale);
    t.Height = t.Ascent + t.Descent;
    // Internal leading is the amount by which the rounded cell exceeds the rounded em, never
    // negative: a cell of 18 on an em of 16 gives 2.
    t.InternalLeading = std::max(0, t.Height - round(em));
    t.ExternalLeading = round(m.ExternalLeading * scale);
    t.AveCharWidth = round(m.AvgCharWidth * scale * widthScale);
    t.MaxCharWidth = round(m.MaxCharWidth * scale * widthScale);
    // A Weight of 0 reports the face's own weight.
    t.Weight = font.Weight > 0 ? font.Weight : m.Weight;
    t.Italic = font.Italic;
    t.Underlined = font.Underline;
    t.StruckOut = font.StrikeOut;
    // Low bits: 0x01 set for a variable-pitch face, 0x02 outline, 0x04 TrueType; high nibble: the family kind.
    t.PitchAndFamily = static_cast<std::uint8_t>((font.PitchAndFamily & 0xF0) | (m.FixedPitch ? 0x00 : 0x01) | 0x06);
    // A face with a symbol set reports charset 2, a requested charset of 1 is reported as 0, and
    // any other value passes through.
    t.CharSet = face->Symbols() != TzpSymbolSet::None ? 2 : (font.CharSet == 1 ? 0 : font.CharSet);
    return t;
}

std::vector<double> TzpFontService::Advances(const TzpLogFont& font, std::u16string_view text) const {
    // Each layout advance is multiplied by the em height and the width scale; 0.5 at an em of 16
    // with scale 1 gives 8.
    const TzpGlyphLayout layout = LayoutGlyphs(Face(font), text);
    const double factor = EmHeight(font) * WidthScale(font);
    std::vector<double> out(layout.Advances.size());
    std::transform(layout.Advances.begin(), layout.Advances.end(), out.begin(),
                   [factor](double a) { return a * factor; });
    return out;
}

TzpSize TzpFontService::TextExtent(const TzpLogFont& font, std::u16string_view text) const {
    const std::vector<double> advances = Advances(font, text);
    const double width = std::accumulate(advances.begin(), advances.end(), 0.0);
    // Rounding happens once, on the sum, so fractions of individual advances are not lost.
    return {static_cast<std::int32_t>(std::lround(width)), TextMetrics(font).Height};
}

QFont TzpFontService::ToQFont(const TzpLogFont& deviceFont) const {
    // Qt's database knows installed families only: a registered program's
    // QFont names the family its name stands for.
    const QString name =
        QString::fromUtf16(deviceFont.FaceName.data(), static_cast<qsizetype>(deviceFont.FaceName.size()));
    std::string family;
    {
        // The lock is released before EmHeight and WidthScale run, because they reach Face, which
        // locks FMutex again, and std::mutex is not recursive.
        const std::lock_guard lock(FMutex);
        family = ResolveInstalled(StripFoundry(name.toStdString()));
    }
    QFont font(QString::fromStdString(family));
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    // The point size is kept at 0.01 or more, so a tiny or zero em still gives a positive size.
    font.setPointSizeF(std::max(0.01, EmHeight(deviceFont) * 0.75));
    // A Weight of 0 means 400, and any value is clamped to Qt's 1..1000 weight range.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(deviceFont.Weight > 0 ? deviceFont.Weight : 400, 1, 1000)));
    font.setItalic(deviceFont.Italic != 0);
    font.setUnderline(deviceFont.Underline != 0);
    font.setStrikeOut(deviceFont.StrikeOut != 0);
    if (deviceFont.Width != 0)
        font.setStretch(std::clamp(static_cast<int>(std::lround(WidthScale(deviceFont) * 100)), 1, 4000));
    return font;
}

QRawFont TzpFontService::ToRawFont(const TzpLogFont& deviceFont) const {
    // Draws with the face itself, so registered programs render here, unlike with ToQFont.
    return Face(deviceFont)->AtPixelSize(EmHeight(deviceFont));
}

std::unique_ptr<TzpFontRegistration> TzpFontService::Register(std::span<const std::uint8_t> program,
                                                              std::string_view name) {
    return RegisterNames(program, std::vector<std::string>{std::string(name)});
}

std::unique_ptr<TzpFontRegistration> TzpFontService::RegisterNames(std::span<const std::uint8_t> program,
                                                                   const std::vector<std::string>& names) {
    // Empty input and programs above 128 MiB are refused before anything is copied.
    if (program.empty() || program.size() > kMaxFontProgramSize) return nullptr;
    auto entry = std::make_unique<TzpRegistered>();
    // Names that strip to nothing are skipped, and the first kept name becomes DisplayName. When
    // no name is kept, the call returns null.
    for (const std::string& name : names) {
        std::string stripped = StripFoundry(name);
        if (stripped.empty()) continue;
        if (entry->DisplayName.empty()) entry->DisplayName = stripped;
        entry->Names.push_back(Lower(stripped));
        entry->Spelled.push_back(std::move(stripped));
    }
    if (entry->Names.empty()) return nullptr;

    const QByteArray bytes(reinterpret_cast<const char*>(program.data()), static_cast<qsizetype>(program.size()));
    // Loaded at 64 pixels like installed faces; a program Qt cannot read makes the call return
    // null.
    entry->Raw.loadFromData(bytes, 64, QFont::PreferNoHinting);
    if (!entry->Raw.isValid()) return nullptr;
    // The program's own style decides which registration of a shared name serves a bold or italic request.
    if (const auto glyphs = TzpProgramGlyphs::Open(program)) entry->GlyphCount = static_cast<int>(glyphs->GlyphCount());
    // A throwaway face reads the program's weight and slant, which FindRegistered later scores
    // against requests.
    const TzpFontFace probe(entry->Raw, entry->DisplayName, false, false, TzpSymbolSet::None, nullptr,
                            entry->GlyphCount);
    entry->Bold = probe.Metrics().Weight >= kBoldWeight;
    entry->Italic = probe.Metrics().Italic;
    std::string programFamily = probe.ProgramFamily();

    // Loading and probing run without the lock; only the id and the list change under it. Ids
    // start at 1 and only grow, so this service does not reuse them.
    const std::lock_guard lock(FMutex);
    entry->Id = FNextId++;
    const std::uint64_t id = entry->Id;
    std::string display = entry->DisplayName;
    FRegistered.push_back(std::move(entry));
    return std::make_unique<TzpFontRegistration>(TzpFontRegistration::TzpKey{}, *this, id, std::move(display),
                                                 std::move(programFamily));
}

void TzpFontService::Unregister(std::uint64_t id) {
    const std::lock_guard lock(FMutex);
    // Faces cached in the entry go with it, though callers still holding one keep it alive. A call
    // with an id that is already gone removes nothing.
    std::erase_if(FRegistered, [id](const std::unique_ptr<TzpRegistered>& e) { return e->Id == id; });
}

}  // namespace tolvane
