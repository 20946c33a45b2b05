/*
 * Finds and reads the predefined CMap files, then merges each CMap with the chain it names through
 * usecmap. ReadCMapFile rejects names that are not plain before any file-system access. It then
 * searches each folder directly and one subfolder deep, and reads at most kMaxCMapFileSize bytes.
 * AddUsedCMaps follows UseCMap links and appends each used CMap after what is already held, so the
 * named CMap's entries come first. The chain stops at an Identity name, a repeated name, an
 * unreadable file or kMaxUseCMapDepth steps.
 */
#include "render/fonts/zpPredefinedCMap.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tolvane {

namespace {

namespace fs = std::filesystem;

// Looks first for folder/name, then for name inside each immediate subfolder; the first regular
// file found is returned.
std::optional<fs::path> FindCMapFile(std::string_view name, const std::vector<fs::path>& folders) {
    std::error_code error;
    for (const fs::path& folder : folders) {
        if (const fs::path direct = folder / name; fs::is_regular_file(direct, error)) return direct;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_directory(error)) continue;
            if (const fs::path inner = it->path() / name; fs::is_regular_file(inner, error)) return inner;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A size that cannot be read, or one above kMaxCMapFileSize, gives none before any byte is
    // read.
    if (error || size > kMaxCMapFileSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> ReadCMapFile(std::string_view name, const std::vector<fs::path>& folders) {
    // The name check comes first, so a name holding a separator, or one starting with '.', never
    // reaches FindCMapFile.
    if (!IsPlainCMapName(name)) return std::nullopt;
    const auto path = FindCMapFile(name, folders);
    return path ? ReadSmallFile(*path) : std::nullopt;
}

// Appends the entries of `used` after those of data, within the entry limit.
void Append(TzpCMapData& data, TzpCMapData&& used) {
    // The used CMap's code spaces are taken only when data has none, so data's own ranges win. Its
    // CID entries follow data's up to kMaxCMapEntries, and reaching the limit marks data
    // truncated.
    if (data.Codespaces.empty()) data.Codespaces = std::move(used.Codespaces);
    for (TzpCMapCidEntry& entry : used.CidEntries) {
        if (data.CidEntries.size() >= kMaxCMapEntries) {
            data.Truncated = true;
            break;
        }
        data.CidEntries.push_back(entry);
    }
    data.Truncated = data.Truncated || used.Truncated;
}

}  // namespace

std::vector<fs::path> PredefinedCMapFolders() { return {"/usr/share/poppler/cMap"}; }

bool IsPlainCMapName(std::string_view name) {
    if (name.empty() || name.size() > 127 || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

void AddUsedCMaps(TzpCMapData& data, const std::vector<fs::path>& folders) {
    std::vector<std::string> seen;
    std::string next = data.UseCMap;
    // seen ends a looping chain (A uses B, B uses A), and depth ends a chain longer than
    // kMaxUseCMapDepth links.
    for (int depth = 0; !next.empty() && depth < kMaxUseCMapDepth; ++depth) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        seen.push_back(next);
        if (next == "Identity-H" || next == "Identity-V") {
            // Two-byte codes that are their CIDs, without a file.
            TzpCMapData identity;
            // One two-byte space over 0..0xFFFF, with one entry starting at CID 0, so code 0x1234
            // gives CID 0x1234.
            identity.Codespaces.push_back({0, 0xFFFF, 2});
            identity.CidEntries.push_back({{0, 0xFFFF, 2}, 0});
            Append(data, std::move(identity));
            break;
        }
        const auto text = ReadCMapFile(next, folders);
        if (!text) break;
        TzpCMapData used = ParseCMap(*text);
        next = used.UseCMap;
        Append(data, std::move(used));
    }
}

std::optional<TzpCMapData> LoadPredefinedCMap(std::string_view name, const std::vector<fs::path>& folders) {
    const auto text = ReadCMapFile(name, folders);
    if (!text) return std::nullopt;
    TzpCMapData data = ParseCMap(*text);
    AddUsedCMaps(data, folders);
    return data;
}

}  // namespace tolvane
