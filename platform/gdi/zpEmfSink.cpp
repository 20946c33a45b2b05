// The dispatch of enhanced-metafile records onto a sink (zpEmfSink.h): one
// line per record type, its reader and its call.
#include "platform/gdi/zpEmfSink.h"

namespace tolvane {

namespace {

// The sink's call with the fields read, when they were.
template <typename T, typename Call>
void Give(const std::optional<T>& fields, TzpEmfSink& sink, Call call) {
    // When the reader gave nullopt, the sink is not called and the record is passed over silently.
    if (fields) (sink.*call)(*fields);
}

// A bitmap transfer's call with its fields and record.
void GiveTransfer(const std::optional<TzpEmrBitmapTransfer>& fields, const TzpEmfRecord& record, TzpEmfSink& sink,
                  void (TzpEmfSink::*call)(const TzpEmrBitmapTransfer&, const TzpEmfRecord&)) {
    // The record goes along with the fields because InfoOffset and BitsOffset are positions within
    // it.
    if (fields) (sink.*call)(*fields, record);
}

// The brush fields must read for the sink to be called. The bitmap is passed even when
// ReadPatternBrushDib gives nullopt, so the sink learns of the brush either way.
void GivePatternBrush(std::span<const std::uint8_t> record, TzpEmfSink& sink) {
    if (const std::optional<TzpEmrPatternBrush> brush = ReadCreatePatternBrush(record)) {
        sink.CreatePatternBrush(*brush, ReadPatternBrushDib(record, *brush));
    }
}

}  // namespace

// The record type picks the reader and the sink call. Each case returns at once, so at most one
// call reaches the sink per record.
void DispatchEmfRecord(const TzpEmfRecord& record, TzpEmfSink& sink) {
    using S = TzpEmfSink;
    const std::uint32_t type = record.Type;
    const std::span<const std::uint8_t> data = record.Data;
    switch (type) {
        // ---- Mapping ----
        case EMR_SETMAPMODE: return Give(ReadValueRecord(data), sink, &S::SetMapMode);
        case EMR_SETWINDOWEXTEX: return Give(ReadSizeRecord(data), sink, &S::SetWindowExt);
        case EMR_SETWINDOWORGEX: return Give(ReadPointRecord(data), sink, &S::SetWindowOrg);
        case EMR_SETVIEWPORTEXTEX: return Give(ReadSizeRecord(data), sink, &S::SetViewportExt);
        case EMR_SETVIEWPORTORGEX: return Give(ReadPointRecord(data), sink, &S::SetViewportOrg);
        case EMR_SCALEWINDOWEXTEX: return Give(ReadScaleExtent(data), sink, &S::ScaleWindowExt);
        case EMR_SCALEVIEWPORTEXTEX: return Give(ReadScaleExtent(data), sink, &S::ScaleViewportExt);
        case EMR_SETWORLDTRANSFORM:
        // Both transform records reach a single call. The set form arrives with its Mode at
        // MWT_SET, as ReadWorldTransform leaves it.
        case EMR_MODIFYWORLDTRANSFORM: return Give(ReadWorldTransform(type, data), sink, &S::ModifyWorldTransform);

        // ---- State ----
        case EMR_SAVEDC: return sink.SaveDC();
        // The restore level is passed as the raw 32-bit value. Any signed reading of it is up to
        // the sink.
        case EMR_RESTOREDC: return Give(ReadValueRecord(data), sink, &S::RestoreDC);
        case EMR_SETBKMODE: return Give(ReadValueRecord(data), sink, &S::SetBkMode);
        case EMR_SETBKCOLOR: return Give(ReadValueRecord(data), sink, &S::SetBkColor);
        case EMR_SETTEXTCOLOR: return Give(ReadValueRecord(data), sink, &S::SetTextColor);
        case EMR_SETPOLYFILLMODE: return Give(ReadValueRecord(data), sink, &S::SetPolyFillMode);
        case EMR_SETROP2: return Give(ReadValueRecord(data), sink, &S::SetROP2);
        case EMR_SETSTRETCHBLTMODE: return Give(ReadValueRecord(data), sink, &S::SetStretchBltMode);
        case EMR_SETTEXTALIGN: return Give(ReadValueRecord(data), sink, &S::SetTextAlign);
        case EMR_SETMITERLIMIT: return Give(ReadValueRecord(data), sink, &S::SetMiterLimit);
        case EMR_SETICMMODE: return Give(ReadValueRecord(data), sink, &S::SetIcmMode);

        // ---- Objects ----
        case EMR_SELECTOBJECT: return Give(ReadValueRecord(data), sink, &S::SelectObject);
        case EMR_SELECTPALETTE: return Give(ReadValueRecord(data), sink, &S::SelectPalette);
        case EMR_DELETEOBJECT: return Give(ReadValueRecord(data), sink, &S::DeleteObject);
        case EMR_CREATEPEN: return Give(ReadCreatePen(data), sink, &S::CreatePen);
        case EMR_EXTCREATEPEN: return Give(ReadExtCreatePen(data), sink, &S::ExtCreatePen);
        case EMR_CREATEBRUSHINDIRECT: return Give(ReadCreateBrushIndirect(data), sink, &S::CreateBrushIndirect);
        case EMR_CREATEMONOBRUSH:
        // Both brush types share one layout, so one reader serves them.
        case EMR_CREATEDIBPATTERNBRUSHPT: return GivePatternBrush(data, sink);
        case EMR_EXTCREATEFONTINDIRECTW: return Give(ReadExtCreateFontIndirectW(data), sink, &S::ExtCreateFontIndirectW);
        case EMR_CREATEPALETTE: return Give(ReadCreatePalette(data), sink, &S::CreatePalette);
        case EMR_CREATECOLORSPACE:
        // Only the first field, the handle, is read from either colour-space record.
        case EMR_CREATECOLORSPACEW: return Give(ReadValueRecord(data), sink, &S::CreateColorSpace);

        // ---- Drawing ----
        case EMR_MOVETOEX: return Give(ReadPointRecord(data), sink, &S::MoveTo);
        case EMR_LINETO: return Give(ReadPointRecord(data), sink, &S::LineTo);
        case EMR_RECTANGLE: case EMR_ELLIPSE: case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE:
            return Give(ReadBox(type, data), sink, &S::Box);
        case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
        case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16:
            // The 16-bit and 32-bit forms reach the same call, with Type already mapped to the
            // 32-bit form.
            return Give(ReadPoly(type, data), sink, &S::Poly);
        case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON16: case EMR_POLYPOLYLINE16:
            return Give(ReadPolyPoly(type, data), sink, &S::PolyPoly);
        case EMR_POLYDRAW: case EMR_POLYDRAW16: return Give(ReadPolyDraw(type, data), sink, &S::PolyDraw);
        case EMR_FILLRGN: case EMR_PAINTRGN: return Give(ReadFillRegion(type, data), sink, &S::FillRegion);
        case EMR_BEGINPATH: case EMR_ENDPATH: case EMR_CLOSEFIGURE: case EMR_ABORTPATH: case EMR_FILLPATH:
        // The path records carry no fields, so the sink receives only the type.
        case EMR_STROKEANDFILLPATH: case EMR_STROKEPATH: return sink.Path(type);
        case EMR_SELECTCLIPPATH: return Give(ReadValueRecord(data), sink, &S::SelectClipPath);

        // ---- Text ----
        case EMR_EXTTEXTOUTW: case EMR_EXTTEXTOUTA: return Give(ReadExtTextOut(type, data), sink, &S::ExtTextOut);

        // ---- Bitmaps ----
        case EMR_BITBLT: case EMR_STRETCHBLT: return GiveTransfer(ReadBitBlt(type, data), record, sink, &S::BitBlt);
        // EMR_MASKBLT is read only as far as the fields it shares with the other transfers.
        case EMR_MASKBLT: return GiveTransfer(ReadBitBlt(type, data), record, sink, &S::MaskBlt);
        case EMR_STRETCHDIBITS: return GiveTransfer(ReadStretchDIBits(data), record, sink, &S::StretchDIBits);
        // This record goes to the sink whole and unread.
        case EMR_SETDIBITSTODEVICE: return sink.SetDIBitsToDevice(record);
        // For an alpha blend, Rop holds the blend function, which AlphaBlendConstant and
        // AlphaBlendHasPixelAlpha unpack.
        case EMR_ALPHABLEND: return GiveTransfer(ReadBitBlt(type, data), record, sink, &S::AlphaBlend);

        // ---- Clip ----
        case EMR_EXTSELECTCLIPRGN: return Give(ReadExtSelectClipRgn(data), sink, &S::SelectClipRegion);
        case EMR_INTERSECTCLIPRECT: return Give(ReadRectRecord(data), sink, &S::IntersectClipRect);
        case EMR_EXCLUDECLIPRECT: return Give(ReadRectRecord(data), sink, &S::ExcludeClipRect);
        case EMR_OFFSETCLIPRGN: return Give(ReadPointRecord(data), sink, &S::OffsetClipRgn);

        // ---- Others ----
        case EMR_GDICOMMENT: return Give(ReadGdiComment(data), sink, &S::GdiComment);
        case EMR_EOF: return sink.EndOfFile();
        // Any type without a case, known or not, produces no call.
        default: return;  // the header, palette entries, colour management and the rest say nothing to a sink
    }
}

}  // namespace tolvane
