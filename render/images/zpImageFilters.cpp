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
#include "render/images/zpFaxDecode.h"

namespace tolvane {

namespace {

// Widest predictor row, in bytes.
constexpr std::int64_t kMaxPredictorRowBytes = std::int64_t{1} << 24;

enum class TStep : std::uint8_t { AsciiHex, Ascii85, Flate, RunLength, LZW, Fax, Dct };

struct TStepName {
    std::string_view Name;
    TStep Step;
};

// Long names and the short ones of inline images.
constexpr TStepName kStepNames[] = {
    {"/ASCIIHexDecode", TStep::AsciiHex}, {"/AHx", TStep::AsciiHex},    {"/ASCII85Decode", TStep::Ascii85},
    {"/A85", TStep::Ascii85},             {"/FlateDecode", TStep::Flate}, {"/Fl", TStep::Flate},
    {"/RunLengthDecode", TStep::RunLength}, {"/RL", TStep::RunLength},  {"/LZWDecode", TStep::LZW},
    {"/LZW", TStep::LZW},                 {"/CCITTFaxDecode", TStep::Fax}, {"/CCF", TStep::Fax},
    {"/DCTDecode", TStep::Dct},           {"/DCT", TStep::Dct},
};

std::optional<TStep> StepOf(std::string_view name) {
    for (const auto& entry : kStepNames)
        if (entry.Name == name) return entry.Step;
    return std::nullopt;
}

TzpPDFObject* Resolve(TzpPDFObject* object, const TzpPDFObjectStore* store) {
    if (object && store && (object->IsReference() || object->IsIndirectObject())) return store->ResolveFull(object);
    return object && object->IsReference() ? nullptr : object;
}

std::optional<std::int64_t> IntOf(TzpPDFObject* object, const TzpPDFObjectStore* store) {
    object = Resolve(object, store);
    if (const auto* i = Cast<TzpPDFIntegerObject>(object)) return i->Value;
    if (const auto* i = Cast<TzpPDFInt64Object>(object)) return i->Value;
    if (const auto* r = Cast<TzpPDFRealObject>(object)) {
        if (r->Value > -1e15 && r->Value < 1e15) return static_cast<std::int64_t>(r->Value);
    }
    return std::nullopt;
}

bool BoolOf(TzpPDFObject* object, const TzpPDFObjectStore* store, bool fallback) {
    const auto* b = Cast<TzpPDFBooleanObject>(Resolve(object, store));
    return b ? b->Value : fallback;
}

int ClampedInt(TzpPDFDictObject* dict, std::string_view key, const TzpPDFObjectStore* store, int fallback,
               int lo, int hi) {
    if (!dict) return fallback;
    const auto value = IntOf(dict->Lookup(key), store);
    return value ? static_cast<int>(std::clamp<std::int64_t>(*value, lo, hi)) : fallback;
}

TzpPredictorParams PredictorOf(TzpPDFDictObject* parms, const TzpPDFObjectStore* store) {
    TzpPredictorParams p;
    p.Predictor = ClampedInt(parms, "/Predictor", store, 1, 0, 1000);
    p.Colors = ClampedInt(parms, "/Colors", store, 1, 1, 32);
    p.BitsPerComponent = ClampedInt(parms, "/BitsPerComponent", store, 8, 1, 16);
    p.Columns = ClampedInt(parms, "/Columns", store, 1, 1, 1 << 30);
    return p;
}

std::uint8_t Paeth(int left, int up, int upperLeft) {
    const int p = left + up - upperLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
    if (pb <= pc) return static_cast<std::uint8_t>(up);
    return static_cast<std::uint8_t>(upperLeft);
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

Bytes DecodeStep(TStep step, std::span<const std::uint8_t> input, std::size_t maxSize) {
    // The text filters end at their end-of-data marker: white space after it
    // (inline image data runs up to the space before EI) is not data.
    if (step == TStep::AsciiHex || step == TStep::Ascii85) {
        auto white = [](std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; };
        while (!input.empty() && white(input.back())) input = input.first(input.size() - 1);
    }
    static constexpr TzpDecodeFilter kKinds[] = {TzpDecodeFilter::ftASCIIHexDecode, TzpDecodeFilter::ftASCII85Decode,
                                                 TzpDecodeFilter::ftFlateDecode, TzpDecodeFilter::ftRunLengthDecode,
                                                 TzpDecodeFilter::ftLZWDecode};
    const TzpMemoryStream data(input.data(), input.size());
    return std::move(ApplyFilter(kKinds[static_cast<int>(step)], data, maxSize)->Data());
}

Bytes DecodeFax(std::span<const std::uint8_t> input, TzpPDFDictObject* parms, const TzpPDFObjectStore* store,
                int width, int height) {
    TzpFaxParams fax;
    fax.K = ClampedInt(parms, "/K", store, 0, -1000, 1000);
    fax.Columns = ClampedInt(parms, "/Columns", store, width, 1, 1 << 30);
    fax.Rows = height;
    if (parms) {
        fax.EncodedByteAlign = BoolOf(parms->Lookup("/EncodedByteAlign"), store, false);
        fax.EndOfLine = BoolOf(parms->Lookup("/EndOfLine"), store, false);
        fax.EndOfBlock = BoolOf(parms->Lookup("/EndOfBlock"), store, true);
        fax.BlackIs1 = BoolOf(parms->Lookup("/BlackIs1"), store, false);
    }
    // Packed bits whatever the coding: the samples of a 1-bit image, rows
    // starting on a byte, 0 black as the filter gives them.
    return DecodeFaxG4(input, fax).Pixels;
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

    // PNG: a tag byte before each row.
    const std::size_t stride = n + 1;
    const std::size_t rows = data.size() / stride + (data.size() % stride != 0 ? 1 : 0);
    Bytes out(rows * n, 0);
    std::vector<std::uint8_t> up(n, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t at = r * stride;
        const std::size_t present = std::min(stride, data.size() - at) - 1;  // bytes after the tag
        const std::uint8_t tag = data[at];
        const std::uint8_t* raw = data.data() + at + 1;
        std::uint8_t* row = out.data() + r * n;
        for (std::size_t i = 0; i < n; ++i) {
            const int x = i < present ? raw[i] : 0;
            const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
            const int above = up[i];
            const int upperLeft = i >= bytesPerPixel ? up[i - bytesPerPixel] : 0;
            int v = x;
            switch (tag) {
                case 1: v = x + left; break;
                case 2: v = x + above; break;
                case 3: v = x + (left + above) / 2; break;
                case 4: v = x + Paeth(left, above, upperLeft); break;
                default: break;  // 0, and unknown tags taken as none
            }
            row[i] = static_cast<std::uint8_t>(v);
        }
        std::copy(row, row + n, up.begin());
    }
    return out;
}

TzpImageData DecodeImageFilters(std::span<const std::uint8_t> raw, TzpPDFObject* filter, TzpPDFObject* parms,
                                const TzpPDFObjectStore* store, int width, int height, std::size_t maxDecodedSize) {
    // The filter names and their parameters, by position.
    std::vector<std::string> names;
    std::vector<TzpPDFDictObject*> stepParms;
    filter = Resolve(filter, store);
    parms = Resolve(parms, store);
    if (const auto* name = Cast<TzpPDFNameObject>(filter)) {
        // One filter: its parameters directly, or as the first of a list.
        auto* single = Cast<TzpPDFDictObject>(parms);
        if (const auto* list = Cast<TzpPDFArrayObject>(parms)) single = Cast<TzpPDFDictObject>(Resolve(list->Item(0), store));
        names.push_back(name->Value);
        stepParms.push_back(single);
    } else if (const auto* array = Cast<TzpPDFArrayObject>(filter)) {
        const auto* parmList = Cast<TzpPDFArrayObject>(parms);
        for (int i = 0; i < array->Count(); ++i) {
            const auto* element = Cast<TzpPDFNameObject>(Resolve(array->Item(i), store));
            names.push_back(element ? element->Value : std::string("(not a name)"));
            // A lone dictionary (files write one for a list of filters too)
            // serves every step; each reads only the entries it knows.
            TzpPDFDictObject* p = parmList ? Cast<TzpPDFDictObject>(Resolve(parmList->Item(i), store))
                                           : Cast<TzpPDFDictObject>(parms);
            stepParms.push_back(p);
        }
    } else if (filter && !filter->IsNull()) {
        return {TzpImageEncoding::Unsupported, {}, "unexpected /Filter value"};
    }

    TzpImageData result;
    Bytes current;
    bool haveCurrent = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto step = StepOf(names[i]);
        if (!step) return {TzpImageEncoding::Unsupported, {}, "unsupported filter " + names[i]};
        const bool last = i + 1 == names.size();
        const std::span<const std::uint8_t> input = haveCurrent ? std::span<const std::uint8_t>(current) : raw;
        if (*step == TStep::Dct) {
            if (!last) return {TzpImageEncoding::Unsupported, {}, "/DCTDecode followed by another filter"};
            result.Encoding = TzpImageEncoding::Jpeg;
            current.assign(input.begin(), input.end());
        } else if (*step == TStep::Fax) {
            if (!last) return {TzpImageEncoding::Unsupported, {}, "/CCITTFaxDecode followed by another filter"};
            current = DecodeFax(input, stepParms[i], store, width, height);
        } else {
            current = DecodeStep(*step, input, maxDecodedSize);
            if (*step == TStep::Flate || *step == TStep::LZW) {
                const TzpPredictorParams predictor = PredictorOf(stepParms[i], store);
                if (predictor.Predictor > 1) current = UndoImagePredictor(std::move(current), predictor);
            }
        }
        haveCurrent = true;
    }
    result.Data = haveCurrent ? std::move(current) : Bytes(raw.begin(), raw.end());
    return result;
}

}  // namespace tolvane
