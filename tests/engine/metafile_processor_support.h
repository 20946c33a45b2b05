// Helpers of the metafile processor's tests: an engine's lists and host,
// recording through the platform's recorder, records built by hand, bitmaps,
// and the clip a writer would have in force at each shape.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/zpMetafileProcessor.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/vcl/zpBitmap.h"

namespace tolvane::mptest {

inline constexpr double kTolerance = 1e-3;

inline const TzpEstimatingTextMeasurer kMeasurer;

// The engine side: item lists, image list and the host the processor fills.
struct TEngine {
    TzpItemList Items;
    TzpItemList TextItems;
    TzpImageList Images;
    TzpProcessorHost Host{Items, TextItems, Images, {}};

    void Process(const TzpEnhMetafile& metafile, double offsetY = 0, double offsetX = 0) {
        TzpMetafileProcessor processor(Host, kMeasurer);
        processor.Process(metafile, offsetY, offsetX);
    }
    template <typename T>
    std::vector<const T*> All() const {
        std::vector<const T*> out;
        for (const auto& item : Items) {
            if (const auto* t = dynamic_cast<const T*>(item.get())) out.push_back(t);
        }
        return out;
    }
    const TBitmap& Bitmap(const TzpImageItem& item) const {
        return dynamic_cast<const TBitmap&>(*Images.at(static_cast<std::size_t>(item.ImageIndex)));
    }
};

inline TzpEnhMetafile Record(const std::function<void(TzpMetafileDC&)>& draw, TzpSize size = {400, 400}) {
    TzpMetafileDC dc(size);
    dc.SetTextMeasurer(&kMeasurer);
    draw(dc);
    return dc.Finish();
}

inline void ExpectPoints(const TzpPoints& got, const std::vector<TzpPointD>& want, const std::string& context,
                  double tolerance = kTolerance) {
    ASSERT_EQ(got.size(), want.size()) << context;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].X, want[i].X, tolerance) << context << " point " << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, tolerance) << context << " point " << i;
    }
}

// A bitmap from a function of the pixel (top-down), stored bottom-up, 24 bits.
inline TzpDib MakeDib(int width, int height, const std::function<TColorRef(int x, int y)>& color) {
    TzpDib dib;
    dib.Width = width;
    dib.Height = height;
    dib.Bits.assign(dib.Stride() * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.Bits.data() + static_cast<std::size_t>(height - 1 - y) * dib.Stride();
        for (int x = 0; x < width; ++x) {
            const TColorRef c = color(x, y);
            row[3 * x] = BlueOf(c);
            row[3 * x + 1] = GreenOf(c);
            row[3 * x + 2] = RedOf(c);
        }
    }
    return dib;
}

inline QRgb Rgb(TColorRef c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

inline TColor ToColorForTest(TColorRef c) { return static_cast<TColor>(c & 0xFFFFFF); }

inline TzpLogPen MakePen(std::uint32_t style, std::int32_t width, TColorRef color) {
    TzpLogPen pen;
    pen.Style = style;
    pen.Width = width;
    pen.Color = color;
    return pen;
}

// Records built by hand after the header of an empty recording.
class TEmfBuilder {
public:
    TEmfBuilder& Add(std::uint32_t type, std::initializer_list<std::int64_t> fields) {
        TzpLEWriter w;
        for (const std::int64_t f : fields) w.U32(static_cast<std::uint32_t>(f));
        return AddRaw(type, w.Bytes());
    }
    TEmfBuilder& AddRaw(std::uint32_t type, const std::vector<std::uint8_t>& body) {
        FRecords.U32(type);
        FRecords.U32(static_cast<std::uint32_t>(8 + (body.size() + 3) / 4 * 4));
        FRecords.Append(body);
        FRecords.Pad(4);
        ++FCount;
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const {
        TzpMetafileDC dc({200, 200});
        const std::vector<std::uint8_t> empty = dc.Finish().Bytes();
        const std::uint32_t headerSize = empty[4] | (empty[5] << 8) | (empty[6] << 16) | (empty[7] << 24);
        TzpLEWriter out;
        out.Append(std::span<const std::uint8_t>(empty).first(headerSize));
        out.Append(FRecords.Bytes());
        for (const std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) out.U32(v);  // end of file
        out.PatchU32(48, static_cast<std::uint32_t>(out.Size()));
        out.PatchU32(52, static_cast<std::uint32_t>(FCount + 2));
        return out.Bytes();
    }
    TzpEnhMetafile Metafile() const { return TzpEnhMetafile::FromBytes(Bytes()); }

private:
    TzpLEWriter FRecords;
    std::size_t FCount = 0;
};

inline std::vector<std::uint32_t> RecordTypes(const TzpEnhMetafile& metafile) {
    std::vector<std::uint32_t> types;
    EnumEnhMetafile(metafile, [&types](const TzpEmfRecord& r) {
        types.push_back(r.Type);
        return true;
    });
    return types;
}

inline bool Has(const std::vector<std::uint32_t>& types, std::uint32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

inline QRegion ToQRegion(const std::vector<TzpIntRect>& rects) {
    QRegion region;
    for (const TzpIntRect& r : rects) region += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    return region;
}

// The clip in force at each shape, as a writer combining the clip items
// would have it (nullopt: the whole page).
inline std::vector<std::optional<QRegion>> ClipAtShapes(const TzpItemList& items) {
    std::optional<QRegion> clip;
    std::vector<std::optional<QRegion>> out;
    for (const auto& item : items) {
        if (const auto* c = dynamic_cast<const TzpClipItem*>(item.get())) {
            const QRegion region = ToQRegion(c->Rects);
            if (c->Reset) clip.reset();
            else if (c->Mode == RGN_COPY || (!clip && c->Mode == RGN_AND)) clip = region;
            else if (c->Mode == RGN_AND) clip = clip->intersected(region);
            else if (c->Mode == RGN_OR && clip) clip = clip->united(region);
            else if (c->Mode == RGN_DIFF && clip) clip = clip->subtracted(region);
        } else if (dynamic_cast<const TzpShapeItem*>(item.get()) != nullptr) {
            out.push_back(clip);
        }
    }
    return out;
}

inline TzpLogFont MakeFont(std::int32_t height, std::int32_t escapement = 0) {
    TzpLogFont font;
    font.Height = height;
    font.Escapement = font.Orientation = escapement;
    font.Weight = 700;
    font.Italic = 1;
    font.FaceName = u"Liberation Serif";
    return font;
}

inline bool AllFinite(const TzpItemList& items) {
    for (const auto& item : items) {
        const TzpPoints* points = nullptr;
        if (const auto* s = dynamic_cast<const TzpShapeItem*>(item.get())) points = &s->Points;
        if (const auto* p = dynamic_cast<const TzpPolyPolygonItem*>(item.get())) points = &p->Points;
        if (const auto* d = dynamic_cast<const TzpPolyDrawItem*>(item.get())) points = &d->Points;
        if (points != nullptr) {
            for (const TzpPointD& p : *points) {
                if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
            }
        }
        if (const auto* t = dynamic_cast<const TzpTextItem*>(item.get())) {
            if (!std::isfinite(t->X) || !std::isfinite(t->Y) || !std::isfinite(t->Font.HeightF())) return false;
        }
        if (const auto* i = dynamic_cast<const TzpImageItem*>(item.get())) {
            if (!std::isfinite(i->X) || !std::isfinite(i->Width)) return false;
        }
    }
    return true;
}

}  // namespace tolvane::mptest
