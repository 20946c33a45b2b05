// libFuzzer target for the lexer and object parser: the input is parsed as a
// sequence of objects, then the header, startxref, trailer and stream-data
// entry points run over the same bytes. Raised errors are expected; crashes,
// sanitizer reports, hangs and huge allocations are the findings.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "pdf/zpMemoryStream.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpStreamReader.h"

namespace {

using tolvane::TzpMemoryStream;
using tolvane::TzpPDFStreamReader;

constexpr std::int32_t kDocumentId = 1;

// Runs one step; our errors (and the standard ones) end the step quietly.
template <typename Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (const tolvane::Exception&) {
    } catch (const std::exception&) {
    }
}

void ParseAllObjects(const TzpMemoryStream& source) {
    TzpPDFStreamReader reader(&source, kDocumentId);
    Guarded([&] {
        while (!reader.Eof()) {
            const std::size_t before = reader.Position();
            const tolvane::TzpPDFObjectPtr object = reader.ReadObject();
            // A closing bracket gives no object and is not consumed.
            if (!object || reader.Position() == before) reader.Skip(1);
            if (object && object->IsStream() && reader.PeekToken() == "stream") {
                const std::size_t dataAt = reader.Position();
                // Once with a small length, once with a length past the end.
                reader.ReadStreamData(4, reader.CurrentObjectNumber, reader.CurrentGeneration);
                reader.Seek(dataAt);
                reader.ReadStreamData(std::int64_t{1} << 40, reader.CurrentObjectNumber, reader.CurrentGeneration);
            }
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TzpMemoryStream source(data, size);

    ParseAllObjects(source);

    TzpPDFStreamReader reader(&source, kDocumentId);
    Guarded([&] { reader.ReadHeader(); });
    std::int64_t startXRef = -1;
    Guarded([&] { startXRef = reader.FindStartXRef(); });
    if (startXRef >= 0) {
        Guarded([&] {
            reader.Seek(static_cast<std::size_t>(startXRef));
            reader.ReadTrailer();
        });
    }
    Guarded([&] {
        reader.Seek(0);
        reader.ReadTrailer();
    });
    // Stream data read from the first "stream" keyword with lengths that are
    // right, short, negative, zero and absurd.
    const std::string_view text = source.View();
    const std::size_t streamAt = text.find("stream");
    if (streamAt != std::string_view::npos) {
        for (const std::int64_t length : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1}, std::int64_t{16},
                                          static_cast<std::int64_t>(size), std::int64_t{1} << 40,
                                          INT64_MAX, INT64_MIN}) {
            Guarded([&] {
                reader.Seek(streamAt);
                reader.ReadStreamData(length, 1, 0);
            });
        }
    }
    return 0;
}
