// The filter chain of an image.
#include "render/images/zpImageFilters.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/zpFilters.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFObjects.h"
#include "pdf/zpPDFValues.h"
#include "render/images/zpFaxDecode.h"
#include "render/images/zpJbig2Decode.h"

namespace tolvane {

namespace {

// Widest predictor row, in bytes.
constexpr std::int64_t kMaxPredictorRowBytes = std::int64_t{1} << 24;

namespace pv = pdfvalues;

// One step of the chain: the filter's name as written and its parameters.
struct TStep {
    std::string Name;
    const TzpPDFDictObject* Parms = nullptr;
};

int ClampedInt(const TzpPDFDictObject* dict, std::string_view key, const TzpPDFObjectStore* store, int fallback,
               int lo, int hi) {
    if (!dict) return fallback;
    const auto value = pv::TruncatedIntegerOf(store, dict->Lookup(key));
    return value ? static_cast<int>(std::clamp<std::int64_t>(*value, lo, hi)) : fallback;
}

TzpPredictorParams PredictorOf(const TzpPDFDictObject* parms, const TzpPDFObjectStore* store) {
    TzpPredictorParams p;
    p.Predictor = ClampedInt(parms, "/Predictor", store, 1, 0, 1000);
    p.Colors = ClampedInt(parms, "/Colors", store, 1, 1, 32);
    p.BitsPerComponent = ClampedInt(parms, "/BitsPerComponent", store, 8, 1, 16);
    p.Columns = ClampedInt(parms, "/Columns", store, 1, 1, 1 << 30);
    return p;
}

// Sample i (bpc bits) of a row, and its replacement.
unsigned GetBits(const std::uint8_t* row, std::size_t i, int bpc) {
    if (bpc == 8) return row[i];
    if (bpc == 16) return (static_cast<unsigned>(row[2 * i]) << 8) | row[2 * i + 1];
    const std::size_t bit = i * static_cast<std::size_t>(bpc);
    return (row[bit / 8] >> (8 - bpc - static_cast<int>(bit % 8))) & ((1u << bpc) - 1);
}
void SetBits(std::uint8_t* row, std::size_t i, int bpc, unsigned v) {
    if (bpc == 8) {
        row[i] = static_cast<std::uint8_t>(v);
    } else if (bpc == 16) {
        row[2 * i] = static_cast<std::uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(v);
    } else {
        const std::size_t bit = i * static_cast<std::size_t>(bpc);
        const int shift = 8 - bpc - static_cast<int>(bit % 8);
        const unsigned mask = ((1u << bpc) - 1) << shift;
        row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((v << shift) & mask));
    }
}

Bytes DecodeStep(TzpDecodeFilter kind, std::span<const std::uint8_t> input, std::size_t maxSize) {
    // The text filters end at their end-of-data marker: white space after it
    // (inline image data runs up to the space before EI) is not data.
    if (kind == TzpDecodeFilter::ftASCIIHexDecode || kind == TzpDecodeFilter::ftASCII85Decode) {
        while (!input.empty() && IsPDFWhiteSpace(input.back())) input = input.first(input.size() - 1);
    }
    return ApplyFilter(kind, input, maxSize);
}

Bytes DecodeFax(std::span<const std::uint8_t> input, const TzpPDFDictObject* parms, const TzpPDFObjectStore* store,
                int width, int height) {
    TzpFaxParams fax;
    fax.K = ClampedInt(parms, "/K", store, 0, -1000, 1000);
    fax.Columns = ClampedInt(parms, "/Columns", store, width, 1, 1 << 30);
    fax.Rows = height;
    if (parms) {
        fax.EncodedByteAlign = pv::BooleanOf(store, parms->Lookup("/EncodedByteAlign")).value_or(false);
        fax.EndOfLine = pv::BooleanOf(store, parms->Lookup("/EndOfLine")).value_or(false);
        fax.EndOfBlock = pv::BooleanOf(store, parms->Lookup("/EndOfBlock")).value_or(true);
        fax.BlackIs1 = pv::BooleanOf(store, parms->Lookup("/BlackIs1")).value_or(false);
    }
    // Packed bits whatever the coding: the samples of a 1-bit image, rows
    // starting on a byte, 0 black as the filter gives them.
    return DecodeFaxG4(input, fax).Pixels;
}

// The decoded segments of /JBIG2Globals, or none.
Bytes Jbig2Globals(const TzpPDFDictObject* parms, const TzpPDFObjectStore* store, std::size_t maxDecodedSize) {
    const TzpPDFStreamObject* globals = parms ? pv::StreamOf(store, parms->Lookup("/JBIG2Globals")) : nullptr;
    if (!globals || !globals->Data || !globals->Dict) return {};
    // Through the stream filters alone: globals that name /JBIG2Decode
    // themselves come out as stored, not decoded again.
    return std::move(DecodeStreamData(*globals->Data, pv::Resolve(store, globals->Dict->Lookup("/Filter")),
                                      maxDecodedSize)->Data());
}

}  // namespace

Bytes UndoImagePredictor(Bytes data, const TzpPredictorParams& params) {
    const bool png = params.Predictor >= 10;
    if (!png && params.Predictor != 2) return data;
    const int bpc = params.BitsPerComponent;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return data;
    const std::int64_t rowBits = std::int64_t{params.Columns} * params.Colors * bpc;
    const std::int64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes > kMaxPredictorRowBytes) throw ELimitExceeded(LimitMessage("predictor row bytes", kMaxPredictorRowBytes));
    const auto n = static_cast<std::size_t>(rowBytes);
    const auto bytesPerPixel = static_cast<std::size_t>(std::max(1, (params.Colors * bpc + 7) / 8));

    if (!png) {  // TIFF: each sample adds the one a pixel to its left
        const std::size_t samples = static_cast<std::size_t>(params.Columns) * static_cast<std::size_t>(params.Colors);
        const auto colors = static_cast<std::size_t>(params.Colors);
        const unsigned mask = bpc == 16 ? 0xFFFFu : (1u << bpc) - 1;
        for (std::size_t start = 0; start + n <= data.size(); start += n) {
            std::uint8_t* row = data.data() + start;
            for (std::size_t i = colors; i < samples; ++i)
                SetBits(row, i, bpc, (GetBits(row, i, bpc) + GetBits(row, i - colors, bpc)) & mask);
        }
        return data;
    }

    // PNG: a tag byte before each row; a tag of no predictor leaves its row as it is.
    return UndoPNGRows(data, n, bytesPerPixel, TzpUnknownPNGTag::AsNone);
}

TzpImageData DecodeImageFilters(std::span<const std::uint8_t> raw, TzpPDFObject* filter, TzpPDFObject* parms,
                                const TzpPDFObjectStore* store, int width, int height, std::size_t maxDecodedSize) {
    // The filter names and their parameters, by position.
    std::vector<TStep> steps;
    const TzpPDFObject* filterValue = pv::Resolve(store, filter);
    const TzpPDFObject* parmsValue = pv::Resolve(store, parms);
    if (const auto* name = Cast<TzpPDFNameObject>(filterValue)) {
        // One filter: its parameters directly, or as the first of a list.
        const auto* single = Cast<TzpPDFDictObject>(parmsValue);
        if (const auto* list = Cast<TzpPDFArrayObject>(parmsValue)) single = pv::DictOf(store, list->Item(0));
        steps.push_back({name->Value, single});
    } else if (const auto* array = Cast<TzpPDFArrayObject>(filterValue)) {
        const auto* parmList = Cast<TzpPDFArrayObject>(parmsValue);
        for (int i = 0; i < array->Count(); ++i) {
            const std::string_view element = pv::NameOf(store, array->Item(i));
            // A lone dictionary (files write one for a list of filters too)
            // serves every step; each reads only the entries it knows.
            steps.push_back({element.empty() ? std::string("(not a name)") : std::string(element),
                             parmList ? pv::DictOf(store, parmList->Item(i)) : Cast<TzpPDFDictObject>(parmsValue)});
        }
    } else if (filterValue && !filterValue->IsNull()) {
        return {TzpImageEncoding::Unsupported, {}, "unexpected /Filter value"};
    }

    TzpImageData result;
    auto decode = [&](const TStep& step, std::span<const std::uint8_t> input) -> std::optional<Bytes> {
        const auto fail = [&result](std::string problem) {
            result = {TzpImageEncoding::Unsupported, {}, std::move(problem)};
            return std::nullopt;
        };
        const std::optional<TzpDecodeFilter> kind = AnyFilterKindOf(step.Name);
        if (!kind) return fail("unsupported filter " + step.Name);
        const bool last = &step == &steps.back();
        switch (*kind) {
            case TzpDecodeFilter::ftDCTDecode:
                if (!last) return fail("/DCTDecode followed by another filter");
                result.Encoding = TzpImageEncoding::Jpeg;
                return Bytes(input.begin(), input.end());
            case TzpDecodeFilter::ftCCITTFaxDecode:
                if (!last) return fail("/CCITTFaxDecode followed by another filter");
                return DecodeFax(input, step.Parms, store, width, height);
            case TzpDecodeFilter::ftJBIG2Decode:
                if (!last) return fail("/JBIG2Decode followed by another filter");
                return DecodeJbig2(input, Jbig2Globals(step.Parms, store, maxDecodedSize), width, height);
            case TzpDecodeFilter::ftJPXDecode:
                if (!last) return fail("/JPXDecode followed by another filter");
                result.Encoding = TzpImageEncoding::Jpx;
                return Bytes(input.begin(), input.end());
            case TzpDecodeFilter::ftFlateDecode:
            case TzpDecodeFilter::ftLZWDecode: {
                Bytes decoded = DecodeStep(*kind, input, maxDecodedSize);
                const TzpPredictorParams predictor = PredictorOf(step.Parms, store);
                if (predictor.Predictor > 1) decoded = UndoImagePredictor(std::move(decoded), predictor);
                return decoded;
            }
            default: return DecodeStep(*kind, input, maxDecodedSize);
        }
    };
    std::optional<Bytes> data = WalkFilterChain(raw, std::span<const TStep>(steps), decode);
    if (!data) return result;
    result.Data = std::move(*data);
    return result;
}

}  // namespace tolvane
