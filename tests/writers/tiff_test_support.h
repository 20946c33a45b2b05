// Shared by the TIFF tests: the directories of a TIFF file read back entry
// by entry, and a PackBits decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/zpPDFUtils.h"

namespace tolvane::tifftest {

inline std::uint32_t LE(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

struct TEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::uint32_t Field = 0;  // the 4 value-or-offset bytes
    std::size_t FieldAt = 0;  // where they stand in the file
};

struct TDirectory {
    std::size_t At = 0;
    std::vector<TEntry> Entries;
    std::uint32_t Next = 0;

    std::vector<std::uint16_t> Tags() const {
        std::vector<std::uint16_t> tags;
        for (const TEntry& e : Entries) tags.push_back(e.Tag);
        return tags;
    }
    std::optional<TEntry> Find(std::uint16_t tag) const {
        for (const TEntry& e : Entries)
            if (e.Tag == tag) return e;
        return std::nullopt;
    }
};

// The chain of directories from the header's offset (at most 64).
inline std::vector<TDirectory> ReadDirectories(const Bytes& file) {
    std::vector<TDirectory> dirs;
    std::uint32_t at = LE(file, 4, 4);
    while (at != 0 && dirs.size() < 64) {
        TDirectory dir;
        dir.At = at;
        const std::uint32_t count = LE(file, at, 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t e = at + 2 + i * 12;
            dir.Entries.push_back({static_cast<std::uint16_t>(LE(file, e, 2)), static_cast<std::uint16_t>(LE(file, e + 2, 2)),
                                   LE(file, e + 4, 4), LE(file, e + 8, 4), e + 8});
        }
        dir.Next = LE(file, at + 2 + count * 12, 4);
        at = dir.Next;
        dirs.push_back(dir);
    }
    return dirs;
}

// Decodes PackBits data; nullopt when a run runs past the end.
inline std::optional<Bytes> UnpackBits(const Bytes& in) {
    Bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto n = static_cast<std::int8_t>(in[i++]);
        if (n == -128) continue;
        if (n >= 0) {
            if (i + static_cast<std::size_t>(n) + 1 > in.size()) return std::nullopt;
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i) + n + 1);
            i += static_cast<std::size_t>(n) + 1;
        } else {
            if (i >= in.size()) return std::nullopt;
            out.insert(out.end(), static_cast<std::size_t>(1 - n), in[i++]);
        }
    }
    return out;
}

}  // namespace tolvane::tifftest
