// The built-in resources: base64 text of a zlib stream, decoded on each load.
#include "resources/zpResources.h"

#include <array>
#include <cstdint>
#include <span>

#include "pdf/zpFilters.h"
#include "resources/zpResourceData.h"

namespace tolvane {

namespace {

using resource_data::TzpResourceBlob;

const TzpResourceBlob* FindBlob(std::string_view name) {
    for (const TzpResourceBlob& blob : resource_data::Resources())
        if (SameTextAscii(blob.Name, name)) return &blob;
    return nullptr;
}

const TzpResourceBlob& BlobOf(std::string_view name) {
    const TzpResourceBlob* blob = FindBlob(name);
    if (!blob) throw EResourceNotFound(FormatMessage("Resource not found (%s)", name));
    return *blob;
}

[[noreturn]] void ThrowDamaged(const TzpResourceBlob& blob) {
    throw Exception(FormatMessage("Built-in resource %s is damaged", blob.Name));
}

constexpr std::array<std::int8_t, 256> kBase64Values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

// Padded base64 (the generator writes nothing else); any other text means the
// stored data was altered.
Bytes DecodeBase64(const TzpResourceBlob& blob) {
    const std::string_view text = blob.Base64;
    if (text.size() % 4 != 0) ThrowDamaged(blob);
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int digits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool padding = c == '=' && i + 4 == text.size() && k >= 2;
            if (padding) {
                if (k == 2 && text[i + 3] != '=') ThrowDamaged(blob);
                group <<= 6;
                continue;
            }
            const int value = kBase64Values[static_cast<unsigned char>(c)];
            if (value < 0) ThrowDamaged(blob);
            group = group << 6 | static_cast<std::uint32_t>(value);
            ++digits;
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (digits > 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (digits > 3) out.push_back(static_cast<std::uint8_t>(group));
    }
    if (out.size() != blob.CompressedSize) ThrowDamaged(blob);
    return out;
}

}  // namespace

bool HasResource(std::string_view name) { return FindBlob(name) != nullptr; }

Bytes CompressedResource(std::string_view name) { return DecodeBase64(BlobOf(name)); }

std::string LoadResource(std::string_view name) {
    const TzpResourceBlob& blob = BlobOf(name);
    const Bytes packed = DecodeBase64(blob);
    TzpFlateFilter flate(blob.Size);
    Bytes text;
    try {
        text = flate.DecodeBytes(packed);
    } catch (const Exception&) {
        ThrowDamaged(blob);
    }
    if (text.size() != blob.Size) ThrowDamaged(blob);
    return {text.begin(), text.end()};
}

}  // namespace tolvane
