// Inline images: the short keys and names of their dictionaries, and the end
// of their data in a content stream.
#include <algorithm>
#include <string_view>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"
#include "pdf/zpFilters.h"
#include "pdf/zpPDFObjects.h"
#include "pdf/zpStreamReader.h"
#include "render/images/zpImageFilters.h"
#include "render/images/zpPDFImage.h"

namespace tolvane {

namespace {

struct TAbbreviation {
    std::string_view Short;
    std::string_view Long;
};

// These keys are the only ones expanded, and only as dictionary keys; /I here means /Interpolate,
// while the same short name as a colour-space value means /Indexed, so keys and values use
// separate tables.
constexpr TAbbreviation kKeys[] = {
    {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"}, {"/D", "/Decode"},      {"/DP", "/DecodeParms"},
    {"/F", "/Filter"},             {"/H", "/Height"},      {"/IM", "/ImageMask"},  {"/I", "/Interpolate"},
    {"/W", "/Width"},              {"/L", "/Length"},
};

// The short colour-space names; the short filter names are the filter table's.
constexpr TAbbreviation kColorSpaceNames[] = {
    {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
};

// Linear search for an exact match; a name not in the table comes back unchanged, so long names
// and unknown names pass through. The result may view the argument, which must outlive it.
std::string_view Spelt(std::string_view name, std::span<const TAbbreviation> table) {
    for (const auto& entry : table)
        if (entry.Short == name) return entry.Long;
    return name;
}

// A short colour-space or filter name spelt out (either key may hold either).
std::string_view SpeltName(std::string_view name) {
    const std::string_view space = Spelt(name, kColorSpaceNames);
    // The colour-space table is tried first, and the filter table only when it leaves the name
    // unchanged, so a name known to both is read as a colour space.
    return space != name ? space : LongFilterName(name);
}

// A copy of a /ColorSpace or /Filter value with short names spelt out: a
// name, or the names directly inside an array.
TzpPDFObjectPtr SpeltValue(const TzpPDFObject* value) {
    // Only a name, or names directly inside an array, are spelt: [/I /RGB 255 <...>] becomes
    // [/Indexed /DeviceRGB 255 <...>], while nested arrays and other items are cloned as written.
    // A null item becomes a null object so the array keeps its positions.
    if (const auto* name = Cast<TzpPDFNameObject>(value))
        return std::make_unique<TzpPDFNameObject>(std::string(SpeltName(name->Value)));
    if (const auto* array = Cast<TzpPDFArrayObject>(value)) {
        auto copy = std::make_unique<TzpPDFArrayObject>();
        for (int i = 0; i < array->Count(); ++i) {
            const TzpPDFObject* item = array->Item(i);
            copy->Add(item && item->IsName() ? SpeltValue(item) : (item ? item->Clone() : std::make_unique<TzpPDFNullObject>()));
        }
        return copy;
    }
    return value ? value->Clone() : nullptr;
}

bool IsDelimiter(std::uint8_t c) { return std::string_view("()<>[]{}/%").find(static_cast<char>(c)) != std::string_view::npos; }

// The bytes after a candidate "EI" look like content-stream text.
bool TextFollows(std::span<const std::uint8_t> bytes, std::size_t from) {
    // Looks at most 16 bytes past the candidate; any byte that is neither white space nor
    // printable ASCII rejects it as still being binary data. Bytes that run out early count as
    // text.
    const std::size_t end = std::min(bytes.size(), from + 16);
    for (std::size_t i = from; i < end; ++i)
        if (!IsPDFWhiteSpace(bytes[i]) && (bytes[i] < 32 || bytes[i] > 126)) return false;
    return true;
}

// Entries an inline image dictionary may have before ID.
constexpr int kMaxInlineEntries = 64;

}  // namespace

// Keys are stored as written (short), and the data is located with FindInlineImageEnd, which
// expands them itself.
std::optional<TzpInlineImage> ReadInlineImage(std::span<const std::uint8_t> bytes, const TzpImageContext& context) {
    TzpInlineImage image;
    image.Dict = std::make_unique<TzpPDFDictObject>();
    try {
        TzpPDFStreamReader reader(bytes.data(), bytes.size(), 0);
        for (int entries = 0;; ++entries) {
            reader.SkipWhitespace();
            if (reader.PeekToken() == "ID") {
                // "ID" and the one white-space byte that ends it.
                reader.Seek(reader.Position() + 2);
                if (!reader.Eof() && IsPDFWhiteSpace(bytes[reader.Position()])) reader.Seek(reader.Position() + 1);
                break;
            }
            // Running out of bytes before ID, or reaching a 65th entry, rejects the image; the
            // limit bounds the work spent on a dictionary that never ends.
            if (reader.Eof() || entries >= kMaxInlineEntries) return std::nullopt;
            TzpPDFObjectPtr key = reader.ReadObject();
            auto* name = Cast<TzpPDFNameObject>(key.get());
            // A key that is not a name rejects the whole image rather than guessing where the data
            // starts.
            if (!name) return std::nullopt;
            TzpPDFObjectPtr value = reader.ReadObject();
            if (!value) return std::nullopt;
            image.Dict->SetValue(name->Value, std::move(value));
        }
        image.DataStart = reader.Position();
    } catch (const Exception&) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> rest = bytes.subspan(image.DataStart);
    const std::size_t ei = FindInlineImageEnd(*image.Dict, rest, context);
    image.DataEnd = image.DataStart + ei;
    // End skips the two bytes of "EI"; clamping matters when no EI was found, since DataEnd is
    // then already bytes.size().
    image.End = std::min(bytes.size(), image.DataEnd + 2);
    return image;
}

// Values other than /ColorSpace and /Filter are cloned unchanged, so short names inside
// /DecodeParms or elsewhere stay short; entries with a null value pointer are dropped.
std::unique_ptr<TzpPDFDictObject> ExpandInlineImageDict(const TzpPDFDictObject& dict) {
    auto out = std::make_unique<TzpPDFDictObject>();
    for (int i = 0; i < dict.Count(); ++i) {
        const std::string key(Spelt(dict.Key(i)->Value, kKeys));
        const TzpPDFObject* value = dict.Value(i);
        if (!value) continue;
        const bool names = key == "/ColorSpace" || key == "/Filter";
        out->SetValue(key, names ? SpeltValue(value) : value->Clone());
    }
    return out;
}

TzpPDFImageItem DecodeInlineImage(const TzpPDFDictObject& dict, std::span<const std::uint8_t> data,
                                  const TzpImageContext& context) {
    // The expanded dictionary is a temporary that lives until DecodeImageDict returns.
    return DecodeImageDict(*ExpandInlineImageDict(dict), data, context);
}

std::size_t FindInlineImageEnd(const TzpPDFDictObject& dict, std::span<const std::uint8_t> bytes,
                               const TzpImageContext& context) {
    const auto expanded = ExpandInlineImageDict(dict);
    std::size_t start = 0;
    const TzpPDFObject* filter = expanded->Lookup("/Filter");
    const auto* filters = Cast<TzpPDFArrayObject>(filter);
    // The size is trusted only for unfiltered data: no /Filter, a null one or an empty array.
    if (!filter || filter->IsNull() || (filters && filters->Count() == 0)) {
        // Unfiltered: the dictionary tells the size.
        auto number = [&](std::string_view key) -> std::int64_t {
            const TzpPDFObject* v = expanded->Lookup(key);
            if (const auto* i = Cast<TzpPDFIntegerObject>(v)) return i->Value;
            return -1;
        };
        const std::int64_t width = number("/Width"), height = number("/Height");
        const auto* mask = Cast<TzpPDFBooleanObject>(expanded->Lookup("/ImageMask"));
        const bool stencil = mask && mask->Value;
        std::int64_t bpc = number("/BitsPerComponent");
        // A stencil mask without /BitsPerComponent counts as 1 bit per sample.
        if (bpc < 0 && stencil) bpc = 1;
        int components = 1;
        // A stencil mask has one component whatever its colour space; a colour space that fails to
        // resolve gives 0 components and so no size skip.
        if (!stencil) {
            try {
                const auto cs = ResolveImageColorSpace(expanded->Lookup("/ColorSpace"), context);
                components = cs ? cs->Components : 0;
            } catch (const Exception&) {
                components = 0;
            }
        }
        if (components > 0 && height > 0 && height <= kMaxImagePixels) {
            if (const auto rowBytes = ImageRowBytes(width, components, static_cast<int>(bpc))) {
                // When the row is 30 bytes and /Height is 4, the search starts at offset 120; a
                // size larger than the bytes present leaves start at 0 and the whole data is
                // searched.
                const std::uint64_t size = *rowBytes * static_cast<std::uint64_t>(height);
                if (size <= bytes.size()) start = static_cast<std::size_t>(size);
            }
        }
    }
    for (std::size_t i = start; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != 'E' || bytes[i + 1] != 'I') continue;
        // At start itself no white space is needed before EI, so an EI directly after data skipped
        // by its size is accepted.
        if (i != start && !IsPDFWhiteSpace(bytes[i - 1])) continue;
        if (i + 2 < bytes.size() && !IsPDFWhiteSpace(bytes[i + 2]) && !IsDelimiter(bytes[i + 2])) continue;
        if (i + 2 < bytes.size() && !TextFollows(bytes, i + 2)) continue;
        return i;
    }
    // Without an EI all remaining bytes count as data.
    return bytes.size();
}

}  // namespace tolvane
