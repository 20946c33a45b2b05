// The portable form of a text record, carried in a comment record just
// before it. A page's recording draws text with the font programs the PDF
// embeds, registered under names only this process knows, and for subset
// programs often as the font's own codes rather than Unicode. A metafile
// handed to another program needs the Unicode text and a family that
// program can find; the page's recording keeps what draws exactly and puts
// the portable form beside it.
//
// Layout (little-endian): the tag kPortableTextTag; a byte of the generic
// family; the family (16-bit length, UTF-8); the drawn text (32-bit count of
// UTF-16 units, the units); then for each drawn unit the Unicode it stands
// for (a byte count, up to kMaxUnicodePerUnit units). An empty family means
// no installed family draws the text like the page: a reader uses the
// generic one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

inline constexpr std::string_view kPortableTextTag = "TolvanePortableText1";
// A drawn unit stands for at most this many UTF-16 units (long ligatures).
inline constexpr std::size_t kMaxUnicodePerUnit = 32;

enum class TzpGenericFamily : std::uint8_t { gfSans, gfSerif, gfMonospace };

struct TzpPortableText {
    std::u16string Drawn;                 // the text record's text, unit for unit
    std::vector<std::u16string> Unicode;  // per drawn unit; empty: no Unicode is known
    std::string Family;
    TzpGenericFamily Generic = TzpGenericFamily::gfSans;
    bool operator==(const TzpPortableText&) const = default;
};

// The face a metafile names for a generic family: the core faces every
// reader knows or maps to its own ("Arial", "Times New Roman", "Courier New").
std::string_view GenericFaceName(TzpGenericFamily generic);

// Nothing when the drawn text and its Unicode list differ in length.
std::optional<std::vector<std::uint8_t>> EncodePortableText(const TzpPortableText& text);
// Nothing for any other comment and for malformed data.
std::optional<TzpPortableText> DecodePortableText(std::span<const std::uint8_t> data);

}  // namespace tolvane
