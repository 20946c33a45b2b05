// What the records of an enhanced metafile say, one call per kind of record:
// the player (zpEmfPlayer.h) and the engine's metafile processor implement
// this sink, and DispatchEmfRecord reads every record for them. The sink
// receives each record's fields as written (zpEmfRecords.h,
// zpEmfRecordsDrawing.h) and decides what they mean; a record whose fields
// do not fit it reaches no call, and a call the sink does not override
// ignores its record.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpEmfRecordsDrawing.h"

namespace tolvane {

class TzpEmfSink {
public:
    virtual ~TzpEmfSink() = default;

    // ---- Mapping ----
    virtual void SetMapMode(std::uint32_t) {}
    virtual void SetWindowExt(TzpSize) {}
    virtual void SetWindowOrg(TzpPoint) {}
    virtual void SetViewportExt(TzpSize) {}
    virtual void SetViewportOrg(TzpPoint) {}
    virtual void ScaleWindowExt(const TzpEmrScaleExtent&) {}
    virtual void ScaleViewportExt(const TzpEmrScaleExtent&) {}
    // EMR_SETWORLDTRANSFORM and EMR_MODIFYWORLDTRANSFORM.
    virtual void ModifyWorldTransform(const TzpEmrWorldTransform&) {}

    // ---- State: saves, modes and colours as written (colours unmasked) ----
    virtual void SaveDC() {}
    virtual void RestoreDC(std::int32_t) {}
    virtual void SetBkMode(std::uint32_t) {}
    virtual void SetBkColor(std::uint32_t) {}
    virtual void SetTextColor(std::uint32_t) {}
    virtual void SetPolyFillMode(std::uint32_t) {}
    virtual void SetROP2(std::uint32_t) {}
    virtual void SetStretchBltMode(std::uint32_t) {}
    virtual void SetTextAlign(std::uint32_t) {}
    virtual void SetMiterLimit(std::uint32_t) {}  // a whole number or a float's bits
    virtual void SetIcmMode(std::uint32_t) {}

    // ---- Objects ----
    virtual void SelectObject(std::uint32_t) {}
    virtual void SelectPalette(std::uint32_t) {}
    virtual void DeleteObject(std::uint32_t) {}
    virtual void CreatePen(const TzpEmrCreatePen&) {}
    virtual void ExtCreatePen(const TzpEmrExtCreatePen&) {}
    virtual void CreateBrushIndirect(const TzpEmrCreateBrush&) {}
    // EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT, with the brush's
    // bitmap (nullopt when it cannot be read).
    virtual void CreatePatternBrush(const TzpEmrPatternBrush&, const std::optional<TzpDib>&) {}
    virtual void ExtCreateFontIndirectW(const TzpEmrCreateFont&) {}
    virtual void CreatePalette(const TzpEmrCreatePalette&) {}
    // EMR_CREATECOLORSPACE and EMR_CREATECOLORSPACEW: the handle.
    virtual void CreateColorSpace(std::uint32_t) {}

    // ---- Drawing ----
    virtual void MoveTo(TzpPoint) {}
    virtual void LineTo(TzpPoint) {}
    virtual void Box(const TzpEmrBox&) {}
    virtual void Poly(const TzpEmrPoly&) {}
    virtual void PolyPoly(const TzpEmrPolyPoly&) {}
    virtual void PolyDraw(const TzpEmrPolyDraw&) {}
    // EMR_FILLRGN and EMR_PAINTRGN.
    virtual void FillRegion(const TzpEmrFillRegion&) {}
    // The path records without fields, by type: EMR_BEGINPATH, EMR_ENDPATH,
    // EMR_CLOSEFIGURE, EMR_ABORTPATH, EMR_FILLPATH, EMR_STROKEANDFILLPATH,
    // EMR_STROKEPATH.
    virtual void Path(std::uint32_t) {}
    virtual void SelectClipPath(std::uint32_t) {}

    // ---- Text ----
    // EMR_EXTTEXTOUTW and EMR_EXTTEXTOUTA.
    virtual void ExtTextOut(const TzpEmrExtTextOut&) {}

    // ---- Bitmaps: the transfer's fields and its record, from which the
    // bitmap is read (ReadTransferDib, ReadSetDibToDevice) only by a sink
    // that draws it. ----
    // EMR_BITBLT and EMR_STRETCHBLT.
    virtual void BitBlt(const TzpEmrBitmapTransfer&, const TzpEmfRecord&) {}
    virtual void MaskBlt(const TzpEmrBitmapTransfer&, const TzpEmfRecord&) {}
    virtual void StretchDIBits(const TzpEmrBitmapTransfer&, const TzpEmfRecord&) {}
    virtual void SetDIBitsToDevice(const TzpEmfRecord&) {}
    // EMR_ALPHABLEND (the blend function in the transfer's Rop).
    virtual void AlphaBlend(const TzpEmrBitmapTransfer&, const TzpEmfRecord&) {}

    // ---- Clip ----
    virtual void SelectClipRegion(const TzpEmrClipRegion&) {}
    virtual void IntersectClipRect(const TzpRect&) {}
    virtual void ExcludeClipRect(const TzpRect&) {}
    virtual void OffsetClipRgn(TzpPoint) {}

    // ---- Others ----
    virtual void GdiComment(const TzpEmrComment&) {}
    virtual void EndOfFile() {}

protected:
    TzpEmfSink() = default;
    TzpEmfSink(const TzpEmfSink&) = default;
    TzpEmfSink& operator=(const TzpEmfSink&) = default;
};

// Reads the record and makes the sink's call for its type; unknown types,
// the header, and records whose fields do not fit reach no call.
void DispatchEmfRecord(const TzpEmfRecord& record, TzpEmfSink& sink);

}  // namespace tolvane
