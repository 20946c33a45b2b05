// The /Filter chain: filter names and lists, one filter step, the whole chain.
#include "pdf/zpFilters.h"

#include <climits>

#include "pdf/zpFilters_internal.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjects.h"

namespace tolvane {

namespace filters_detail {

void ThrowDecodedSizeLimit(std::size_t cap) {
    const long long limit = cap > static_cast<std::size_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(cap);
    throw ELimitExceeded(LimitMessage("decoded stream size", limit));
}

}  // namespace filters_detail

namespace {

struct TzpFilterName {
    std::string_view Name;
    TzpDecodeFilter Kind;
};

constexpr TzpFilterName kFilterNames[] = {
    {"/ASCIIHexDecode", TzpDecodeFilter::ftASCIIHexDecode},
    {"/ASCII85Decode", TzpDecodeFilter::ftASCII85Decode},
    {"/A85", TzpDecodeFilter::ftASCII85Decode},
    {"/FlateDecode", TzpDecodeFilter::ftFlateDecode},
    {"/RunLengthDecode", TzpDecodeFilter::ftRunLengthDecode},
    {"/LZWDecode", TzpDecodeFilter::ftLZWDecode},
    {"/CCITTFaxDecode", TzpDecodeFilter::ftCCITTFaxDecode},
    {"/DCTDecode", TzpDecodeFilter::ftDCTDecode},
};

// The data less its trailing LF and CR bytes.
std::span<const std::uint8_t> WithoutTrailingLineEnds(const Bytes& data) {
    std::size_t size = data.size();
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --size;
    return {data.data(), size};
}

std::unique_ptr<TzpMemoryStream> ToStream(Bytes bytes) {
    return std::make_unique<TzpMemoryStream>(std::move(bytes));
}

}  // namespace

std::unique_ptr<TzpMemoryStream> TzpFilter::Decode(const TzpMemoryStream& data) {
    return ToStream(DecodeBytes(data.Data()));
}

std::string TzpFilter::DecodeString(std::string_view data) {
    const Bytes decoded = DecodeBytes({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    return {reinterpret_cast<const char*>(decoded.data()), decoded.size()};
}

TzpDecodeFilter FilterKindOf(std::string_view name) {
    for (const auto& entry : kFilterNames) {
        if (entry.Name == name) return entry.Kind;
    }
    throw EUnsupportedFilterError(FormatMessage("Unsupported filter (%s)", name));
}

TzpDecodeFilters FilterListOf(const TzpPDFObject* filterValue) {
    if (const auto* name = Cast<TzpPDFNameObject>(filterValue)) return {FilterKindOf(name->Value)};
    if (const auto* array = Cast<TzpPDFArrayObject>(filterValue)) {
        TzpDecodeFilters kinds;
        kinds.reserve(static_cast<std::size_t>(array->Count()));
        for (int i = 0; i < array->Count(); ++i) {
            const auto* element = As<TzpPDFNameObject>(array->Item(i));
            if (!element) throw EInvalidCast(std::string(msg::InvalidCast));
            kinds.push_back(FilterKindOf(element->Value));
        }
        return kinds;
    }
    if (!filterValue) return {};
    throw EUnexpectedFilterObject(
        FormatMessage("Unexpected filter object, found (%s)", filterValue->TypeName()));
}

std::unique_ptr<TzpMemoryStream> ApplyFilter(TzpDecodeFilter kind, const TzpMemoryStream& data,
                                             std::size_t maxDecodedSize) {
    const std::span<const std::uint8_t> input = WithoutTrailingLineEnds(data.Data());
    switch (kind) {
        case TzpDecodeFilter::ftASCIIHexDecode: {
            // A missing ">" is supplied: the digits end at the end of the data.
            const bool hasMarker = !input.empty() && input.back() == '>';
            return ToStream(filters_detail::DecodeHexDigits(
                hasMarker ? input.first(input.size() - 1) : input, maxDecodedSize));
        }
        case TzpDecodeFilter::ftASCII85Decode:
            return ToStream(TzpAscii85Filter(maxDecodedSize).DecodeBytes(input));
        case TzpDecodeFilter::ftFlateDecode:
            return ToStream(TzpFlateFilter(maxDecodedSize).DecodeBytes(input));
        case TzpDecodeFilter::ftRunLengthDecode:
            return ToStream(TzpRLEFilter(maxDecodedSize).DecodeBytes(input));
        case TzpDecodeFilter::ftLZWDecode:
            return ToStream(TzpLZWFilter(maxDecodedSize).DecodeBytes(input));
        case TzpDecodeFilter::ftCCITTFaxDecode:
        case TzpDecodeFilter::ftDCTDecode:
            break;
    }
    return std::make_unique<TzpMemoryStream>(input.data(), input.size());
}

std::unique_ptr<TzpMemoryStream> DecodeStreamData(const TzpMemoryStream& raw,
                                                  const TzpPDFObject* filterValue,
                                                  std::size_t maxDecodedSize) {
    if (!filterValue) return std::make_unique<TzpMemoryStream>(raw.Data());
    const TzpDecodeFilters kinds = FilterListOf(filterValue);
    // Each step reads the previous result; the raw data is only read, never copied.
    std::unique_ptr<TzpMemoryStream> current;
    for (const TzpDecodeFilter kind : kinds) {
        if (kind == TzpDecodeFilter::ftDCTDecode) continue;
        current = ApplyFilter(kind, current ? *current : raw, maxDecodedSize);
    }
    if (!current) return std::make_unique<TzpMemoryStream>(raw.Data());
    return current;
}

}  // namespace tolvane
