// The enhanced-metafile recorder, reader and player: record order and
// fields, state recorded only when it changes, object handles, header,
// playback into a recorder and into a probe, hostile input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <tuple>

#include <QImage>
#include <QPainter>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/gdi/zpStockObjects.h"
#include "platform/gdi/zpTextMeasurer.h"
#include "platform/gdi/zpWmfWriter.h"
#include "tests/platform/emf_read_cases.h"
#include "tests/platform/gdi_probe.h"
#include "tests/platform/metafile_samples.h"

namespace tolvane {
namespace {

using test::CheckReadCases;
using test::ObjectRecord;
using test::Reads;
using test::RecordsOf;
using test::TzpReadCase;
using test::U32s;
using test::TzpProbeDC;
using test::TzpRawRecord;

// Keeps the record types in file order, so a test can compare a whole sequence of records at once.
std::vector<std::uint32_t> TypesOf(const std::vector<TzpRawRecord>& records) {
    std::vector<std::uint32_t> types;
    for (const TzpRawRecord& r : records) types.push_back(r.Type);
    return types;
}

// Joins the record names with a trailing space each. The tests compare these strings rather than
// the number vectors, so a failing check prints readable names.
std::string Names(const std::vector<std::uint32_t>& types) {
    std::string s;
    for (const std::uint32_t t : types) s += std::string(EmrName(t)) + " ";
    return s;
}

// Starts reading at byte 8 of the record, just past its type and size words. The first call then
// returns the record's first field.
TzpLEReader FieldsOf(const TzpRawRecord& r) { return TzpLEReader(r.Bytes, 8); }

// Copies the matching records and keeps their order, so index 0 is the first record of that type
// in the file.
std::vector<TzpRawRecord> OfType(const std::vector<TzpRawRecord>& records, std::uint32_t type) {
    std::vector<TzpRawRecord> out;
    std::copy_if(records.begin(), records.end(), std::back_inserter(out), [type](const TzpRawRecord& r) { return r.Type == type; });
    return out;
}

TEST(EmfRecorder, SamplePageRecordsEveryOperationInOrder) {
    const TzpEnhMetafile emf = test::RecordSamplePage();
    // The SELECTOBJECT between the first RECTANGLE and the first DELETEOBJECT takes the brush out
    // of the device context before it is deleted. The CREATEBRUSHINDIRECT after the polylines is
    // the hatched brush, which reuses the freed slot.
    const std::vector<std::uint32_t> expected = {
        EMR_HEADER,
        EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_RECTANGLE,
        EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_ELLIPSE,
        EMR_ROUNDRECT, EMR_ARC, EMR_CHORD, EMR_PIE,
        EMR_MOVETOEX, EMR_LINETO,
        EMR_POLYLINE16, EMR_POLYLINE, EMR_POLYLINETO16,
        EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_POLYGON16,
        EMR_SETPOLYFILLMODE, EMR_POLYPOLYGON16, EMR_POLYPOLYLINE16,
        EMR_POLYBEZIER16, EMR_POLYBEZIERTO16,
        EMR_SAVEDC,
        // A region is recorded under an identity world transform, which is then set back.
        EMR_MODIFYWORLDTRANSFORM, EMR_MODIFYWORLDTRANSFORM, EMR_EXTSELECTCLIPRGN, EMR_SETWORLDTRANSFORM,
        EMR_EXTCREATEFONTINDIRECTW, EMR_SELECTOBJECT,
        EMR_SETTEXTCOLOR, EMR_SETBKMODE, EMR_SETTEXTALIGN, EMR_EXTTEXTOUTW,
        EMR_RESTOREDC, EMR_DELETEOBJECT,
        EMR_STRETCHDIBITS,
        EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_BITBLT, EMR_SELECTOBJECT, EMR_DELETEOBJECT,
        EMR_SETMAPMODE, EMR_SETWINDOWEXTEX, EMR_SETVIEWPORTEXTEX, EMR_RECTANGLE,
        EMR_GDICOMMENT,
        EMR_SETMAPMODE, EMR_EXTSELECTCLIPRGN, EMR_RECTANGLE,
        EMR_EXTSELECTCLIPRGN, EMR_LINETO,
        EMR_EOF};
    const std::vector<TzpRawRecord> records = RecordsOf(emf);
    // The header and the end-of-file record are part of the sequence, so nothing may come before,
    // between or after the drawing records.
    EXPECT_EQ(Names(TypesOf(records)), Names(expected));
}

TEST(EmfRecorder, SamplePageFields) {
    const std::vector<TzpRawRecord> records = RecordsOf(test::RecordSamplePage());
    // Guards the indexing below, which assumes the full sample page was recorded.
    ASSERT_GT(records.size(), 50u);

    {  // the first pen: handle 1, solid, width 2, red
        // The width is stored as a point whose second coordinate is 0, so it reads as two signed
        // words: 2, then 0.
        const TzpRawRecord rRecord = OfType(records, EMR_CREATEPEN)[0];
        TzpLEReader r = FieldsOf(rRecord);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), PS_SOLID);
        EXPECT_EQ(r.I32(), 2);
        EXPECT_EQ(r.I32(), 0);
        EXPECT_EQ(r.U32(), RGBColor(255, 0, 0));
        EXPECT_EQ(OfType(records, EMR_CREATEPEN)[0].Bytes.size(), kEmrCreatePenSize);
    }
    {  // the null brush is the stock object, and the blue brush (handle 2) goes
        // The first select uses the pen in slot 1 and the second the blue brush in slot 2. The
        // third puts the stock null brush in before slot 2 is deleted.
        const std::vector<TzpRawRecord> selects = OfType(records, EMR_SELECTOBJECT);
        EXPECT_EQ(FieldsOf(selects[0]).U32(), 1u);
        EXPECT_EQ(FieldsOf(selects[1]).U32(), 2u);
        EXPECT_EQ(FieldsOf(selects[2]).U32(), static_cast<std::uint32_t>(NULL_BRUSH));
        const TzpRawRecord deleted = OfType(records, EMR_DELETEOBJECT)[0];
        EXPECT_EQ(FieldsOf(deleted).U32(), 2u);
    }
    {  // the hatched brush takes the lowest free slot again: 2
        // Slot 2 was freed by the delete above, so the second brush gets 2 again rather than 3.
        const TzpRawRecord rRecord = OfType(records, EMR_CREATEBRUSHINDIRECT)[1];
        TzpLEReader r = FieldsOf(rRecord);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.U32(), BS_HATCHED);
        EXPECT_EQ(r.U32(), RGBColor(0, 128, 0));
        EXPECT_EQ(r.U32(), HS_CROSS);
    }
    {  // Rectangle: just the box (no bounds field)
        const TzpRawRecord rect = OfType(records, EMR_RECTANGLE)[0];
        TzpLEReader r = FieldsOf(rect);
        EXPECT_EQ(ReadRectL(r), (TzpRect{10, 10, 100, 80}));
        // 24 bytes is the 8-byte type and size plus the 16-byte box.
        EXPECT_EQ(rect.Bytes.size(), 24u);
    }
    {  // 16-bit polyline points
        // The bounds (16 bytes) come first, then the point count and the points as pairs of 16-bit
        // signed values.
        const TzpRawRecord rRecord = OfType(records, EMR_POLYLINE16)[0];
        TzpLEReader r = FieldsOf(rRecord);
        r.Skip(16);
        ASSERT_EQ(r.U32(), 3u);
        EXPECT_EQ(r.I16(), 10);
        EXPECT_EQ(r.I16(), 140);
        EXPECT_EQ(r.I16(), 30);
        EXPECT_EQ(r.I16(), 160);
    }
    {  // coordinates beyond 16 bits: the 32-bit form
        // 40000 is above the 16-bit signed maximum of 32767, so the recorder falls back to 32-bit
        // points for this polyline.
        const TzpRawRecord rRecord = OfType(records, EMR_POLYLINE)[0];
        TzpLEReader r = FieldsOf(rRecord);
        r.Skip(16);
        ASSERT_EQ(r.U32(), 2u);
        EXPECT_EQ(ReadPointL(r), (TzpPoint{0, 0}));
        EXPECT_EQ(ReadPointL(r), (TzpPoint{40000, 10}));
    }
    {  // poly-polygon: figure counts, total, points
        // After the bounds come the number of polygons (2), the total point count (8), one count
        // per polygon (4 and 4), and then the first point, (200, 100).
        const TzpRawRecord rRecord = OfType(records, EMR_POLYPOLYGON16)[0];
        TzpLEReader r = FieldsOf(rRecord);
        r.Skip(16);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.U32(), 8u);
        EXPECT_EQ(r.U32(), 4u);
        EXPECT_EQ(r.U32(), 4u);
        EXPECT_EQ(r.I16(), 200);
        EXPECT_EQ(r.I16(), 100);
    }
    {  // text: reference, characters, string offset, the string, the advances
        // The layout is bounds, graphics mode, two 4-byte scales that are skipped, the reference
        // point, the character count, the string offset, the options, the 16-byte clip rectangle
        // and the advances offset.
        const TzpRawRecord text = OfType(records, EMR_EXTTEXTOUTW)[0];
        TzpLEReader r = FieldsOf(text);
        r.Skip(16);
        EXPECT_EQ(r.U32(), GM_ADVANCED);  // drawn under a world transform
        r.Skip(8);
        EXPECT_EQ(ReadPointL(r), (TzpPoint{10, 0}));
        EXPECT_EQ(r.U32(), 5u);
        EXPECT_EQ(r.U32(), kEmrExtTextOutFixed);
        // The options word is read and discarded.
        r.U32();
        r.Skip(16);
        const std::uint32_t offDx = r.U32();
        EXPECT_EQ(offDx, kEmrExtTextOutFixed + 12);  // five units padded to 12 bytes
        // The string is read at the offset the record gives, which must equal the fixed part's
        // size.
        TzpLEReader s(text.Bytes, kEmrExtTextOutFixed);
        for (const char16_t c : std::u16string(u"Hello")) EXPECT_EQ(s.U16(), c);
        TzpLEReader d(text.Bytes, offDx);
        for (const std::int32_t a : {12, 11, 5, 5, 12}) EXPECT_EQ(d.I32(), a);
        // Five 32-bit advances take 20 bytes, and the record ends right after them.
        EXPECT_EQ(text.Bytes.size(), offDx + 20);
    }
    {  // the font
        const TzpRawRecord rRecord = OfType(records, EMR_EXTCREATEFONTINDIRECTW)[0];
        TzpLEReader r = FieldsOf(rRecord);
        // Slot 3 is free because slots 1 and 2 still hold the pen and the hatched brush at this
        // point.
        EXPECT_EQ(r.U32(), 3u);
        const TzpLogFont font = ReadLogFontW(r);
        EXPECT_EQ(font.Height, -24);
        EXPECT_EQ(font.Weight, 700);
        EXPECT_EQ(font.Escapement, 300);
        EXPECT_EQ(font.FaceName, u"Liberation Sans");
        EXPECT_EQ(OfType(records, EMR_EXTCREATEFONTINDIRECTW)[0].Bytes.size(), kEmrExtCreateFontSize);
    }
    {  // the clip from IntersectClipRect: one rectangle, intersected (no clip before)
        // The region data size is its header plus one 16-byte rectangle. After the header size,
        // type and count come a 4-byte field and the 16-byte bounds, which are skipped, and then
        // the rectangle itself.
        const TzpRawRecord rRecord = OfType(records, EMR_EXTSELECTCLIPRGN)[0];
        TzpLEReader r = FieldsOf(rRecord);
        EXPECT_EQ(r.U32(), kRgnDataHeaderSize + 16);
        EXPECT_EQ(r.U32(), RGN_AND);
        EXPECT_EQ(r.U32(), kRgnDataHeaderSize);
        EXPECT_EQ(r.U32(), RDH_RECTANGLES);
        EXPECT_EQ(r.U32(), 1u);
        r.Skip(4 + 16);
        EXPECT_EQ(ReadRectL(r), (TzpRect{20, 150, 300, 300}));
    }
    {  // the two-rectangle clip, then the reset
        const std::vector<TzpRawRecord> clips = OfType(records, EMR_EXTSELECTCLIPRGN);
        ASSERT_EQ(clips.size(), 3u);
        TzpLEReader r = FieldsOf(clips[1]);
        // Skips the size and mode (8 bytes), then the header size and type (8 bytes), to reach the
        // rectangle count.
        r.Skip(8 + 8);
        // Two overlapping-in-y rectangles in banded form: three rectangles.
        ASSERT_EQ(r.U32(), 3u);
        // Skips the 4-byte field after the count. The next rectangle is the region's bounds.
        r.Skip(4);
        EXPECT_EQ(ReadRectL(r), (TzpRect{300, 250, 400, 290}));  // bounds
        // The band y 250–270 holds two rectangles split at x 340–360, and the band y 270–290 holds
        // only the right one.
        EXPECT_EQ(ReadRectL(r), (TzpRect{300, 250, 340, 270}));
        EXPECT_EQ(ReadRectL(r), (TzpRect{360, 250, 400, 270}));
        EXPECT_EQ(ReadRectL(r), (TzpRect{360, 270, 400, 290}));
        // Clearing the clip is written as an empty region in copy mode: size 0 and no region data,
        // so the record is just its fixed part.
        TzpLEReader reset = FieldsOf(clips[2]);
        EXPECT_EQ(reset.U32(), 0u);
        EXPECT_EQ(reset.U32(), RGN_COPY);
        EXPECT_EQ(clips[2].Bytes.size(), kEmrExtSelectClipRgnFixed);
    }
    {  // image: offsets, sizes, source rows from the bottom, the header and bits
        // The bounds (320,100)–(399,159) are inclusive: 80 × 60 pixels from 320,100. After them
        // come the destination origin, the source origin and extent (4 × 3), the bitmap offsets
        // and sizes, the usage, the raster operation and the destination extent.
        const TzpRawRecord image = OfType(records, EMR_STRETCHDIBITS)[0];
        TzpLEReader r = FieldsOf(image);
        EXPECT_EQ(ReadRectL(r), (TzpRect{320, 100, 399, 159}));
        EXPECT_EQ(r.I32(), 320);
        EXPECT_EQ(r.I32(), 100);
        EXPECT_EQ(r.I32(), 0);
        EXPECT_EQ(r.I32(), 0);
        EXPECT_EQ(r.I32(), 4);
        EXPECT_EQ(r.I32(), 3);
        EXPECT_EQ(r.U32(), kEmrStretchDIBitsFixed);
        EXPECT_EQ(r.U32(), kBitmapInfoHeaderSize);
        // The bits follow the bitmap header directly, so their offset is the fixed part plus the
        // header. The comparison further down assumes this sum is 120.
        EXPECT_EQ(r.U32(), kEmrStretchDIBitsFixed + kBitmapInfoHeaderSize);
        EXPECT_EQ(r.U32(), 36u);  // 3 rows of 12 bytes
        EXPECT_EQ(r.U32(), DIB_RGB_COLORS);
        EXPECT_EQ(r.U32(), SRCCOPY);
        EXPECT_EQ(r.I32(), 80);
        EXPECT_EQ(r.I32(), 60);
        // The embedded BITMAPINFOHEADER: its size, width 4, height 3, one plane, 24 bits and no
        // compression.
        EXPECT_EQ(r.U32(), kBitmapInfoHeaderSize);
        EXPECT_EQ(r.I32(), 4);
        EXPECT_EQ(r.I32(), 3);
        EXPECT_EQ(r.U16(), 1);
        EXPECT_EQ(r.U16(), 24);
        EXPECT_EQ(r.U32(), BI_RGB);
        const TzpDib dib = test::SampleDib();
        EXPECT_TRUE(std::equal(dib.Bits.begin(), dib.Bits.end(), image.Bytes.begin() + 120));
        // The record ends with the 36 bytes of bits and has no palette or padding after them.
        EXPECT_EQ(image.Bytes.size(), 120u + 36u);
    }
    {  // the solid fill: a bit-block transfer without a source, with its own brush
        // After the bounds come the destination x, y, width and height, not a rectangle's corners,
        // even though ReadRectL reads them.
        const TzpRawRecord rRecord = OfType(records, EMR_BITBLT)[0];
        TzpLEReader r = FieldsOf(rRecord);
        r.Skip(16);
        EXPECT_EQ(ReadRectL(r), (TzpRect{320, 170, 80, 30}));  // x, y, width, height
        EXPECT_EQ(r.U32(), PATCOPY);
        // Skips the source origin (8), the source transform (24), and the background colour and
        // usage (8). The two zeros that follow are the bitmap header's offset and size: the record
        // carries no bitmap.
        r.Skip(8 + 24 + 8);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(OfType(records, EMR_BITBLT)[0].Bytes.size(), kEmrBitBltFixed);
    }
}

TEST(EmfRecorder, HeaderHasBoundsFrameAndReferenceDevice) {
    const TzpEnhMetafile emf = test::RecordSamplePage();
    const TzpEmfHeader& h = emf.Header();
    // Worked example: 480 px / 96 dpi = 5 in = 127 mm = 12700 hundredths of a millimetre, and 360
    // px gives 9525.
    EXPECT_EQ(h.Frame, (TzpRect{0, 0, 12700, 9525}));  // 480 x 360 pixels at 96 dpi in 0.01 mm
    EXPECT_EQ(emf.WidthPixels(), 480);
    EXPECT_EQ(emf.HeightPixels(), 360);
    EXPECT_DOUBLE_EQ(h.DpiX(), 96.0);
    EXPECT_DOUBLE_EQ(h.DpiY(), 96.0);
    // The header's byte and record counts must match the whole file as written. Both include the
    // header and the end-of-file record.
    EXPECT_EQ(h.Bytes, emf.Bytes().size());
    EXPECT_EQ(h.Records, RecordsOf(emf).size());
    // The handle count is one past the highest slot used.
    EXPECT_EQ(h.Handles, 4);  // slots 1 to 3 were used
    EXPECT_EQ(h.Description, u"Tolvane test");
    // Everything drawn lies inside; the 32-bit polyline reaches x = 40000.
    EXPECT_LE(h.Bounds.left, 0);
    EXPECT_LE(h.Bounds.top, 0);
    EXPECT_GE(h.Bounds.right, 40000);
    // The upper limit keeps the bounds from growing much past the widest point drawn.
    EXPECT_LT(h.Bounds.right, 40010);
    EXPECT_GE(h.Bounds.bottom, 300);

    TzpMetafileDC empty({100, 50});
    const TzpEnhMetafile blank = empty.Finish();
    // With nothing drawn, the bounds come out as {0,0,-1,-1}: right and bottom lie before left and
    // top.
    EXPECT_EQ(blank.Header().Bounds, (TzpRect{0, 0, -1, -1}));
    EXPECT_EQ(TypesOf(RecordsOf(blank)), (std::vector<std::uint32_t>{EMR_HEADER, EMR_EOF}));
}

TEST(EmfRecorder, LargePagesAndEveryDescriptionLengthComeOutWhole) {
    // The header is written at the end over room kept before the records:
    // whatever its description (padded or not), it must fill that room
    // exactly, and a page larger than the first buffer must keep every record.
    constexpr int kLines = 60000;  // 36 bytes each: about 2 MiB of records
    std::vector<std::uint8_t> records;
    // Descriptions of 0, 3, 4 and 12 UTF-16 units. The odd length needs padding, and the others
    // may not.
    for (const std::u16string description : {u"", u"abc", u"abcd", u"Tolvane test"}) {
        SCOPED_TRACE(std::string(description.begin(), description.end()));
        TzpMetafileDC dc({1000, 1000}, 96, 96, description);
        // x runs 0–999 and y stays at 59 or less, so every point fits in 16 bits and each line is
        // a POLYLINE16.
        for (int i = 0; i < kLines; ++i) dc.Polyline(std::vector<TzpPoint>{{i % 1000, 0}, {i % 1000, i / 1000}});
        const TzpEnhMetafile emf = dc.Finish();
        const TzpEmfHeader& h = emf.Header();
        EXPECT_EQ(h.Description, description);
        EXPECT_EQ(h.Bytes, emf.Bytes().size());
        const std::vector<TzpRawRecord> all = RecordsOf(emf);
        // The count is the lines plus the header and the end-of-file record.
        ASSERT_EQ(all.size(), std::size_t{kLines} + 2);  // header, the lines, end of file
        EXPECT_EQ(h.Records, all.size());
        // The step of 997 samples about 60 records spread across the whole file, with varied x
        // values.
        for (int i = 0; i < kLines; i += 997) {
            ASSERT_EQ(all[std::size_t(i) + 1].Type, EMR_POLYLINE16) << i;
            TzpLEReader r = FieldsOf(all[std::size_t(i) + 1]);
            r.Skip(16);  // bounds
            EXPECT_EQ(r.U32(), 2u);
            const std::vector<int> points = {r.I16(), r.I16(), r.I16(), r.I16()};
            EXPECT_EQ(points, (std::vector<int>{i % 1000, 0, i % 1000, i / 1000})) << i;
        }
        EXPECT_EQ(all.back().Type, EMR_EOF);
        // What follows the header does not depend on it.
        const std::vector<std::uint8_t> after(emf.Bytes().begin() + std::ptrdiff_t(all[0].Bytes.size()),
                                              emf.Bytes().end());
        if (records.empty()) records = after;
        EXPECT_TRUE(after == records);
    }
}

// State is written only when something is drawn, and only where it differs from what was last
// written. A value set twice, or changed and then set back before a drawing, leaves no record.
TEST(EmfRecorder, UnchangedStateIsNotRecordedAgain) {
    TzpMetafileDC dc({100, 100});
    const TzpLogPen red{PS_SOLID, 1, RGBColor(255, 0, 0), {}};
    dc.SetPen(red);
    dc.SetTextColor(RGBColor(1, 2, 3));
    dc.Rectangle({0, 0, 10, 10});
    dc.SetPen(red);                      // same value
    dc.SetTextColor(RGBColor(1, 2, 3));  // same value
    dc.SetBkMode(TRANSPARENT);           // changed and changed back before drawing
    dc.SetBkMode(OPAQUE);
    dc.SetBrush({BS_SOLID, RGBColor(9, 9, 9), 0});  // changed and set back
    // A default-constructed brush must equal the initial brush, or a brush record would appear in
    // the trace.
    dc.SetBrush(TzpLogBrush{});
    dc.SetWorldTransform({2, 0, 0, 2, 0, 0});
    dc.SetWorldTransform({});
    dc.Rectangle({0, 0, 20, 20});
    dc.ExtTextOut({0, 0}, 0, nullptr, u"a", {});
    dc.ExtTextOut({0, 10}, 0, nullptr, u"b", {});
    const std::vector<std::uint32_t> types = TypesOf(RecordsOf(dc.Finish()));
    // The text colour record is written before the first rectangle, although the colour was set
    // earlier. No state records come between the text outputs.
    EXPECT_EQ(Names(types), Names({EMR_HEADER, EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_SETTEXTCOLOR, EMR_RECTANGLE,
                                   EMR_RECTANGLE, EMR_EXTTEXTOUTW, EMR_EXTTEXTOUTW, EMR_EOF}));
}

TEST(EmfRecorder, ObjectsLiveWhileASavedStateSelectsThem) {
    TzpMetafileDC dc({100, 100});
    dc.SetPen({PS_DASH, 1, RGBColor(1, 0, 0), {}});
    dc.Polyline(std::vector<TzpPoint>{{0, 0}, {5, 5}});
    dc.SaveDC();
    dc.SetPen({PS_DOT, 1, RGBColor(2, 0, 0), {}});
    dc.Polyline(std::vector<TzpPoint>{{0, 0}, {5, 5}});
    dc.SetPen({PS_SOLID, 3, RGBColor(3, 0, 0), {}});
    dc.Polyline(std::vector<TzpPoint>{{0, 0}, {5, 5}});
    // -1 restores the most recently saved state.
    dc.RestoreDC(-1);
    dc.Polyline(std::vector<TzpPoint>{{0, 0}, {5, 5}});
    const std::vector<TzpRawRecord> records = RecordsOf(dc.Finish());
    // Builds a single line of the object traffic, so the order of create, select, delete, save and
    // restore is checked in one comparison.
    std::string trace;
    for (const TzpRawRecord& r : records) {
        if (r.Type == EMR_CREATEPEN) trace += "create" + std::to_string(FieldsOf(r).U32()) + " ";
        if (r.Type == EMR_SELECTOBJECT) trace += "select" + std::to_string(FieldsOf(r).U32()) + " ";
        if (r.Type == EMR_DELETEOBJECT) trace += "delete" + std::to_string(FieldsOf(r).U32()) + " ";
        if (r.Type == EMR_SAVEDC) trace += "save ";
        if (r.Type == EMR_RESTOREDC) trace += "restore" + std::to_string(FieldsOf(r).I32()) + " ";
        if (r.Type == EMR_POLYLINE16) trace += "draw ";
    }
    // The dotted pen goes once the solid one is selected (the solid one takes
    // the next free slot, 3); the saved dashed pen survives until the restore
    // selects it again, and the solid one goes then.
    EXPECT_EQ(trace,
              "create1 select1 draw save create2 select2 draw create3 select3 delete2 draw restore-1 delete3 draw ");
}

TEST(EmfRecorder, ClipIsRecordedAsAnIntersectionAfterAReset) {
    TzpMetafileDC dc({100, 100});
    const TzpRegion a{{0, 0, 50, 50}};
    const TzpRegion b{{10, 10, 60, 60}};
    // Selecting a region before any clip exists is written as an intersection, with no reset
    // before it.
    dc.SelectClipRegion(&a);
    dc.Rectangle({0, 0, 5, 5});
    dc.SaveDC();
    // Changing the clip inside a saved state is written as a reset followed by an intersection
    // with the new region.
    dc.SelectClipRegion(&b);
    dc.Rectangle({0, 0, 5, 5});
    dc.RestoreDC(-1);
    dc.Rectangle({0, 0, 5, 5});  // the restored clip is written again
    dc.IntersectClipRect({20, 20, 90, 90});
    dc.IntersectClipRect({0, 0, 40, 40});  // both before drawing: one record
    dc.Rectangle({0, 0, 5, 5});
    dc.SelectClipRegion(nullptr);
    // Clearing the clip writes only the reset.
    dc.Rectangle({0, 0, 5, 5});
    const TzpEnhMetafile emf = dc.Finish();
    std::string trace;
    for (const TzpRawRecord& r : RecordsOf(emf)) {
        TzpLEReader f = FieldsOf(r);
        if (r.Type == EMR_EXTSELECTCLIPRGN) {
            const std::uint32_t size = f.U32();
            const std::uint32_t mode = f.U32();
            // A reset has size 0 and copy mode. Any other clip record is traced as "and" with the
            // left and right of its first rectangle.
            trace += mode == RGN_COPY && size == 0 ? "reset " : "and";
            if (size != 0) {
                // Skips the region data header so the reader lands on the first rectangle.
                f.Skip(kRgnDataHeaderSize);
                const TzpRect rect = ReadRectL(f);
                trace += "(" + std::to_string(rect.left) + "," + std::to_string(rect.right) + ") ";
            }
        }
        if (r.Type == EMR_SAVEDC) trace += "save ";
        if (r.Type == EMR_RESTOREDC) trace += "restore ";
        if (r.Type == EMR_RECTANGLE) trace += "draw ";
    }
    // The two IntersectClipRect calls combine to x 20–40 in a single record. Restoring writes the
    // saved clip (0,50) again before the next drawing.
    EXPECT_EQ(trace, "and(0,50) draw save reset and(10,60) draw restore and(0,50) draw reset and(20,40) draw reset draw ");
    // Played back, every rectangle sees the clip it was drawn with.
    TzpProbeDC probe({100, 100});
    // The probe logs one line per drawing, including the clip it drew under.
    PlayEnhMetafile(probe, emf, {0, 0, 100, 100});
    ASSERT_EQ(probe.Log.size(), 5u);
    // The expected clips, in drawing order, as the probe prints them.
    const char* clips[] = {"clip 0,0,50,50", "clip 10,10,60,60", "clip 0,0,50,50", "clip 20,20,40,40", "clip none"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(probe.Log[i].find(clips[i]), std::string::npos) << probe.Log[i];
}

// ---- Playback ----

// Records that carry the mapping: the player folds the metafile's mapping
// into the target's world transform, so these differ between the two.
bool IsMapping(std::uint32_t type) {
    // These records differ between the original and a copy played into a recorder, so the
    // comparison below drops them from both.
    return type == EMR_SETWORLDTRANSFORM || type == EMR_MODIFYWORLDTRANSFORM || type == EMR_SETMAPMODE ||
           type == EMR_SETWINDOWEXTEX || type == EMR_SETVIEWPORTEXTEX || type == EMR_SETWINDOWORGEX ||
           type == EMR_SETVIEWPORTORGEX;
}

TEST(EmfPlayer, PlayingIntoARecorderRecordsTheSameDrawing) {
    const TzpEnhMetafile original = test::RecordSamplePage();
    TzpMetafileDC copy({480, 360});
    // The destination is exactly the page, so the frame mapping adds no scale or offset.
    ASSERT_TRUE(PlayEnhMetafile(copy, original, {0, 0, 480, 360}));
    const TzpEnhMetafile again = copy.Finish();

    std::vector<TzpRawRecord> a = RecordsOf(original);
    std::vector<TzpRawRecord> b = RecordsOf(again);
    // The copy is wrapped in the player's save and restore (which drops the
    // objects still selected at the end).
    ASSERT_GE(b.size(), 4u);
    // b[0] is the copy's own header, and b[1] is the save the player opens with.
    EXPECT_EQ(b[1].Type, EMR_SAVEDC);
    std::size_t restore = b.size() - 1;
    while (restore > 0 && b[restore].Type != EMR_RESTOREDC) --restore;
    // After the restore, the two objects still selected are deleted before the end of the file.
    EXPECT_EQ(Names(TypesOf({b.begin() + static_cast<long>(restore), b.end()})),
              Names({EMR_RESTOREDC, EMR_DELETEOBJECT, EMR_DELETEOBJECT, EMR_EOF}));
    // Leaves only the drawing records: the header, save and closing part of the copy, and the
    // header and end of file of the original, are cut off.
    b = {b.begin() + 2, b.begin() + static_cast<long>(restore)};
    a = {a.begin() + 1, a.end() - 1};
    // Removes the mapping records, which the player writes as world transforms, from both lists so
    // the remaining records line up one to one.
    const auto drop = [](std::vector<TzpRawRecord>& v) {
        std::erase_if(v, [](const TzpRawRecord& r) { return IsMapping(r.Type); });
    };
    drop(a);
    drop(b);
    ASSERT_EQ(Names(TypesOf(a)), Names(TypesOf(b)));
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Every remaining record must match byte for byte, handles and bounds included.
        EXPECT_EQ(a[i].Bytes, b[i].Bytes) << "record " << i << " " << EmrName(a[i].Type);
    }
    // The mapping records of the copy: the world transform, the anisotropic scale and back.
    std::vector<TzpXForm> worlds;
    for (const TzpRawRecord& r : RecordsOf(again)) {
        if (r.Type == EMR_SETWORLDTRANSFORM) {
            TzpLEReader f = FieldsOf(r);
            worlds.push_back(ReadXForm(f));
        }
    }
    // (the second sets it back after the clip region, recorded under the identity).
    ASSERT_EQ(worlds.size(), 4u);
    // Worked example: the text's transform, scale 1.25 with offset (60, 200). The copy's text at
    // (72.5, 200) in the next test is (10, 0) through it.
    EXPECT_EQ(worlds[0], (TzpXForm{1.25f, 0, 0, 1.25f, 60, 200}));
    EXPECT_EQ(worlds[1], worlds[0]);
    // The anisotropic window and viewport of the sample reach the copy as a plain half-size scale.
    EXPECT_EQ(worlds[2], (TzpXForm{0.5f, 0, 0, 0.5f, 0, 0}));
    // Identity again, once the sample's mapping mode returns to the default.
    EXPECT_EQ(worlds[3], TzpXForm{});
    // Bounds in the copy come out the same as in the original, even with the mapping written
    // differently.
    EXPECT_EQ(again.Header().Bounds, original.Header().Bounds);
}

TEST(EmfPlayer, CopyDrawsWhatTheOriginalDraws) {
    const TzpEnhMetafile original = test::RecordSamplePage();
    TzpMetafileDC copy({480, 360});
    // The copy is played into the recorder first, and the probes below then compare the original
    // with that copy.
    PlayEnhMetafile(copy, original, {0, 0, 480, 360});
    TzpProbeDC direct;
    TzpProbeDC viaCopy;
    PlayEnhMetafile(direct, original, {0, 0, 480, 360});
    PlayEnhMetafile(viaCopy, copy.Finish(), {0, 0, 480, 360});
    // The sample page produces 22 drawing calls.
    ASSERT_EQ(direct.Log.size(), 22u);
    EXPECT_EQ(direct.Log, viaCopy.Log);
    // Spot checks of what the probe saw: the anisotropic rectangle at half
    // size, the text under the world transform and the clip, the two-band clip.
    const auto find = [&direct](const std::string& prefix) {
        for (const std::string& line : direct.Log) {
            if (line.rfind(prefix, 0) == 0) return line;
        }
        return std::string();
    };
    EXPECT_EQ(test::Geometry(find("Rectangle (320")), "Rectangle (320.00,200.00) (350.00,230.00)");
    // 72.5 is 10 × 1.25 + 60, the reference point (10, 0) under the scale-1.25 transform that ends
    // in (60, 200).
    const std::string text = find("Text 'Hello' opt 0 dx 12 11 5 5 12");
    EXPECT_EQ(test::Geometry(text), "Text 'Hello' opt 0 dx 12 11 5 5 12 (72.50,200.00)");
    EXPECT_NE(text.find("clip 20,150,300,300"), std::string::npos);
    EXPECT_NE(find("Rectangle (300").find("clip 300,250,340,270 360,250,400,270 360,270,400,290"), std::string::npos);
    // The hatched polygon brush appears as style 2, colour 32768 and hatch 4: the green cross
    // hatch created above.
    EXPECT_NE(find("Polygon").find("brush 2/32768/4"), std::string::npos);
    // The solid fill appears as style 0 with colour 65535, the yellow fill that the LibreOffice
    // test counts.
    EXPECT_NE(find("FillRect").find("FillRect brush 0/65535"), std::string::npos);
}

TEST(EmfPlayer, FrameIsMappedOntoTheDestination) {
    // The frame here is 200 × 100. The destination below is 400 × 200, so the scale is 2, with an
    // offset of (100, 50).
    TzpMetafileDC dc({200, 100});
    dc.SetPen({PS_SOLID, 2, 0, {}});
    const TzpRegion clip{{0, 0, 100, 50}};
    dc.SelectClipRegion(&clip);
    dc.Rectangle({10, 10, 100, 80});
    const TzpEnhMetafile emf = dc.Finish();

    TzpProbeDC probe({1000, 1000});
    PlayEnhMetafile(probe, emf, {100, 50, 500, 250});  // twice the size, moved
    ASSERT_EQ(probe.Log.size(), 1u);
    // Worked example: (10,10) maps to (10·2+100, 10·2+50) = (120,70), and (100,80) maps to
    // (300,210).
    EXPECT_EQ(test::Geometry(probe.Log[0]), "Rectangle (120.00,70.00) (300.00,210.00)");
    // The pen width scales with the mapping, 2 becoming 4.
    EXPECT_NE(probe.Log[0].find("pen 0/4.00/0"), std::string::npos);
    // The clip (0,0)–(100,50) maps the same way as the drawing, to (100,50)–(300,150).
    EXPECT_NE(probe.Log[0].find("clip 100,50,300,150"), std::string::npos);
    // The target's state is back as it was.
    EXPECT_EQ(probe.State().World, TzpXForm{});
    EXPECT_FALSE(probe.State().HasClip);
    EXPECT_EQ(probe.SaveDepth(), 0);

    // A target with a clip of its own: the metafile's clip stays inside it,
    // and a reset brings back the target's clip, not the whole surface.
    TzpMetafileDC dc2({200, 100});
    dc2.SelectClipRegion(&clip);
    dc2.Rectangle({10, 10, 20, 20});
    dc2.SelectClipRegion(nullptr);
    dc2.Rectangle({10, 10, 20, 20});
    TzpProbeDC clipped({1000, 1000});
    const TzpRegion outer{{0, 0, 60, 1000}};
    clipped.SelectClipRegion(&outer);
    PlayEnhMetafile(clipped, dc2.Finish(), {0, 0, 200, 100});
    ASSERT_EQ(clipped.Log.size(), 2u);
    // The metafile's clip (0,0,100,50) is intersected with the target's (0,0,60,1000), giving
    // (0,0,60,50).
    EXPECT_NE(clipped.Log[0].find("clip 0,0,60,50"), std::string::npos) << clipped.Log[0];
    EXPECT_NE(clipped.Log[1].find("clip 0,0,60,1000"), std::string::npos) << clipped.Log[1];
    EXPECT_EQ(clipped.State().Clip, outer);

    // A target with a world transform of its own: it applies after the frame mapping.
    TzpProbeDC turned({1000, 1000});
    // The target's own translation by (7, 3) comes after the identity frame mapping, so
    // (10,10)–(100,80) lands at (17,13)–(107,83).
    turned.SetWorldTransform({1, 0, 0, 1, 7, 3});
    PlayEnhMetafile(turned, emf, {0, 0, 200, 100});
    ASSERT_EQ(turned.Log.size(), 1u);
    EXPECT_EQ(test::Geometry(turned.Log[0]), "Rectangle (17.00,13.00) (107.00,83.00)");
}

// Records other writers use: 32-bit polylines, transfers with and without a
// source, strips, clip rectangles, byte text, user-styled pens, positive
// restore levels, float miter limits, point-type drawing.
std::vector<std::uint8_t> ForeignRecords() {
    TzpLEWriter w;
    using test::AddRecord;
    // Returns a filler that writes the given words in order, for records whose fields are all
    // 32-bit.
    const auto u32s = [](std::initializer_list<std::uint32_t> values) {
        return [values](TzpLEWriter& o) {
            for (const std::uint32_t v : values) o.U32(v);
        };
    };
    // A window of 1000 onto a viewport of 100 scales by 0.1, so the polyline's (1000, 500) is
    // drawn at (100, 50).
    AddRecord(w, EMR_SETMAPMODE, u32s({MM_ANISOTROPIC}));
    AddRecord(w, EMR_SETWINDOWEXTEX, u32s({1000, 1000}));
    AddRecord(w, EMR_SETVIEWPORTEXTEX, u32s({100, 100}));
    // The fields are bounds (0,0,100,50), count 2, and two 32-bit points.
    AddRecord(w, EMR_POLYLINE, u32s({0, 0, 100, 50, 2, 0, 0, 1000, 500}));
    AddRecord(w, EMR_SETMAPMODE, u32s({MM_TEXT}));
    // Handle 1, four zero bitmap offsets and sizes, the style bits, width 3, a solid brush, colour
    // 0xFF, hatch 0, then a style count of 2 and the entries 6 and 2. The probe prints this style
    // word as 66055.
    AddRecord(w, EMR_EXTCREATEPEN,
              u32s({1, 0, 0, 0, 0, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, BS_SOLID, 0xFF, 0, 2, 6, 2}));
    AddRecord(w, EMR_SELECTOBJECT, u32s({1}));
    AddRecord(w, EMR_CREATEBRUSHINDIRECT, u32s({2, BS_SOLID, RGBColor(0, 128, 0), 0}));
    AddRecord(w, EMR_SELECTOBJECT, u32s({2}));
    // Writes the body of a BITBLT or STRETCHBLT with the bitmap fields and the stretch's source
    // extent. The fixed part is 100 bytes for BITBLT and 8 more for STRETCHBLT's extent, so the
    // bitmap header starts there.
    const auto blt = [](std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, std::uint32_t rop, bool bits,
                        std::uint32_t type) {
        return [=](TzpLEWriter& o) {
            o.Zeros(16);  // bounds
            for (const std::int32_t v : {x, y, cx, cy}) o.I32(v);
            o.U32(rop);
            // The stretch starts its source at x 1. The probe shows the source as left, top,
            // right, bottom, so a 1 × 2 extent there prints as "1,0,2,2".
            o.I32(type == EMR_STRETCHBLT ? 1 : 0);  // source origin
            o.I32(0);
            WriteXForm(o, {});
            o.U32(0);
            o.U32(DIB_RGB_COLORS);
            const std::uint32_t fixed = type == EMR_STRETCHBLT ? 108 : 100;
            if (bits) {
                // The header is 40 bytes and the bits follow it. Each row of a 2 × 2 bitmap at 24
                // bits is 6 bytes padded to 8, so the two rows take 16.
                for (const std::uint32_t v : {fixed, 40u, fixed + 40, 16u}) o.U32(v);
            } else {
                // Without a source, all four bitmap fields are zero. The PATCOPY call then plays
                // as a fill with the selected green brush.
                o.Zeros(16);
            }
            if (type == EMR_STRETCHBLT) {
                o.I32(1);
                o.I32(2);
            }
            if (bits) {
                for (const std::uint32_t v : {40u, 2u, 2u}) o.U32(v);
                o.U16(1);
                o.U16(24);
                o.Zeros(24);
                for (int i = 0; i < 16; ++i) o.U8(static_cast<std::uint8_t>(i * 10));
            }
        };
    };
    AddRecord(w, EMR_BITBLT, blt(10, 10, 20, 5, PATCOPY, false, EMR_BITBLT));
    AddRecord(w, EMR_BITBLT, blt(40, 10, 2, 2, SRCCOPY, true, EMR_BITBLT));
    AddRecord(w, EMR_STRETCHBLT, blt(50, 10, 8, 8, SRCAND, true, EMR_STRETCHBLT));
    // A stretch of the bottom row of a 2 × 2 bitmap.
    AddRecord(w, EMR_STRETCHDIBITS, [](TzpLEWriter& o) {
        o.Zeros(16);
        // The source row 0 counts from the bottom of the bottom-up bitmap. The probe shows it as
        // rows 1–2 from the top: "src 0,1,2,2".
        for (const std::int32_t v : {60, 10, 0, 0, 2, 1}) o.I32(v);
        U32s(o, {80u, 40u, 120u, 16u, DIB_RGB_COLORS, SRCCOPY});
        o.I32(20);
        o.I32(10);
        for (const std::uint32_t v : {40u, 2u, 2u}) o.U32(v);
        o.U16(1);
        o.U16(24);
        o.Zeros(24);
        o.Zeros(16);
    });
    // The top two rows of a 2 × 4 bitmap, as a strip.
    AddRecord(w, EMR_SETDIBITSTODEVICE, [](TzpLEWriter& o) {
        o.Zeros(16);
        for (const std::int32_t v : {100, 20, 0, 0, 2, 4}) o.I32(v);
        U32s(o, {76u, 40u, 116u, 16u, DIB_RGB_COLORS, 2u, 2u});
        for (const std::uint32_t v : {40u, 2u, 4u}) o.U32(v);
        o.U16(1);
        o.U16(24);
        o.Zeros(24);
        for (int i = 0; i < 16; ++i) o.U8(static_cast<std::uint8_t>(200 + i));
    });
    // Two saves, so the restore to level 1 below goes back past both of them.
    AddRecord(w, EMR_SAVEDC, [](TzpLEWriter&) {});
    AddRecord(w, EMR_SAVEDC, [](TzpLEWriter&) {});
    AddRecord(w, EMR_INTERSECTCLIPRECT, u32s({0, 0, 50, 40}));
    // Bounds, compatible mode, two zero scales, the reference (5,30), five bytes at offset 76,
    // ETO_OPAQUE, the rectangle (1,2,3,4), and the advances at 84, after the string is padded to 4
    // bytes.
    AddRecord(w, EMR_EXTTEXTOUTA, [](TzpLEWriter& o) {
        o.Zeros(16);
        o.U32(GM_COMPATIBLE);
        o.F32(0);
        o.F32(0);
        U32s(o, {5u, 30u, 5u, 76u, ETO_OPAQUE, 1u, 2u, 3u, 4u, 84u});
        for (const int c : {0x43, 0x61, 0x66, 0xE9, 0x80}) o.U8(static_cast<std::uint8_t>(c));
        o.Pad(4);
        for (const std::int32_t d : {5, 5, 5, 5, 7}) o.I32(d);
    });
    AddRecord(w, EMR_RESTOREDC, u32s({1}));
    // A float stored as its bit pattern: 0x40800000 is 4.0 in IEEE single precision.
    AddRecord(w, EMR_SETMITERLIMIT, u32s({0x40800000}));  // 4.0 as a float
    // Three points with the types move-to, line-to, and line-to with the figure closed. The player
    // draws two lines and then the closing line back to (0, 0).
    AddRecord(w, EMR_POLYDRAW16, [](TzpLEWriter& o) {
        o.Zeros(16);
        o.U32(3);
        for (const std::int16_t v : {0, 0, 10, 0, 10, 10}) o.I16(v);
        for (const std::uint8_t t : {6, 2, 3}) o.U8(t);
    });
    // Puts a header and an end-of-file record around the records for a 240 × 96 page.
    return test::WrapRecords(w, {240, 96});
}

TEST(EmfPlayer, PlaysRecordsOtherWritersUse) {
    const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(ForeignRecords());
    EXPECT_EQ(emf.WidthPixels(), 240);
    EXPECT_EQ(emf.HeightPixels(), 96);
    TzpProbeDC probe;
    // The player must report success even for records the recorder itself never writes.
    ASSERT_TRUE(PlayEnhMetafile(probe, emf, {0, 0, 240, 96}));
    std::vector<std::string> geometry;
    for (const std::string& line : probe.Log) geometry.push_back(test::Geometry(line));
    // The split literal keeps the question marks and the quote from being read as a trigraph by
    // compilers that still support them. The probe prints characters outside ASCII as '?'.
    const std::vector<std::string> expected = {
        "Polyline (0.00,0.00) (100.00,50.00)",
        "FillRect brush 0/32768 (10.00,10.00) (30.00,15.00)",
        "StretchDIBits src 0,0,2,2 dib 2x2@24 rop 00CC0020 bits 16 (40.00,10.00) (42.00,12.00)",
        "StretchDIBits src 1,0,2,2 dib 2x2@24 rop 008800C6 bits 16 (50.00,10.00) (58.00,18.00)",
        "StretchDIBits src 0,1,2,2 dib 2x2@24 rop 00CC0020 bits 16 (60.00,10.00) (80.00,20.00)",
        "StretchDIBits src 0,0,2,2 dib 2x2@24 rop 00CC0020 bits 16 (100.00,20.00) (102.00,22.00)",
        "Text 'Caf?" "?' opt 2 dx 5 5 5 5 7 (5.00,30.00) (1.00,2.00) (3.00,4.00)",
        "LineTo (0.00,0.00) (10.00,0.00)",
        "LineTo (10.00,0.00) (10.00,10.00)",
        "LineTo (10.00,10.00) (0.00,0.00)",
    };
    EXPECT_EQ(geometry, expected);
    // The two high bytes of the byte string are converted to U+00E9 and U+20AC, not passed through
    // as raw bytes.
    EXPECT_EQ(probe.LastText, std::u16string(u"Caf\u00E9\u20AC"));
    // The strip holds the bitmap's top two rows (bytes 200...).
    EXPECT_EQ(probe.LastDib.Bits.front(), 200);
    ASSERT_GE(probe.Log.size(), 8u);
    // The fill is the second drawing and shows the user-styled pen from the extended pen record.
    EXPECT_NE(probe.Log[1].find("pen 66055/3.00/255"), std::string::npos) << probe.Log[1];
    EXPECT_NE(probe.Log[6].find("clip 0,0,50,40"), std::string::npos) << probe.Log[6];
    EXPECT_NE(probe.Log[7].find("clip none"), std::string::npos) << probe.Log[7];  // restored to level 1
}

// ---- Hostile input ----

TEST(EmfReader, RefusesEveryTruncation) {
    const std::vector<std::uint8_t> bytes = test::RecordSamplePage().Bytes();
    for (std::size_t n = 0; n < bytes.size(); n += (n < 200 ? 1 : 7)) {
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_THROW(TzpEnhMetafile::FromBytes(prefix), EzpMetafileError) << n;
    }
}

TEST(EmfReader, RefusesBrokenStructure) {
    const std::vector<std::uint8_t> good = test::RecordSamplePage().Bytes();
    const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(good);
    // The header's size is also the offset of the second record. The cases that follow damage the
    // type and size words there.
    const std::size_t header = RecordsOf(emf)[0].Bytes.size();
    struct TzpCase {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        const char* message;
    };
    // Offsets 40 and 48 are the header's signature and byte-count fields. Each case writes one
    // 32-bit value and names part of the error text it expects.
    const TzpCase cases[] = {
        {"not a header", 0, EMR_EOF, "the first record is not a header"},
        {"signature", 40, 0x12345678, "wrong signature"},
        {"header size", 4, 7, "header record size 7"},
        {"header size beyond", 4, 0x7FFFFFF0, "header record size"},
        {"byte count", 48, 0xFFFFFFF0, "truncated"},
        {"record size zero", header + 4, 0, "has the size 0"},
        {"record size unaligned", header + 4, 13, "has the size 13"},
        {"record size beyond", header + 4, 0x7FFFFFF0, "runs past the end"},
        {"second header", header, EMR_HEADER, "a second header record"},
    };
    for (const TzpCase& c : cases) {
        std::vector<std::uint8_t> bad = good;
        // Writes the value little-endian over four bytes, the byte order the reader expects.
        for (int i = 0; i < 4; ++i) bad[c.offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
        try {
            TzpEnhMetafile::FromBytes(bad);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EzpMetafileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // No end-of-file record: the last record's type changed.
    std::vector<std::uint8_t> noEof = good;
    // The end-of-file record takes the last 20 bytes, so this changes its type byte.
    noEof[good.size() - 20] = EMR_SAVEDC;
    EXPECT_THROW(TzpEnhMetafile::FromBytes(noEof), EzpMetafileError);
    // Nothing reaches the callback of a refused metafile.
    int seen = 0;
    // The whole file is checked before the first callback. A refused file throws, and the callback
    // never sees a record.
    EXPECT_THROW(EnumEnhMetafile(noEof, [&seen](const TzpEmfRecord&) { return ++seen > 0; }), EzpMetafileError);
    EXPECT_EQ(seen, 0);
    // Garbage.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> noise(static_cast<std::size_t>(random() % 400));
        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
        EXPECT_THROW(TzpEnhMetafile::FromBytes(noise), EzpMetafileError);
    }
}

TEST(EmfReader, CallbackMayStop) {
    const TzpEnhMetafile emf = test::RecordSamplePage();
    std::vector<std::uint32_t> types;
    const bool all = EnumEnhMetafile(emf, [&types](const TzpEmfRecord& r) {
        types.push_back(r.Type);
        // Returning false stops the walk right after the first ellipse.
        return r.Type != EMR_ELLIPSE;
    });
    EXPECT_FALSE(all);
    EXPECT_EQ(types.back(), EMR_ELLIPSE);
    // The ellipse is the ninth record: the header, two creates, three selects, a rectangle, a
    // delete and the ellipse.
    EXPECT_EQ(types.size(), 9u);
}

// Records whose counts and offsets point outside them, in a well-formed file:
// the player skips them and goes on.
TEST(EmfPlayer, SkipsRecordsWhoseFieldsLie) {
    TzpLEWriter w;
    using test::AddRecord;
    AddRecord(w, EMR_POLYGON16, [](TzpLEWriter& o) {
        o.Zeros(16);
        // The count asks for over a billion points from a record that has 8 bytes of them.
        o.U32(0x40000000);  // far more points than the record holds
        o.Zeros(8);
    });
    AddRecord(w, EMR_POLYPOLYGON16, [](TzpLEWriter& o) {
        o.Zeros(16);
        // The polygon count is all ones, and the total point count of 3 has no points behind it.
        o.U32(0xFFFFFFFF);
        o.U32(3);
        o.Zeros(8);
    });
    AddRecord(w, EMR_EXTTEXTOUTW, [](TzpLEWriter& o) {
        // Bounds, mode and scales take 28 bytes. Then a million characters, and string and advance
        // offsets far past the record.
        o.Zeros(28);
        for (const std::uint32_t v : {0u, 0u, 1000000u, 0xFFFFFFF0u, 0u, 0u, 0u, 0u, 0u, 0xFFFFFFF0u}) o.U32(v);
    });
    AddRecord(w, EMR_STRETCHDIBITS, [](TzpLEWriter& o) {
        o.Zeros(16 + 24);
        // The bits size is all ones, and the header below claims 100000 × 100000 pixels without
        // any bits.
        U32s(o, {80u, 40u, 120u, 0xFFFFFFFFu, 0u, SRCCOPY});
        o.Zeros(8);
        for (const std::uint32_t v : {40u, 100000u, 100000u}) o.U32(v);  // a huge bitmap without bits
        o.U16(1);
        o.U16(24);
        o.Zeros(24);
    });
    AddRecord(w, EMR_EXTSELECTCLIPRGN, [](TzpLEWriter& o) {
        // The region size is far larger than the two fields the record holds.
        o.U32(0xFFFFFF00);
        o.U32(RGN_COPY);
    });
    AddRecord(w, EMR_CREATEPEN, [](TzpLEWriter& o) { o.U32(0xFFFFFFF0); });  // short, and an absurd handle
    AddRecord(w, EMR_SELECTOBJECT, [](TzpLEWriter& o) { o.U32(12345); });
    AddRecord(w, EMR_SETWORLDTRANSFORM, [](TzpLEWriter& o) {
        // Every element of the transform is a quiet NaN, which the player must not let reach the
        // target.
        for (int i = 0; i < 6; ++i) o.U32(0x7FC00000);  // NaN
    });
    // A relative restore of 5 levels with nothing saved.
    AddRecord(w, EMR_RESTOREDC, [](TzpLEWriter& o) { o.I32(-5); });
    // 3000 saves that are never restored. The save depth check below shows the player unwinds them
    // all at the end.
    for (int i = 0; i < 3000; ++i) AddRecord(w, EMR_SAVEDC, [](TzpLEWriter&) {});
    AddRecord(w, EMR_RECTANGLE, [](TzpLEWriter& o) {
        for (const std::int32_t v : {1, 2, 3, 4}) o.I32(v);
    });
    const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(test::WrapRecords(w, {100, 100}));
    TzpProbeDC probe;
    ASSERT_TRUE(PlayEnhMetafile(probe, emf, {0, 0, 100, 100}));
    ASSERT_EQ(probe.Log.size(), 1u);  // only the rectangle
    // Only the rectangle reaches the probe, and its coordinates arrive unchanged.
    EXPECT_EQ(test::Geometry(probe.Log[0]), "Rectangle (1.00,2.00) (3.00,4.00)");
    EXPECT_EQ(probe.SaveDepth(), 0);
}

// Random damage to a valid page: whatever survives the check plays without
// harm into every kind of target.
TEST(EmfPlayer, DamagedMetafilesNeverHurt) {
    const std::vector<std::uint8_t> good = test::RecordSamplePage().Bytes();
    std::mt19937 random(11);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bad = good;
        // Between one and eight random bytes are overwritten per round.
        const int hits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < hits; ++i) {
            // Damage lands at byte 108 or later, so the first 108 bytes stay as recorded.
            const std::size_t at = 108 + random() % (bad.size() - 108);
            bad[at] = static_cast<std::uint8_t>(random());
        }
        try {
            const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(bad);
            ++accepted;
            TzpProbeDC probe;
            TzpMemoryDC memory({480, 360});
            TzpMetafileDC recorder({480, 360});
            // The same accepted file is played into a logging probe, a memory bitmap and a
            // recorder.
            PlayEnhMetafile(probe, emf, {0, 0, 480, 360});
            PlayEnhMetafile(memory, emf, {0, 0, 480, 360});
            PlayEnhMetafile(recorder, emf, {0, 0, 480, 360});
            const TzpEnhMetafile copy = recorder.Finish();
            // A recorder always finishes with at least a header, even when no record plays.
            EXPECT_FALSE(copy.IsEmpty());
        } catch (const EzpMetafileError&) {
        }
    }
    // At least 50 of the 400 damaged files must be accepted, so the playback above is exercised.
    EXPECT_GT(accepted, 50);  // most damage hits record bodies, which the check lets through
}

// A font of a hostile height (found by the fuzz target): its estimated
// metrics stay whole and ordered, and text in it plays into a recorder with
// bounds that are not turned inside out.
TEST(EmfPlayer, FontsOfHostileHeightsKeepTheirMetricsWithin32Bits) {
    const TzpEstimatingTextMeasurer measurer;
    // INT32_MIN cannot be negated in 32 bits, and the other two are extremes on both sides.
    for (const std::int32_t height : {INT32_MIN, -1962934464, INT32_MAX}) {
        TzpLogFont font;
        font.Height = height;
        const TzpTextMetrics m = measurer.Metrics(font);
        EXPECT_GT(m.Ascent, 0) << height;
        EXPECT_GE(m.Height, m.Ascent) << height;
        EXPECT_GE(m.Height, m.Descent) << height;
    }

    // The hostile file is read from the fixtures directory. An empty result means the fixture was
    // not found.
    std::ifstream in(std::string(TOLVANE_FIXTURES) + "/platform/emf_text_hostile_font.emf", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(bytes);
    TzpMetafileDC recorder({200, 200});
    // The recorder measures text with the estimating measurer, so the bounds below come from its
    // metrics.
    recorder.SetTextMeasurer(&measurer);
    ASSERT_TRUE(PlayEnhMetafile(recorder, emf, {0, 0, 200, 200}));
    const std::vector<TzpRawRecord> texts = OfType(RecordsOf(recorder.Finish()), EMR_EXTTEXTOUTW);
    ASSERT_FALSE(texts.empty());
    for (const TzpRawRecord& text : texts) {
        TzpLEReader r = FieldsOf(text);
        const TzpRect bounds = ReadRectL(r);
        // Bounds must keep left ≤ right and top ≤ bottom, even when the font height is extreme.
        EXPECT_LE(bounds.left, bounds.right);
        EXPECT_LE(bounds.top, bounds.bottom);
    }
}

TEST(EmfRecords, BitmapsAreReadInEveryCommonForm) {
    // 16 bits, 5-5-5: one white and one pure-red pixel (row padded to 4 bytes).
    TzpLEWriter info;
    for (const std::uint32_t v : {40u, 2u, 1u}) info.U32(v);
    info.U16(1);
    info.U16(16);
    info.Zeros(24);
    // Little-endian 16-bit pixels: 0x7FFF sets all three 5-bit channels, and 0x7C00 sets only red.
    const std::uint8_t bits16[] = {0xFF, 0x7F, 0x00, 0x7C};
    const std::optional<TzpDib> dib16 = ReadDib(info.Bytes(), bits16, DIB_RGB_COLORS);
    ASSERT_TRUE(dib16);
    EXPECT_EQ(dib16->BitCount, 24);
    // Converted to 24 bits in blue-green-red order: white, then red, then two padding bytes that
    // round the 6-byte row to 8.
    EXPECT_EQ(dib16->Bits, (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 255, 0, 0}));

    // 8 bits with a two-entry palette, written and read back.
    TzpDib paletted;
    paletted.Width = 3;
    paletted.Height = -2;  // top-down
    paletted.BitCount = 8;
    // The two palette entries are the ones that the pixel values 0 and 1 select.
    paletted.Palette = {0x00FF0000, 0x000000FF};
    // Each 3-pixel row is padded to 4 bytes, so two rows take 8.
    paletted.Bits = {0, 1, 0, 0, 1, 1, 0, 0};
    TzpLEWriter w;
    WriteBitmapInfo(w, paletted);
    // The writer and BitmapInfoSize must agree, so a record's header and bitmap offsets line up.
    EXPECT_EQ(w.Size(), BitmapInfoSize(paletted));
    const std::optional<TzpDib> back = ReadDib(w.Bytes(), paletted.Bits, DIB_RGB_COLORS);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Height, -2);
    EXPECT_EQ(back->Palette, paletted.Palette);
    EXPECT_EQ(back->Bits, paletted.Bits);

    // Refused: compression, too few bits, zero width, a header larger than its view.
    TzpLEWriter rle;
    for (const std::uint32_t v : {40u, 2u, 2u}) rle.U32(v);
    rle.U16(1);
    rle.U16(8);
    rle.U32(BI_RLE8);
    rle.Zeros(20);
    EXPECT_FALSE(ReadDib(rle.Bytes(), bits16, DIB_RGB_COLORS));
    // Seven bytes are one short of the two padded rows.
    EXPECT_FALSE(ReadDib(w.Bytes(), std::span<const std::uint8_t>(paletted.Bits).first(7), DIB_RGB_COLORS));
    std::vector<std::uint8_t> zeroWidth = w.Bytes();
    // The width is at byte 4 of the header. Its value 3 sits in the low byte, so clearing that
    // byte makes the width 0.
    zeroWidth[4] = 0;
    EXPECT_FALSE(ReadDib(zeroWidth, paletted.Bits, DIB_RGB_COLORS));
    // Thirty bytes cannot hold the 40-byte header they start with.
    EXPECT_FALSE(ReadDib(std::span<const std::uint8_t>(w.Bytes()).first(30), paletted.Bits, DIB_RGB_COLORS));
}

// Each object-creating record, written with values no reader may mask:
// the whole record reads as written, every record at least as long as the
// fields the reader needs reads, and every shorter one reads as nothing.
TEST(EmfRecords, ObjectRecordsAreReadAsWritten) {
    // The 0x100 bit and the widths close to 2^32 check that no reader masks or clamps a field it
    // only has to pass on.
    const std::uint32_t dashedStyle = PS_GEOMETRIC | PS_USERSTYLE | 0x100;
    const auto extPen = [&](std::uint32_t count, std::uint32_t written) {
        return ObjectRecord(EMR_EXTCREATEPEN, [=](TzpLEWriter& o) {
            // Handle 11, the four bitmap fields, the style, the width 0xFFFFFFFD (which reads as
            // -3), a null brush, the colour, hatch 77, and the style count. Then come `written`
            // entries of 10, 20, 30 and so on.
            U32s(o, {11, 1, 2, 3, 4, dashedStyle, 0xFFFFFFFD, BS_NULL, 0xAB123456, 77, count});
            for (std::uint32_t i = 1; i <= written; ++i) o.U32(i * 10);
        });
    };
    const auto dashes = [](std::uint32_t count) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 1; i <= count; ++i) out.push_back(i * 10);
        return out;
    };
    const auto extPenWith = [&](std::optional<std::vector<std::uint32_t>> entries) {
        return TzpEmrExtCreatePen{11, dashedStyle, -3, BS_NULL, 0xAB123456, 77, std::move(entries)};
    };
    TzpLogFont font;
    font.Height = -20;
    font.Weight = 700;
    font.Italic = 1;
    font.FaceName = u"Tolvane Sans";
    // The complete extended pen: a count of 3 with all three entries present.
    const std::vector<std::uint8_t> fullPen = extPen(3, 3);

    // The basic pen keeps its second width word, 99, out of the result. The shortest readable
    // extended pen is 44 bytes, and only the whole-record read is compared field by field.
    const TzpReadCase cases[] = {
        {"pen", ObjectRecord(EMR_CREATEPEN, {7, PS_GEOMETRIC | PS_DASH | 0x200, 0xFFFFFFFB, 99, 0xFF00FF00}),
         kEmrCreatePenSize, Reads(ReadCreatePen, TzpEmrCreatePen{7, PS_GEOMETRIC | PS_DASH | 0x200, -5, 0xFF00FF00})},
        {"brush", ObjectRecord(EMR_CREATEBRUSHINDIRECT, {9, BS_HATCHED, 0x80123456, 77}), kEmrCreateBrushSize,
         Reads(ReadCreateBrushIndirect, TzpEmrCreateBrush{9, BS_HATCHED, 0x80123456, 77})},
        {"pattern brush", ObjectRecord(EMR_CREATEDIBPATTERNBRUSHPT, {5, DIB_PAL_COLORS, 32, 40, 0xFFFFFFF0, 8}), 32,
         Reads(ReadCreatePatternBrush, TzpEmrPatternBrush{5, DIB_PAL_COLORS, 32, 40, 0xFFFFFFF0, 8})},
        {"font", ObjectRecord(EMR_EXTCREATEFONTINDIRECTW, [&](TzpLEWriter& o) {
             o.U32(3);
             WriteLogFontW(o, font);
             o.Zeros(kLogFontPanoseSize - kLogFontWSize);  // full name, style, script, design vector
         }),
         12 + kLogFontWSize, Reads(ReadExtCreateFontIndirectW, TzpEmrCreateFont{3, font})},
        {"extended pen", fullPen, 44, Reads(ReadExtCreatePen, extPenWith(dashes(3)))},
        {"extended pen without its count", std::vector<std::uint8_t>(fullPen.begin(), fullPen.begin() + 48), 44,
         Reads(ReadExtCreatePen, extPenWith(std::nullopt))},
        {"extended pen cut inside its entries", std::vector<std::uint8_t>(fullPen.begin(), fullPen.end() - 4), 44,
         Reads(ReadExtCreatePen, extPenWith(std::vector<std::uint32_t>{}))},
        {"extended pen with more entries than are kept", extPen(20, 20), 44,
         Reads(ReadExtCreatePen, extPenWith(dashes(kMaxStyleEntries)))},
        {"extended pen with a hostile count", extPen(0xFFFFFFFF, 20), 44,
         Reads(ReadExtCreatePen, extPenWith(dashes(kMaxStyleEntries)))},
    };
    // Each case is read whole and then cut at every shorter length.
    CheckReadCases(cases);
}

// The bitmap transfers read as written, whichever record carries them; a
// destination that runs past 32 bits stops at its edge.
TEST(EmfRecords, TransferRecordsAreReadAsWritten) {
    const auto blt = [](std::uint32_t type, std::uint32_t x, std::uint32_t cx) {
        return ObjectRecord(type, [=](TzpLEWriter& o) {
            // The destination width is cx and its height 0xFFFFFFF6, which reads as -10. The
            // source origin is (3, 4).
            U32s(o, {0, 0, 0, 0, x, 20, cx, 0xFFFFFFF6, SRCCOPY, 3, 4});  // bounds, dest, rop, source origin
            o.Zeros(24);                                                  // source transform
            U32s(o, {0xFFFFFF, DIB_PAL_COLORS, 108, 40, 148, 16});        // background, usage, bitmap
            // Only STRETCHBLT carries its own source extent: 7 and 0xFFFFFFF8, which reads as -8.
            if (type == EMR_STRETCHBLT) U32s(o, {7, 0xFFFFFFF8});         // source extent
        });
    };
    const auto stretchDib = ObjectRecord(EMR_STRETCHDIBITS, {0, 0, 0, 0, 10, 20, 3, 4, 5, 6, 80, 40, 120, 16,
                                                             DIB_RGB_COLORS, SRCPAINT, 30, 0xFFFFFFF6});
    // The unary plus turns each captureless lambda into a plain function pointer, and Reads stores
    // that.
    const auto bitBlt = +[](std::span<const std::uint8_t> r) { return ReadBitBlt(EMR_BITBLT, r); };
    const auto stretchBlt = +[](std::span<const std::uint8_t> r) { return ReadBitBlt(EMR_STRETCHBLT, r); };
    // The destination reads as left, top, x + cx, y + cy: (10, 20, 40, 10). Without a stretch, the
    // source extent is the destination's, 30 × -10.
    const TzpEmrBitmapTransfer bitBltRead{{10, 20, 40, 10}, 3, 4, 30, -10, SRCCOPY, DIB_PAL_COLORS, 108, 40, 148, 16};
    TzpEmrBitmapTransfer stretchBltRead = bitBltRead;
    stretchBltRead.CxSrc = 7;
    stretchBltRead.CySrc = -8;
    TzpEmrBitmapTransfer farRead = bitBltRead;
    // 0x7FFFFFF0 + 100 overflows 32 bits, so the right edge stops at INT32_MAX. The source width
    // still takes the written 100.
    farRead.Dest = {0x7FFFFFF0, 20, INT32_MAX, 10};
    farRead.CxSrc = 100;

    const TzpReadCase cases[] = {
        {"bit-block transfer", blt(EMR_BITBLT, 10, 30), 100, Reads(bitBlt, bitBltRead)},
        {"stretched transfer", blt(EMR_STRETCHBLT, 10, 30), 108, Reads(stretchBlt, stretchBltRead)},
        {"destination past 32 bits", blt(EMR_BITBLT, 0x7FFFFFF0, 100), 100, Reads(bitBlt, farRead)},
        {"stretched bitmap", stretchDib, 80,
         Reads(ReadStretchDIBits, TzpEmrBitmapTransfer{{10, 20, 40, 10}, 3, 4, 5, 6, SRCPAINT, DIB_RGB_COLORS, 80, 40,
                                                       120, 16})},
    };
    CheckReadCases(cases);
}

// A pattern brush's bitmap lies where the record's offsets say; offsets or
// sizes that leave the record give no bitmap.
TEST(EmfRecords, PatternBrushBitmapIsReadWhereTheRecordSays) {
    // The record header takes 8 bytes and the six fields 24, so the bitmap header sits at 32 and
    // its bits at 72. Two pixels at 24 bits are 6 bytes, padded to 8, and the record ends at 80.
    const auto record = [](std::uint32_t infoOffset, std::uint32_t bitsOffset, std::uint32_t bitsSize) {
        return ObjectRecord(EMR_CREATEDIBPATTERNBRUSHPT, [=](TzpLEWriter& o) {
            U32s(o, {5, DIB_RGB_COLORS, infoOffset, 40, bitsOffset, bitsSize});
            for (const std::uint32_t v : {40u, 2u, 1u}) o.U32(v);  // 2 x 1 at 24 bits
            o.U16(1);
            o.U16(24);
            o.Zeros(24);
            for (const std::uint8_t b : {1, 2, 3, 4, 5, 6, 0, 0}) o.U8(b);
        });
    };
    const std::vector<std::uint8_t> good = record(32, 72, 8);
    const std::optional<TzpEmrPatternBrush> brush = ReadCreatePatternBrush(good);
    ASSERT_TRUE(brush);
    const std::optional<TzpDib> dib = ReadPatternBrushDib(good, *brush);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width, 2);
    EXPECT_EQ(dib->Bits, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));

    // Each case leaves the 80-byte record: a header at 48 would run to 88, the offset 0xFFFFFFF0
    // is far past the end, bits at 76 would end at 84, and the size 0xFFFFFFFC is far larger than
    // the record.
    for (const auto& [infoOffset, bitsOffset, bitsSize] : {std::tuple{48u, 72u, 8u}, std::tuple{0xFFFFFFF0u, 72u, 8u},
                                                            std::tuple{32u, 76u, 8u}, std::tuple{32u, 72u, 0xFFFFFFFCu}}) {
        const std::vector<std::uint8_t> bad = record(infoOffset, bitsOffset, bitsSize);
        const std::optional<TzpEmrPatternBrush> fields = ReadCreatePatternBrush(bad);
        // The record's fields still read. Only the bitmap they point to is refused.
        ASSERT_TRUE(fields);
        EXPECT_FALSE(ReadPatternBrushDib(bad, *fields)) << infoOffset << " " << bitsOffset << " " << bitsSize;
    }
}

// ---- LibreOffice as a reader ----

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    // Returns the file's whole content, or an empty string when it could not be opened.
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Writes the bytes as given. The binary mode keeps line endings from being changed.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture flattened onto white (LibreOffice leaves unpainted pixels transparent).
QImage OnWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    // Fills with white first, so transparent pixels come out white when the picture is drawn over
    // them.
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

int Distance(QRgb a, QRgb b) {
    // The largest difference in any one channel, from 0 to 255.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The share of the pixels of ours whose colour appears nowhere within one
// pixel of the same place in theirs (placed at offset): anti-aliasing and
// half-pixel differences pass, misplaced or missing shapes do not.
double Mismatch(const QImage& ours, const QImage& theirs, QPoint offset) {
    // Each pixel of ours passes if any pixel of theirs in the 3 × 3 square around its shifted
    // place lies within 48 in every channel.
    long bad = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb want = ours.pixel(x, y);
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const QPoint p(x + dx + offset.x(), y + dy + offset.y());
                    near = theirs.rect().contains(p) && Distance(want, theirs.pixel(p)) <= 48;
                }
            }
            bad += near ? 0 : 1;
        }
    }
    // Returns the failing pixels as a fraction of all of ours.
    return static_cast<double>(bad) / (ours.width() * ours.height());
}

// Where LibreOffice put the picture on its page: the offset near the centre
// that matches best.
QPoint Placement(const QImage& ours, const QImage& theirs) {
    // The starting guess puts our picture in the middle of their page.
    const QPoint centre((theirs.width() - ours.width()) / 2, (theirs.height() - ours.height()) / 2);
    QPoint best = centre;
    long bestScore = -1;
    // Tries the 81 offsets within 4 pixels of the centre and sums the channel distances over every
    // third pixel in each direction. The lowest sum wins, and the first one found is kept on a
    // tie.
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            long score = 0;
            for (int y = 0; y < ours.height(); y += 3) {
                for (int x = 0; x < ours.width(); x += 3) {
                    const QPoint p(x + centre.x() + dx, y + centre.y() + dy);
                    if (theirs.rect().contains(p)) score += Distance(ours.pixel(x, y), theirs.pixel(p));
                }
            }
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                best = centre + QPoint(dx, dy);
            }
        }
    }
    return best;
}

QImage OurPlayback(const TzpEnhMetafile& emf) {
    // The white background matches OnWhite, so unpainted pixels compare equal in both pictures.
    QImage image(emf.WidthPixels(), emf.HeightPixels(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the bitmap context's life before the image is returned.
        TzpBitmapDC dc(image);
        PlayEnhMetafile(dc, emf, {0, 0, emf.WidthPixels(), emf.HeightPixels()});
        dc.Flush();
    }
    return image;
}

long CountNear(const QImage& image, QRgb colour, int tolerance) {
    long n = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Counts the pixels whose every channel lies within the tolerance of the colour.
        for (int x = 0; x < image.width(); ++x) n += Distance(image.pixel(x, y), colour) <= tolerance ? 1 : 0;
    }
    return n;
}

// One conversion (LibreOffice is slow to start) of three files: the sample
// page, the page for pixel comparison, and the sample converted to a
// placeable Windows metafile.
TEST(EmfPeer, LibreOfficeReadsOurMetafiles) {
    // Skipped rather than failed on machines without LibreOffice.
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tolvane_soffice_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "out");
    const TzpEnhMetafile sample = test::RecordSamplePage();
    const TzpEnhMetafile pixels = test::RecordPixelPage();
    WriteAll(dir / "sample.emf", sample.Bytes());
    WriteAll(dir / "pixels.emf", pixels.Bytes());
    WriteAll(dir / "samplewmf.wmf", ConvertToPlaceableWmf(sample));
    // Gives the conversion its own profile inside the temporary directory, so it is removed with
    // it. The output goes to a log file that the assertions print on failure.
    const std::string command = "cd '" + dir.string() + "' && soffice --headless '-env:UserInstallation=file://" +
                                (dir / "profile").string() +
                                "' --convert-to png --outdir out sample.emf pixels.emf samplewmf.wmf > log 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadAll(dir / "log");
    QImage emfPicture(QString::fromStdString((dir / "out" / "sample.png").string()));
    QImage pixelPicture(QString::fromStdString((dir / "out" / "pixels.png").string()));
    QImage wmfPicture(QString::fromStdString((dir / "out" / "samplewmf.png").string()));
    // The directory is removed before the assertions, so a failed check does not leave it behind.
    // The images and the log are already in memory.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << log;
    ASSERT_FALSE(emfPicture.isNull()) << log;
    ASSERT_FALSE(pixelPicture.isNull()) << log;
    ASSERT_FALSE(wmfPicture.isNull()) << log;

    // The sample's blue rectangle (90 × 70 inside its red pen) and yellow fill
    // (80 × 30), in both formats; the Windows metafile may be drawn larger.
    for (const QImage& picture : {OnWhite(emfPicture), OnWhite(wmfPicture)}) {
        // The thresholds, 80 × 60 and 70 × 25, lie below the shapes' full 90 × 70 and 80 × 30
        // areas, which leaves room for edges and anti-aliasing.
        EXPECT_GT(CountNear(picture, qRgb(0, 0, 255), 8), 80 * 60);
        EXPECT_GT(CountNear(picture, qRgb(255, 255, 0), 8), 70 * 25);
    }

    // LibreOffice's picture of the pixel page against our own playback.
    const QImage ours = OurPlayback(pixels);
    const QImage theirs = OnWhite(pixelPicture);
    const QPoint at = Placement(ours, theirs);
    const double mismatch = Mismatch(ours, theirs, at);
    // A picture that is off by a few pixels is far beyond the bound.
    const double shifted = Mismatch(OurPlayback(test::RecordPixelPage(4)), theirs, at);
    EXPECT_LT(mismatch, 0.01) << "at " << at.x() << "," << at.y();
    // Under 1 % mismatch for the real picture and over 3 % for the shifted one: the bound
    // separates a good match from a misplaced one.
    EXPECT_GT(shifted, 0.03);
}

}  // namespace
}  // namespace tolvane
