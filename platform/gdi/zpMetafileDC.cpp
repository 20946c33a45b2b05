#include "platform/gdi/zpMetafileDC.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpFineClipComment.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane {

namespace {

// The reference device: a 20 × 15 inch screen at the recording resolution,
// whose size in millimetres and micrometres is exact.
constexpr int kReferenceInchesX = 20;
constexpr int kReferenceInchesY = 15;
// Room reserved for the records at the start (it costs memory only where it
// is written): a page of tens of thousands of records fits without the
// buffer being moved, and a larger one is moved a few times only.
constexpr std::size_t kInitialReserve = std::size_t{1} << 20;

// The description as the header keeps it: with two terminating zeros.
std::u16string TerminatedDescription(std::u16string description) {
    if (!description.empty()) description.append(2, u'\0');
    return description;
}

TzpXForm ApplyModify(const TzpXForm& world, const TzpXForm& xform, std::uint32_t mode) {
    switch (mode) {
        case MWT_IDENTITY: return TzpXForm{};
        case MWT_LEFTMULTIPLY: return Multiply(xform, world);
        case MWT_RIGHTMULTIPLY: return Multiply(world, xform);
        default: return xform;
    }
}

}  // namespace

TzpMetafileDC::TzpMetafileDC(TzpSize size, int dpiX, int dpiY, std::u16string description)
    : TzpDeviceContext(size, dpiX, dpiY),
      FHeaderSize(kEmfHeaderExt2Size + (2 * TerminatedDescription(description).size() + 3) / 4 * 4),
      FRecorded(State()),
      FDescription(std::move(description)) {
    // The header is written over its room when the recording ends, so that
    // the records need not be copied behind it.
    FOut.Reserve(kInitialReserve);
    FOut.Zeros(FHeaderSize);
}

// ---- Record writing ----

std::size_t TzpMetafileDC::Begin(std::uint32_t type) {
    const std::size_t start = FOut.Size();
    FOut.U32(type);
    FOut.U32(0);
    return start;
}

void TzpMetafileDC::End(std::size_t start) {
    FOut.Pad(4);
    FOut.PatchU32(start + 4, static_cast<std::uint32_t>(FOut.Size() - start));
    ++FRecordCount;
}

void TzpMetafileDC::WriteU32Record(std::uint32_t type, std::uint32_t value) {
    const std::size_t start = Begin(type);
    FOut.U32(value);
    End(start);
}

void TzpMetafileDC::WritePointRecord(std::uint32_t type, TzpPoint point) {
    const std::size_t start = Begin(type);
    WritePointL(FOut, point);
    End(start);
}

// A clip is written as an intersection with the region, after a reset when
// another clip is in force: readers such as LibreOffice take every RGN_COPY
// record for a reset and ignore its region. Called after the mapping is synced.
void TzpMetafileDC::WriteClip() {
    const TzpDCState& s = State();
    const bool reset = !s.HasClip || (FRecorded.HasClip && FRecorded.Clip != s.Clip);
    if (reset) {
        const std::size_t start = Begin(EMR_EXTSELECTCLIPRGN);
        FOut.U32(0);  // no region: back to the whole surface
        FOut.U32(RGN_COPY);
        End(start);
    }
    if (s.HasClip) {
        // Readers disagree on the region's units: the format's rules make
        // them device units, LibreOffice maps them by the world transform in
        // force. Under an identity world transform both read the same.
        const bool scaled = FRecorded.World != TzpXForm{};
        if (scaled) {
            const std::size_t identity = Begin(EMR_MODIFYWORLDTRANSFORM);
            WriteXForm(FOut, TzpXForm{});
            FOut.U32(MWT_IDENTITY);
            End(identity);
        }
        if (s.FineClip) {
            // The same clip at the output's resolution, for the readers that know it.
            const std::vector<std::uint8_t> fine = EncodeFineClip(s.FineScale, *s.FineClip);
            const std::size_t comment = Begin(EMR_GDICOMMENT);
            FOut.U32(static_cast<std::uint32_t>(fine.size()));
            FOut.Append(fine);
            End(comment);
        }
        const std::size_t start = Begin(EMR_EXTSELECTCLIPRGN);
        FOut.U32(static_cast<std::uint32_t>(RgnDataSize(s.Clip)));
        FOut.U32(RGN_AND);
        WriteRgnData(FOut, s.Clip);
        End(start);
        if (scaled) {
            const std::size_t back = Begin(EMR_SETWORLDTRANSFORM);
            WriteXForm(FOut, FRecorded.World);
            End(back);
        }
    }
    FRecorded.HasClip = s.HasClip;
    FRecorded.Clip = s.Clip;
    FRecorded.FineClip = s.FineClip;
    FRecorded.FineScale = s.FineScale;
    FClipUnsure = false;
}

// ---- State ----

void TzpMetafileDC::StateChanged(TzpStateItem item) {
    if (item == TzpStateItem::World) FPendingModify.reset();
}

void TzpMetafileDC::WorldTransformModified(const TzpXForm& xform, std::uint32_t mode) {
    FPendingModify = std::make_pair(xform, mode);
}

void TzpMetafileDC::Saved() {
    if (!Recording()) return;
    Sync();
    const std::size_t start = Begin(EMR_SAVEDC);
    End(start);
    FSavedRecordings.push_back({FRecorded, FSelection});
    for (const std::uint32_t h : {FSelection.Pen, FSelection.Brush, FSelection.Font}) FSlots.AddRef(h);
}

void TzpMetafileDC::Restored(int level) {
    const std::size_t back = static_cast<std::size_t>(-static_cast<std::int64_t>(level));
    if (!Recording() || level >= 0 || back > FSavedRecordings.size()) return;
    WriteU32Record(EMR_RESTOREDC, static_cast<std::uint32_t>(level));
    const std::size_t index = FSavedRecordings.size() - back;
    // The current selection and the states above the restored one are gone;
    // the restored state's references become the current ones.
    for (const std::uint32_t h : {FSelection.Pen, FSelection.Brush, FSelection.Font}) Release(h);
    for (std::size_t i = index + 1; i < FSavedRecordings.size(); ++i) {
        const TzpSelection& gone = FSavedRecordings[i].Selection;
        for (const std::uint32_t h : {gone.Pen, gone.Brush, gone.Font}) Release(h);
    }
    FSelection = FSavedRecordings[index].Selection;
    FRecorded = std::move(FSavedRecordings[index].State);
    FSavedRecordings.resize(index);
    FPendingModify.reset();
    // Readers that forget the clip on a restore get it again before the next drawing.
    FClipUnsure = FRecorded.HasClip;
}

void TzpMetafileDC::Sync(bool withBrush) {
    SyncMapping();
    const TzpDCState& s = State();
    if (FClipUnsure || s.HasClip != FRecorded.HasClip || s.Clip != FRecorded.Clip || s.FineClip != FRecorded.FineClip)
        WriteClip();
    SyncObjects(withBrush);
    SyncValues();
}

void TzpMetafileDC::SyncMapping() {
    const TzpDCState& s = State();
    TzpDCState& r = FRecorded;
    if (s.MapMode != r.MapMode) {
        WriteU32Record(EMR_SETMAPMODE, s.MapMode);
        ApplyMapMode(r, s.MapMode, DpiX(), DpiY());
    }
    const auto writeSize = [this](std::uint32_t type, TzpSize size) {
        const std::size_t start = Begin(type);
        WriteSizeL(FOut, size);
        End(start);
    };
    if (s.WindowExt != r.WindowExt) {
        writeSize(EMR_SETWINDOWEXTEX, s.WindowExt);
        r.WindowExt = s.WindowExt;
    }
    if (s.ViewportExt != r.ViewportExt) {
        writeSize(EMR_SETVIEWPORTEXTEX, s.ViewportExt);
        r.ViewportExt = s.ViewportExt;
    }
    if (s.WindowOrg != r.WindowOrg) {
        WritePointRecord(EMR_SETWINDOWORGEX, s.WindowOrg);
        r.WindowOrg = s.WindowOrg;
    }
    if (s.ViewportOrg != r.ViewportOrg) {
        WritePointRecord(EMR_SETVIEWPORTORGEX, s.ViewportOrg);
        r.ViewportOrg = s.ViewportOrg;
    }
    if (s.World != r.World) {
        const bool modify = FPendingModify && ApplyModify(r.World, FPendingModify->first, FPendingModify->second) == s.World;
        const std::size_t start = Begin(modify ? EMR_MODIFYWORLDTRANSFORM : EMR_SETWORLDTRANSFORM);
        WriteXForm(FOut, modify ? FPendingModify->first : s.World);
        if (modify) FOut.U32(FPendingModify->second);
        End(start);
        r.World = s.World;
    }
    FPendingModify.reset();
}

void TzpMetafileDC::SyncObjects(bool withBrush) {
    const TzpDCState& s = State();
    if (s.Pen != FRecorded.Pen) {
        const std::optional<TzpStockObject> stock = FindStockPen(s.Pen);
        Select(FSelection.Pen, stock ? *stock : CreatePen(s.Pen));
        FRecorded.Pen = s.Pen;
    }
    if (withBrush && s.Brush != FRecorded.Brush) {
        const std::optional<TzpStockObject> stock = FindStockBrush(s.Brush);
        Select(FSelection.Brush, stock ? *stock : CreateBrush(s.Brush));
        FRecorded.Brush = s.Brush;
    }
    if (s.Font != FRecorded.Font) {
        Select(FSelection.Font, CreateFont(s.Font));
        FRecorded.Font = s.Font;
    }
}

void TzpMetafileDC::SyncValues() {
    const TzpDCState& s = State();
    TzpDCState& r = FRecorded;
    const auto value = [this](std::uint32_t type, std::uint32_t wanted, std::uint32_t& recorded) {
        if (wanted == recorded) return;
        WriteU32Record(type, wanted);
        recorded = wanted;
    };
    value(EMR_SETTEXTCOLOR, s.TextColor, r.TextColor);
    value(EMR_SETBKCOLOR, s.BkColor, r.BkColor);
    value(EMR_SETBKMODE, s.BkMode, r.BkMode);
    value(EMR_SETTEXTALIGN, s.TextAlign, r.TextAlign);
    value(EMR_SETPOLYFILLMODE, s.PolyFillMode, r.PolyFillMode);
    value(EMR_SETROP2, s.ROP2, r.ROP2);
    value(EMR_SETSTRETCHBLTMODE, s.StretchMode, r.StretchMode);
    if (s.MiterLimit != r.MiterLimit) {
        // The record holds a whole number.
        WriteU32Record(EMR_SETMITERLIMIT, static_cast<std::uint32_t>(std::lround(std::clamp(s.MiterLimit, 0.0f, 1e9f))));
        r.MiterLimit = s.MiterLimit;
    }
    if (s.CurrentPosition != r.CurrentPosition) {
        WritePointRecord(EMR_MOVETOEX, s.CurrentPosition);
        r.CurrentPosition = s.CurrentPosition;
    }
}

std::uint32_t TzpMetafileDC::CreatePen(const TzpLogPen& pen) {
    const std::uint32_t handle = FSlots.Allocate();
    const std::uint32_t style = pen.Style & PS_STYLE_MASK;
    const bool simple = (pen.Style & ~PS_STYLE_MASK) == 0 && style <= PS_INSIDEFRAME && pen.Dashes.empty();
    const std::size_t start = Begin(simple ? EMR_CREATEPEN : EMR_EXTCREATEPEN);
    FOut.U32(handle);
    if (simple) {
        FOut.U32(pen.Style);
        WritePointL(FOut, {pen.Width, 0});
        FOut.U32(pen.Color);
    } else {
        FOut.Zeros(16);  // no brush bitmap: offsets and sizes of its info and bits
        FOut.U32(pen.Style);
        FOut.I32(pen.Width);
        FOut.U32(BS_SOLID);
        FOut.U32(pen.Color);
        FOut.U32(0);  // hatch
        FOut.U32(static_cast<std::uint32_t>(pen.Dashes.size()));
        for (const std::uint32_t d : pen.Dashes) FOut.U32(d);
    }
    End(start);
    return handle;
}

std::uint32_t TzpMetafileDC::CreateBrush(const TzpLogBrush& brush) {
    const std::uint32_t handle = FSlots.Allocate();
    const std::size_t start = Begin(EMR_CREATEBRUSHINDIRECT);
    FOut.U32(handle);
    // Pattern brushes carry no bitmap here: they are recorded as solid ones.
    const bool known = brush.Style == BS_SOLID || brush.Style == BS_NULL || brush.Style == BS_HATCHED;
    FOut.U32(known ? brush.Style : BS_SOLID);
    FOut.U32(brush.Color);
    FOut.U32(brush.Style == BS_HATCHED ? brush.Hatch : 0);
    End(start);
    return handle;
}

std::uint32_t TzpMetafileDC::CreateFont(const TzpLogFont& font) {
    const std::uint32_t handle = FSlots.Allocate();
    const std::size_t start = Begin(EMR_EXTCREATEFONTINDIRECTW);
    FOut.U32(handle);
    WriteLogFontW(FOut, font);
    FOut.Zeros(kLogFontPanoseSize - kLogFontWSize);  // full name, style, version, PANOSE: unknown
    End(start);
    return handle;
}

void TzpMetafileDC::Select(std::uint32_t& selected, std::uint32_t handle) {
    WriteU32Record(EMR_SELECTOBJECT, handle);
    FSlots.AddRef(handle);
    const std::uint32_t old = selected;
    selected = handle;
    Release(old);
}

void TzpMetafileDC::Release(std::uint32_t handle) {
    if (FSlots.Release(handle)) WriteU32Record(EMR_DELETEOBJECT, handle);
}

// ---- Finishing ----

TzpEnhMetafile TzpMetafileDC::Finish() {
    if (FFinished) return *FFinished;
    const std::size_t eof = Begin(EMR_EOF);
    FOut.U32(0);   // palette entries
    FOut.U32(16);  // their offset
    FOut.U32(static_cast<std::uint32_t>(kEmrEofSize));
    End(eof);

    const std::u16string description = TerminatedDescription(FDescription);
    const TzpSize size = DeviceSize();
    TzpLEWriter h;
    h.U32(EMR_HEADER);
    h.U32(static_cast<std::uint32_t>(FHeaderSize));
    WriteRectL(h, FHasBounds ? FBounds : TzpRect{0, 0, -1, -1});
    WriteRectL(h, {0, 0, RoundToInt32(size.cx * 2540.0 / DpiX()), RoundToInt32(size.cy * 2540.0 / DpiY())});
    h.U32(kEmfSignature);
    h.U32(kEmfVersion);
    h.U32(static_cast<std::uint32_t>(FOut.Size()));
    h.U32(static_cast<std::uint32_t>(FRecordCount + 1));
    h.U16(static_cast<std::uint16_t>(std::clamp<std::uint32_t>(FSlots.HighWater(), 1, 0xFFFF)));
    h.U16(0);
    h.U32(static_cast<std::uint32_t>(description.size()));
    h.U32(description.empty() ? 0 : static_cast<std::uint32_t>(kEmfHeaderExt2Size));
    h.U32(0);  // palette entries
    WriteSizeL(h, {kReferenceInchesX * DpiX(), kReferenceInchesY * DpiY()});
    WriteSizeL(h, {kReferenceInchesX * 254 / 10, kReferenceInchesY * 254 / 10});
    h.U32(0);  // pixel format: none
    h.U32(0);
    h.U32(0);  // no OpenGL records
    WriteSizeL(h, {kReferenceInchesX * 25400, kReferenceInchesY * 25400});
    for (const char16_t c : description) h.U16(c);
    h.Pad(4);
    std::copy(h.Bytes().begin(), h.Bytes().end(), FOut.Bytes().begin());
    std::vector<std::uint8_t> bytes = std::move(FOut.Bytes());
    FOut = TzpLEWriter{};
    FFinished = TzpEnhMetafile::FromBytes(std::move(bytes));
    return *FFinished;
}

}  // namespace tolvane
