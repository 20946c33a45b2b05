// Rebuilding the cross-reference of a damaged file: when its tables or
// streams cannot be used (truncated, shifted offsets, a broken /Prev chain),
// the file is scanned for "N G obj" headers, object streams and trailers,
// as every mainstream reader does.
#include <algorithm>
#include <cstring>
#include <optional>

#include "pdf/zpCstPDFDoc.h"
#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

constexpr std::string_view kObjKeyword = "obj";
constexpr std::string_view kTrailerKeyword = "trailer";
constexpr std::string_view kEndstreamKeyword = "endstream";
// Object numbers and generations longer than this are no header.
constexpr std::size_t kMaxHeaderDigits = 10;

bool IsDigitByte(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetterByte(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where every occurrence of `word` starts.
std::vector<std::size_t> Occurrences(std::string_view data, std::string_view word) {
    std::vector<std::size_t> out;
    for (std::size_t at = data.find(word); at != std::string_view::npos; at = data.find(word, at + 1))
        out.push_back(at);
    return out;
}

// The start of the "N G" before the keyword "obj" at `at`, or npos when the
// bytes before it are no object header.
std::size_t HeaderStart(std::string_view data, std::size_t at) {
    if (at + kObjKeyword.size() < data.size() && IsLetterByte(static_cast<std::uint8_t>(data[at + 3])))
        return std::string_view::npos;  // "object", "objects"
    std::size_t p = at;
    auto skipBack = [&](auto predicate, std::size_t most) {
        std::size_t n = 0;
        while (p > 0 && n < most && predicate(static_cast<std::uint8_t>(data[p - 1]))) --p, ++n;
        return n;
    };
    auto white = [](std::uint8_t c) { return IsObjectWhiteSpace(c); };
    if (skipBack(white, 64) == 0 || skipBack(IsDigitByte, kMaxHeaderDigits) == 0) return std::string_view::npos;
    if (skipBack(white, 64) == 0 || skipBack(IsDigitByte, kMaxHeaderDigits) == 0) return std::string_view::npos;
    if (p > 0 && IsDigitByte(static_cast<std::uint8_t>(data[p - 1]))) return std::string_view::npos;
    return p;
}

// The object number and generation of a header's "N G " text.
std::pair<std::optional<std::int64_t>, std::optional<std::int32_t>> HeaderNumbers(std::string_view header) {
    const std::size_t gap = header.find_first_of(" \t\r\n\f");
    std::string_view rest = header.substr(gap);
    while (!rest.empty() && IsObjectWhiteSpace(static_cast<std::uint8_t>(rest.front()))) rest.remove_prefix(1);
    while (!rest.empty() && IsObjectWhiteSpace(static_cast<std::uint8_t>(rest.back()))) rest.remove_suffix(1);
    return {TryStrToInt64(header.substr(0, gap)), TryStrToInt(rest)};
}

// Dictionaries that can stand for the trailer, with their offsets.
using Trailers = std::vector<std::pair<std::size_t, std::unique_ptr<TzpPDFDictObject>>>;

// The dictionary after every "trailer" keyword that parses.
void CollectTrailers(TzpPDFStreamReader& reader, Trailers& trailers) {
    for (const std::size_t at : Occurrences(reader.Bytes(), kTrailerKeyword)) {
        reader.Seek(at + kTrailerKeyword.size());
        try {
            TzpPDFObjectPtr parsed = reader.ReadObject();
            if (parsed && parsed->IsDictionary())
                trailers.emplace_back(at, std::unique_ptr<TzpPDFDictObject>(
                                              static_cast<TzpPDFDictObject*>(parsed.release())));
        } catch (const std::exception&) {
        }
    }
}

bool HasName(const TzpPDFDictObject& dict, const char* key, std::string_view value) {
    const auto* name = Cast<TzpPDFNameObject>(dict.Lookup(key));
    return name && name->Value == value;
}

}  // namespace

bool TzpCustomPDFDocument::RebuildXRef(const std::string& reason) {
    if (FRebuilt || !FReader) return false;
    FRebuilt = true;
    // Object streams read before the rebuild are read again from its table.
    const bool streamsWereRead = FObjectStreamsRead;
    TzpPDFStreamReader& reader = *FReader;
    const std::size_t resume = reader.Position();
    const std::string_view data = reader.Bytes();

    FXRefTable.clear();
    FXRefStream.clear();
    FScannedObjectStreams.clear();
    FScannedCatalog = -1;
    // The dictionaries that can stand for the trailer, in file order.
    Trailers trailers;
    // Parsing every object once costs about the file's size; damage that
    // makes parses overrun (an unclosed string) is capped, after which
    // headers are only recorded.
    std::int64_t parseBudget = 4 * static_cast<std::int64_t>(data.size()) + (1 << 20);

    std::size_t skipUntil = 0;
    std::size_t found = 0;
    for (const std::size_t at : Occurrences(data, kObjKeyword)) {
        if (at < skipUntil) continue;
        const std::size_t start = HeaderStart(data, at);
        if (start == std::string_view::npos) continue;
        const std::size_t end = at + kObjKeyword.size();
        const auto [number, generation] = HeaderNumbers(data.substr(start, at - start));
        if (!number || !generation || *number > kMaxObjectNumber || *generation > 65535) continue;
        const auto slot = static_cast<std::size_t>(*number);
        if (slot >= FXRefTable.size()) FXRefTable.resize(slot + 1);
        FXRefTable[slot] = TzpXRefItem{static_cast<std::int64_t>(start), *generation, 'n',
                                       static_cast<std::int32_t>(*number)};
        ++found;
        if (parseBudget <= 0) continue;

        // What kind of object is it, and where does it end?
        reader.Seek(start);
        try {
            TzpPDFObjectPtr parsed = reader.ReadObject();
            parseBudget -= static_cast<std::int64_t>(reader.Position() - start);
            auto* object = Cast<TzpPDFIndirectObject>(parsed.get());
            auto* stream = object ? Cast<TzpPDFStreamObject>(object->Value.get()) : nullptr;
            auto* dict = stream ? stream->Dict.get() : object ? Cast<TzpPDFDictObject>(object->Value.get()) : nullptr;
            if (dict && HasName(*dict, "/Type", "/Catalog")) FScannedCatalog = static_cast<std::int32_t>(*number);
            if (stream && HasName(*dict, "/Type", "/ObjStm"))
                FScannedObjectStreams.push_back(static_cast<std::int32_t>(*number));
            if (dict && (HasName(*dict, "/Type", "/XRef") || (stream && dict->Lookup("/Root"))))
                trailers.emplace_back(start, std::unique_ptr<TzpPDFDictObject>(
                                                 static_cast<TzpPDFDictObject*>(dict->Clone().release())));
            // Stream data may hold anything that looks like a header.
            if (stream) {
                // Up to its endstream, or its endobj when that comes first
                // (a stream that lost its keyword).
                const std::size_t close =
                    std::min(data.find(kEndstreamKeyword, reader.Position()), data.find("endobj", reader.Position()));
                if (close != std::string_view::npos) skipUntil = close;
            } else {
                skipUntil = std::max(reader.Position(), end);
            }
        } catch (const std::exception&) {
            parseBudget -= static_cast<std::int64_t>(std::max(reader.Position(), start) - start);
        }
    }

    CollectTrailers(reader, trailers);
    std::stable_sort(trailers.begin(), trailers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The last trailer that names a catalog wins; the others fill what it lacks.
    std::stable_partition(trailers.begin(), trailers.end(), [](const auto& t) {
        return Cast<TzpPDFIndirectReference>(t.second->Lookup("/Root")) != nullptr;
    });
    for (const auto& [offset, trailer] : trailers) TakeTrailerValues(*trailer);
    // Without a trailer the catalog is found by its /Type, in an object
    // stream too (when the file is not encrypted, its streams can be read now).
    if (Trailer.RootObjectNumber < 0 && FScannedCatalog < 0 && !FEncryptKnown && !FObjectStreamsRead &&
        !FScannedObjectStreams.empty())
        ReadObjectStreams();
    if (Trailer.RootObjectNumber < 0) Trailer.RootObjectNumber = FScannedCatalog;

    reader.Seek(resume);
    Warning("Cross-reference rebuilt (" + reason + "): " + std::to_string(found) + " objects found");
    if (streamsWereRead) ReadObjectStreams();
    return Trailer.RootObjectNumber >= 0;
}

std::unique_ptr<TzpPDFIndirectObject> TzpCustomPDFDocument::ReadObjectByNumber(std::int32_t number) {
    try {
        return ReadListedObject(number);
    } catch (const ENestingTooDeep& e) {
        // The parser stopped inside the object: it reads as null, as a
        // missing object does, and the rest of the file is still read.
        Warning("Object " + std::to_string(number) + " skipped: " + e.what());
        return nullptr;
    }
}

std::unique_ptr<TzpPDFIndirectObject> TzpCustomPDFDocument::ReadListedObject(std::int32_t number) {
    const std::int64_t offset = LookupOffset(number);
    if (FRebuilt || !FReader) return ReadObjectAtOffset(offset);
    std::string fault;
    try {
        std::unique_ptr<TzpPDFIndirectObject> read = ReadObjectAtOffset(offset);
        if (offset == 0 || (read && read->ObjectNumber == number)) return read;
        fault = read ? "object " + std::to_string(read->ObjectNumber) + " found where object " +
                           std::to_string(number) + " should be"
                     : "object " + std::to_string(number) + " lies past the end";
    } catch (const ELimitExceeded&) {
        throw;
    } catch (const std::exception& e) {
        fault = "object " + std::to_string(number) + ": " + e.what();
    }
    RebuildXRef(fault);
    return ReadObjectAtOffset(LookupOffset(number));
}

}  // namespace tolvane
