// The lexer and object parser over a seekable byte source: PDF files and
// decoded object streams. It also checks the header, finds the last
// "startxref" offset and locates trailers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpMemoryStream.h"
#include "pdf/zpPDFObjects.h"
#include "base/zpPDFTypes.h"

namespace tolvane {

class TzpPDFDecrypt;
enum class TzpCryptMethod : std::uint8_t;

// Wraps a source it does not own; reads and seeks go to the source.
class TzpReadOnlyFilter {
public:
    // Raises EInvalidStream for a missing source.
    explicit TzpReadOnlyFilter(const TzpMemoryStream* source);
    // Over bytes that outlive the filter (a mapped file).
    TzpReadOnlyFilter(const std::uint8_t* data, std::size_t size);
    virtual ~TzpReadOnlyFilter() = default;

    std::size_t Size() const { return FSize; }
    std::size_t Position() const { return FPosition; }
    void Seek(std::size_t position) { FPosition = position < FSize ? position : FSize; }

    // The next byte, or -1 at the end of the data.
    int ReadByte() { return FPosition < FSize ? FData[FPosition++] : -1; }
    // Up to count bytes from the position, consumed.
    std::string_view ReadBytes(std::size_t count);
    void Skip(std::size_t count) { Seek(FPosition + (count < FSize ? count : FSize)); }
    void StepBack() {
        if (FPosition > 0) --FPosition;
    }
    bool Eof() const { return FPosition >= FSize; }
    // All bytes of the source.
    std::string_view Bytes() const { return {reinterpret_cast<const char*>(FData), FSize}; }
protected:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPosition = 0;
};

class TzpRandomAccessFilter : public TzpReadOnlyFilter {
public:
    using TzpReadOnlyFilter::TzpReadOnlyFilter;
    // The next byte without consuming it (-1 at the end); sets AtEnd.
    int PeekByte();
    // Up to count bytes from the position, not consumed.
    std::string_view PeekBytes(std::size_t count) const;
    bool AtEnd = false;
};

class TzpPDFStreamReader : public TzpRandomAccessFilter {
public:
    TzpPDFStreamReader(const TzpMemoryStream* source, std::int32_t documentId)
        : TzpRandomAccessFilter(source), DocumentId(documentId) {}
    TzpPDFStreamReader(const std::uint8_t* data, std::size_t size, std::int32_t documentId)
        : TzpRandomAccessFilter(data, size), DocumentId(documentId) {}

    void SkipWhitespace();
    std::string_view ReadToken();
    std::string_view PeekToken();
    // One object, or none at a closing bracket.
    TzpPDFObjectPtr ReadObject();
    std::unique_ptr<TzpPDFStringObject> ReadString();
    std::unique_ptr<TzpPDFArrayObject> ReadArray();
    std::unique_ptr<TzpPDFNameObject> ReadName();
    // The name's bytes with the slash (ReadName without the object).
    std::string ReadNameText();
    std::unique_ptr<TzpPDFDictObject> ReadDictionary();
    // The data of a stream whose dictionary has just been parsed, decrypted
    // by the decryptor (if any) with `crypt`, its stream method when none.
    std::unique_ptr<TzpMemoryStream> ReadStreamData(std::int64_t length, std::int32_t objectNumber,
                                                    std::int32_t generation,
                                                    std::optional<TzpCryptMethod> crypt = std::nullopt);
    TzpPDFVersion ReadHeader();
    std::int64_t FindStartXRef();
    std::unique_ptr<TzpPDFDictObject> ReadTrailer();

    std::int32_t DocumentId;
    TzpPDFDecrypt* Decryptor = nullptr;  // borrowed from the document
    std::int32_t CurrentObjectNumber = -1;
    std::int32_t CurrentGeneration = -1;

private:
    TzpPDFObjectPtr ReadNumberOrKeyword();
    std::string_view ScanToken();
    // Positions of every "endstream" in the source, found on first need.
    const std::vector<std::size_t>& EndstreamPositions();
    bool MatchesAt(std::size_t position, std::string_view word) const;

    int FDepth = 0;
    bool FEndstreamsIndexed = false;
    std::vector<std::size_t> FEndstreams;
};

// Resolves the escapes of a literal string's collected bytes.
std::string UnescapeLiteral(std::string_view bytes);

}  // namespace tolvane
