// The font programs embedded in a document and registered with the font
// service for one conversion. The font loader (zpFontResources.h) hands
// each decoded program here; the registration lasts until this object is
// destroyed, which the conversion does after its writers have drawn the
// last page (they draw the text later than the interpreter). No file is
// ever written: programs are registered from memory, under names this
// object chooses.
//
// Names: the stem the loader forms from /BaseFont, cut to 31 characters
// (the longest face name a metafile font record keeps) and limited to
// letters, digits and " _.,+-"; a stem that is taken (by another program of
// this conversion or by an installed family) gets a "~n" suffix. The same
// program registered again (same bytes) keeps its first name, so a font
// shared by many pages is registered once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolvane {

class TzpFontRegistration;
class TzpFontService;

inline constexpr std::size_t kMaxFaceNameLength = 31;

class TzpEmbeddedFonts {
public:
    explicit TzpEmbeddedFonts(TzpFontService& service);
    ~TzpEmbeddedFonts();
    TzpEmbeddedFonts(const TzpEmbeddedFonts&) = delete;
    TzpEmbeddedFonts& operator=(const TzpEmbeddedFonts&) = delete;

    // Registers a decoded program (TrueType, OpenType, CFF or Type 1) and
    // gives the face name it is drawn by; nothing when the font service
    // cannot load it.
    std::optional<std::string> Register(std::span<const std::uint8_t> program, std::string_view stem);

    std::size_t Count() const { return FRegistrations.size(); }
    TzpFontService& Service() const { return FService; }
    // Ends every registration.
    void Clear();

private:
    std::string FreeName(std::string_view stem) const;

    TzpFontService& FService;
    std::vector<std::unique_ptr<TzpFontRegistration>> FRegistrations;
    std::unordered_map<std::string, std::string> FNameByDigest;
    std::unordered_set<std::string> FNames;  // lower case
};

}  // namespace tolvane
