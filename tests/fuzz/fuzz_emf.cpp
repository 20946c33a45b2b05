// libFuzzer target for the metafile record dispatch. The input is read two
// ways: as one record (its first four bytes the type), dispatched to a sink
// that checks what reaches it; and as a whole enhanced metafile which, when
// its record chain is sound, goes record by record through the same sink,
// then through the engine's processor and the player (into a recorder).
// What reaches a sink must agree with itself and lie inside its record;
// refused files are expected; crashes, sanitizer reports, hangs and huge
// allocations are the findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <span>

#include "engine/zpMetafileProcessor.h"
#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfSink.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/gdi/zpTextMeasurer.h"

namespace {

using namespace tolvane;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Checks every call against the record it came from.
class TzpCheckingSink final : public TzpEmfSink {
public:
    void Use(std::span<const std::uint8_t> record) { FRecord = record; }

private:
    // Each item of a list read from the record took at least this many of its bytes.
    void Fits(std::size_t items, std::size_t bytesEach) const { Check(items <= FRecord.size() / bytesEach); }

    void Poly(const TzpEmrPoly& poly) override { Fits(poly.Points.size(), 4); }
    void PolyPoly(const TzpEmrPolyPoly& poly) override {
        Fits(poly.Counts.size() + poly.Points.size(), 4);
        Check(std::accumulate(poly.Counts.begin(), poly.Counts.end(), std::uint64_t{0}) == poly.Points.size());
    }
    void PolyDraw(const TzpEmrPolyDraw& draw) override {
        Fits(draw.Points.size(), 5);
        Check(draw.Types.size() == draw.Points.size());
    }
    void ExtTextOut(const TzpEmrExtTextOut& text) override {
        Fits(text.Text.size(), 1);
        Check(text.Dx.empty() || text.Dx.size() == text.Text.size());
    }
    void FillRegion(const TzpEmrFillRegion& fill) override { Fits(fill.Region.size(), 16); }
    void SelectClipRegion(const TzpEmrClipRegion& clip) override {
        if (clip.Region) Fits(clip.Region->size(), 16);
    }
    void GdiComment(const TzpEmrComment& comment) override {
        Check(comment.Data.data() >= FRecord.data() &&
              comment.Data.data() + comment.Data.size() <= FRecord.data() + FRecord.size());
    }
    void ExtCreatePen(const TzpEmrExtCreatePen& pen) override {
        if (pen.StyleEntries) Check(pen.StyleEntries->size() <= kMaxStyleEntries);
    }

    std::span<const std::uint8_t> FRecord;
};

void DispatchChecked(const TzpEmfRecord& record) {
    TzpCheckingSink sink;
    sink.Use(record.Data);
    DispatchEmfRecord(record, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (size >= 4) {
        const std::uint32_t type = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        DispatchChecked(TzpEmfRecord{type, bytes, 1});
    }

    TzpEnhMetafile metafile;
    try {
        metafile = TzpEnhMetafile::FromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EzpMetafileError&) {
        return 0;
    }
    EnumEnhMetafile(metafile, [](const TzpEmfRecord& record) {
        DispatchChecked(record);
        return true;
    });

    static const TzpEstimatingTextMeasurer measurer;
    TzpItemList items, textItems;
    TzpImageList images;
    const TzpProcessorHost host{items, textItems, images, {}};
    TzpMetafileProcessor processor(host, measurer);
    processor.Process(metafile, 0, 0);
    Check(items.size() + textItems.size() <= TzpMetafileProcessor::kMaxItems);

    TzpMetafileDC recorder({200, 200});
    recorder.SetTextMeasurer(&measurer);
    PlayEnhMetafile(recorder, metafile, {0, 0, 200, 200});
    recorder.Finish();
    return 0;
}
