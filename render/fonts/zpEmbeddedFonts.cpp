/*
 * Registers embedded font programs from memory with the font service under generated face names,
 * and keeps each registration alive until Clear or destruction. Register hashes the program bytes,
 * so a program seen again returns its first name without a second registration. Otherwise FreeName
 * picks a cleaned, length-limited name that neither this object nor the platform already uses.
 */
#include "render/fonts/zpEmbeddedFonts.h"

#include <cctype>

#include "pdf/zpMD5.h"
#include "platform/fonts/zpFontRegistration.h"
#include "platform/fonts/zpFontService.h"
#include "platform/fonts/zpSymbolFonts.h"

namespace tolvane {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Letters, digits and a few punctuation marks; anything else becomes "_".
std::string CleanStem(std::string_view stem) {
    std::string out;
    for (const char c : stem) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = std::isalnum(u) || c == ' ' || c == '_' || c == '.' || c == ',' || c == '+' || c == '-';
        // Bytes at 0x80 and above become "_" even when the locale counts them as letters, so names
        // stay ASCII.
        out.push_back(keep && u < 0x80 ? c : '_');
    }
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // A stem that is empty, or only blanks, still yields a usable name.
    if (out.empty()) out = "Embedded";
    return out;
}

}  // namespace

TzpEmbeddedFonts::TzpEmbeddedFonts(TzpFontService& service) : FService(service) {}

TzpEmbeddedFonts::~TzpEmbeddedFonts() { Clear(); }

void TzpEmbeddedFonts::Clear() {
    FRegistrations.clear();
    FNameByDigest.clear();
    FNames.clear();
}

std::string TzpEmbeddedFonts::FreeName(std::string_view stem) const {
    const std::string clean = CleanStem(stem);
    // Names documents ask for without embedding (Arial, Symbol ...) stay with their usual faces.
    auto taken = [this](const std::string& name) {
        // FNames holds lower-case names, so names that differ only in case count as taken.
        return FNames.contains(Lower(name)) || FService.HasFamily(name) || !TzpFontService::MetricTwinOf(name).empty() ||
               SymbolSetOfFamily(name) != TzpSymbolSet::None;
    };
    std::string name = clean.substr(0, kMaxFaceNameLength);
    // Example: with "Foo" taken, this tries "Foo~2", then "Foo~3". A 31-character stem is cut to
    // 29 characters so that "~2" fits the limit.
    for (int n = 2; taken(name); ++n) {
        const std::string suffix = "~" + std::to_string(n);
        name = clean.substr(0, kMaxFaceNameLength - suffix.size()) + suffix;
    }
    return name;
}

std::optional<std::string> TzpEmbeddedFonts::Register(std::span<const std::uint8_t> program, std::string_view stem) {
    if (program.empty()) return std::nullopt;
    const std::string digest = TzpMD5::DigestString(
        std::string_view(reinterpret_cast<const char*>(program.data()), program.size()));
    if (const auto it = FNameByDigest.find(digest); it != FNameByDigest.end()) return it->second;
    const std::string name = FreeName(stem);
    std::unique_ptr<TzpFontRegistration> registration = FService.Register(program, name);
    // The digest and name are recorded only after the service accepts the program, so a rejected
    // program reserves neither and is tried again when passed again.
    if (!registration) return std::nullopt;
    FRegistrations.push_back(std::move(registration));
    FNames.insert(Lower(name));
    FNameByDigest.emplace(digest, name);
    return name;
}

}  // namespace tolvane
