// The /Filter chain: filter names and lists, one filter step, the whole chain.
#include "pdf/zpFilters.h"

#include <climits>

#include "pdf/zpFilters_internal.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjects.h"

namespace tolvane {

namespace filters_detail {

void ThrowDecodedSizeLimit(std::size_t cap) {
    // The cap is clamped to LLONG_MAX so that a cap of SIZE_MAX cannot wrap to a negative limit in
    // the message.
    const long long limit = cap > static_cast<std::size_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(cap);
    throw ELimitExceeded(LimitMessage("decoded stream size", limit));
}

}  // namespace filters_detail

namespace {

// One row of the name table; JBIG2 and JPX have no abbreviation, so their short name repeats the
// long one.
struct TzpFilterName {
    std::string_view Name;
    std::string_view Short;  // as inline images write it
    TzpDecodeFilter Kind;
};

constexpr TzpFilterName kFilterNames[] = {
    {"/ASCIIHexDecode", "/AHx", TzpDecodeFilter::ftASCIIHexDecode},
    {"/ASCII85Decode", "/A85", TzpDecodeFilter::ftASCII85Decode},
    {"/FlateDecode", "/Fl", TzpDecodeFilter::ftFlateDecode},
    {"/RunLengthDecode", "/RL", TzpDecodeFilter::ftRunLengthDecode},
    {"/LZWDecode", "/LZW", TzpDecodeFilter::ftLZWDecode},
    {"/CCITTFaxDecode", "/CCF", TzpDecodeFilter::ftCCITTFaxDecode},
    {"/DCTDecode", "/DCT", TzpDecodeFilter::ftDCTDecode},
    {"/JBIG2Decode", "/JBIG2Decode", TzpDecodeFilter::ftJBIG2Decode},
    {"/JPXDecode", "/JPXDecode", TzpDecodeFilter::ftJPXDecode},
};

// The one short name the reader takes in a stream's /Filter, as it always
// has; files that name another short filter there are refused as before.
constexpr std::string_view kStreamShortName = "/A85";

std::unique_ptr<TzpMemoryStream> ToStream(Bytes bytes) {
    return std::make_unique<TzpMemoryStream>(std::move(bytes));
}

}  // namespace

// Decodes the whole buffer, whatever the stream's position, and returns the new bytes in a fresh
// stream owned by the caller.
std::unique_ptr<TzpMemoryStream> TzpFilter::Decode(const TzpMemoryStream& data) {
    return ToStream(DecodeBytes(data.Data()));
}

std::string TzpFilter::DecodeString(std::string_view data) {
    // The chars are only reinterpreted as bytes and back, with no text conversion, so every byte
    // value round-trips.
    const Bytes decoded = DecodeBytes({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    return {reinterpret_cast<const char*>(decoded.data()), decoded.size()};
}

TzpDecodeFilter FilterKindOf(std::string_view name) {
    for (const auto& entry : kFilterNames) {
        // A short name matches only when it is "/A85": "/ASCII85Decode" and "/A85" both give
        // ftASCII85Decode, while "/Fl" falls through to the throw.
        if (entry.Name == name || (entry.Short == name && name == kStreamShortName)) return entry.Kind;
    }
    throw EUnsupportedFilterError(FormatMessage("Unsupported filter (%s)", name));
}

std::optional<TzpDecodeFilter> AnyFilterKindOf(std::string_view name) {
    for (const auto& entry : kFilterNames) {
        // Unlike FilterKindOf, every short name is accepted, and a name that matches nothing gives
        // nullopt instead of throwing.
        if (entry.Name == name || entry.Short == name) return entry.Kind;
    }
    return std::nullopt;
}

std::string_view LongFilterName(std::string_view name) {
    for (const auto& entry : kFilterNames) {
        // Only short names are mapped, so "/Fl" gives "/FlateDecode" and "/Foo" gives "/Foo". An
        // unmatched result is a view of the caller's own string.
        if (entry.Short == name) return entry.Name;
    }
    return name;
}

TzpDecodeFilters FilterListOf(const TzpPDFObject* filterValue) {
    if (const auto* name = Cast<TzpPDFNameObject>(filterValue)) {
        // A lone /Crypt gives an empty list, so the data is passed on undecoded.
        if (name->Value == kCryptFilterName) return {};
        return {FilterKindOf(name->Value)};
    }
    if (const auto* array = Cast<TzpPDFArrayObject>(filterValue)) {
        TzpDecodeFilters kinds;
        kinds.reserve(static_cast<std::size_t>(array->Count()));
        for (int i = 0; i < array->Count(); ++i) {
            const auto* element = As<TzpPDFNameObject>(array->Item(i));
            // A non-name element is an error, while a missing /Filter, checked below, just means
            // no filters.
            if (!element) throw EInvalidCast(std::string(msg::InvalidCast));
            // The reader decrypted the data already (or left it as its crypt
            // filter says): nothing is left to decode for /Crypt.
            if (element->Value == kCryptFilterName) continue;
            kinds.push_back(FilterKindOf(element->Value));
        }
        return kinds;
    }
    // Reached only when filterValue is neither a name nor an array; a null value gives an empty
    // list, not an error.
    if (!filterValue) return {};
    throw EUnexpectedFilterObject(
        FormatMessage("Unexpected filter object, found (%s)", filterValue->TypeName()));
}

std::optional<std::string> StreamCryptFilterName(const TzpPDFDictObject& streamDict) {
    const TzpPDFObject* filter = streamDict.Lookup("/Filter");
    const TzpPDFObject* parms = streamDict.Lookup("/DecodeParms");
    // With an array /Filter, only the first element is tested for /Crypt, and its parameters come
    // from the first /DecodeParms element.
    if (const auto* array = Cast<TzpPDFArrayObject>(filter); array && array->Count() > 0) {
        filter = array->Item(0);
        const auto* parmsArray = Cast<TzpPDFArrayObject>(parms);
        // A /DecodeParms that is not an array, or is an empty one, is kept as it is.
        parms = parmsArray && parmsArray->Count() > 0 ? parmsArray->Item(0) : parms;
    }
    const auto* name = Cast<TzpPDFNameObject>(filter);
    if (!name || name->Value != kCryptFilterName) return std::nullopt;
    const auto* parmsDict = Cast<TzpPDFDictObject>(parms);
    const auto* cryptName = parmsDict ? Cast<TzpPDFNameObject>(parmsDict->Lookup("/Name")) : nullptr;
    // A /Crypt with no /Name in a dictionary parameter means the identity crypt filter.
    return cryptName ? cryptName->Value : std::string("/Identity");
}

Bytes ApplyFilter(TzpDecodeFilter kind, std::span<const std::uint8_t> data, std::size_t maxDecodedSize) {
    // Binary codestreams: a last byte 10 or 13 is data.
    if (kind == TzpDecodeFilter::ftJBIG2Decode || kind == TzpDecodeFilter::ftJPXDecode)
        return Bytes(data.begin(), data.end());
    std::size_t size = data.size();
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --size;
    const std::span<const std::uint8_t> input = data.first(size);
    switch (kind) {
        case TzpDecodeFilter::ftASCIIHexDecode: {
            // A missing ">" is supplied: the digits end at the end of the data.
            const bool hasMarker = !input.empty() && input.back() == '>';
            // This path accepts a missing ">", while TzpAsciiHexFilter::DecodeBytes throws without
            // one. An odd last digit still gives a byte padded with zero, so "4" gives 0x40.
            return filters_detail::DecodeHexDigits(hasMarker ? input.first(input.size() - 1) : input, maxDecodedSize);
        }
        // ASCII85 still needs its "~>" ending; only the line ends after it are dropped.
        case TzpDecodeFilter::ftASCII85Decode: return TzpAscii85Filter(maxDecodedSize).DecodeBytes(input);
        case TzpDecodeFilter::ftFlateDecode: return TzpFlateFilter(maxDecodedSize).DecodeBytes(input);
        case TzpDecodeFilter::ftRunLengthDecode: return TzpRLEFilter(maxDecodedSize).DecodeBytes(input);
        case TzpDecodeFilter::ftLZWDecode: return TzpLZWFilter(maxDecodedSize).DecodeBytes(input);
        case TzpDecodeFilter::ftCCITTFaxDecode:
        case TzpDecodeFilter::ftDCTDecode:
        case TzpDecodeFilter::ftJBIG2Decode:
        // CCITT and DCT come back as the trimmed input, while JBIG2 and JPX were returned
        // untrimmed above.
        case TzpDecodeFilter::ftJPXDecode: break;
    }
    return Bytes(input.begin(), input.end());
}

std::unique_ptr<TzpMemoryStream> ApplyFilter(TzpDecodeFilter kind, const TzpMemoryStream& data,
                                             std::size_t maxDecodedSize) {
    return ToStream(ApplyFilter(kind, std::span<const std::uint8_t>(data.Data()), maxDecodedSize));
}

std::unique_ptr<TzpMemoryStream> DecodeStreamData(const TzpMemoryStream& raw,
                                                  const TzpPDFObject* filterValue,
                                                  std::size_t maxDecodedSize) {
    // With no /Filter, the raw bytes are copied into a new stream; the input is never changed.
    if (!filterValue) return std::make_unique<TzpMemoryStream>(raw.Data());
    // FilterListOf throws before any decoding starts, so one unsupported name fails the whole
    // call.
    const TzpDecodeFilters kinds = FilterListOf(filterValue);
    // DCT, JBIG2 and JPEG 2000 data are left for the image decoder: those
    // steps pass their input on.
    auto decode = [maxDecodedSize](TzpDecodeFilter kind, std::span<const std::uint8_t> input) {
        // DCT data returned here keeps its trailing line ends, which ApplyFilter would drop. CCITT
        // data still goes through ApplyFilter and loses them.
        if (kind == TzpDecodeFilter::ftDCTDecode || kind == TzpDecodeFilter::ftJBIG2Decode ||
            kind == TzpDecodeFilter::ftJPXDecode)
            return std::optional<Bytes>(Bytes(input.begin(), input.end()));
        // Each step returns a value, so the walk never ends with nullopt and the dereference below
        // always holds.
        return std::optional<Bytes>(ApplyFilter(kind, input, maxDecodedSize));
    };
    // An empty list, such as [/Crypt] alone, makes WalkFilterChain return a copy of the raw bytes.
    return ToStream(*WalkFilterChain(std::span<const std::uint8_t>(raw.Data()),
                                     std::span<const TzpDecodeFilter>(kinds), decode));
}

}  // namespace tolvane
