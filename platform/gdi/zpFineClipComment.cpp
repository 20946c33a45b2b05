#include "platform/gdi/zpFineClipComment.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/zpRegion.h"

namespace tolvane {

namespace {

constexpr double kFixed = 65536.0;
constexpr double kMaxScale = 64;

void Put(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t Get(std::span<const std::uint8_t> data, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{data[at + static_cast<std::size_t>(i)]} << (8 * i);
    return value;
}

}  // namespace

std::vector<std::uint8_t> EncodeFineClip(double scale, const TzpRegion& region) {
    std::vector<std::uint8_t> out(kFineClipTag.begin(), kFineClipTag.end());
    const std::size_t count = std::min(region.size(), kMaxRegionRects);
    out.reserve(out.size() + 8 + 16 * count);
    Put(out, static_cast<std::uint32_t>(std::lround(std::clamp(scale, 1.0, kMaxScale) * kFixed)));
    Put(out, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const TzpRect& r = region[i];
        for (const std::int32_t v : {r.left, r.top, r.right, r.bottom}) Put(out, static_cast<std::uint32_t>(v));
    }
    return out;
}

std::optional<TzpFineClip> DecodeFineClip(std::span<const std::uint8_t> data) {
    const std::size_t head = kFineClipTag.size();
    if (data.size() < head + 8 || !std::equal(kFineClipTag.begin(), kFineClipTag.end(), data.begin()))
        return std::nullopt;
    TzpFineClip clip;
    clip.Scale = Get(data, head) / kFixed;
    const std::size_t count = Get(data, head + 4);
    if (!(clip.Scale > 1) || clip.Scale > kMaxScale || count > kMaxRegionRects ||
        data.size() - head - 8 != 16 * count)
        return std::nullopt;
    clip.Region.reserve(count);
    for (std::size_t i = 0, at = head + 8; i < count; ++i, at += 16) {
        const auto value = [&](std::size_t k) { return static_cast<std::int32_t>(Get(data, at + 4 * k)); };
        clip.Region.push_back({value(0), value(1), value(2), value(3)});
    }
    clip.Region = NormalizeRegion(clip.Region);
    return clip;
}

}  // namespace tolvane
