/*
 * Checks an enhanced metafile's header and record chain, then hands its records out one by one.
 * ReadEmfHeader parses and validates the header record. CheckEnhMetafile walks the whole chain
 * once with a visitor that accepts every record, so a malformed file throws before any record
 * reaches a caller. EnumEnhMetafile then repeats the walk with the caller's callback. Errors are
 * raised as EzpMetafileError through Refuse; a false return only means the callback stopped.
 */
#include "platform/gdi/zpEmfReader.h"

#include <string>

#include "platform/gdi/zpEmfRecords.h"

namespace tolvane {

namespace {

[[noreturn]] void Refuse(const std::string& why) { throw EzpMetafileError("Invalid enhanced metafile: " + why); }

// Walks the records from the header to the end-of-file record, calling visit
// for each; refuses a chain that leaves the file or never ends.
template <typename Visit>
bool Walk(std::span<const std::uint8_t> bytes, std::size_t total, Visit&& visit) {
    std::size_t offset = 0;
    for (std::size_t index = 0;; ++index) {
        // Each record is checked to fit before offset grows, so offset never passes total and this
        // subtraction cannot wrap. Running out of room before EMR_EOF means a truncated file.
        if (total - offset < kEmfRecordHeaderSize) {
            Refuse("no end-of-file record (truncated after record " + std::to_string(index) + ")");
        }
        // The reader is bounded by total, so bytes past the declared size are never read.
        TzpLEReader r(bytes.first(total), offset);
        const std::uint32_t type = r.U32();
        const std::uint32_t size = r.U32();
        // A size must be whole 32-bit words and cover at least a record header, so every step
        // advances offset and the loop reaches EMR_EOF or refuses.
        if (size < kEmfRecordHeaderSize || size % 4 != 0) {
            Refuse("record " + std::to_string(index) + " has the size " + std::to_string(size));
        }
        if (size > total - offset) Refuse("record " + std::to_string(index) + " runs past the end of the file");
        if (index > 0 && type == EMR_HEADER) Refuse("a second header record");
        // When visit returns false the walk stops with false before reaching EMR_EOF.
        if (!visit(TzpEmfRecord{type, bytes.subspan(offset, size), index})) return false;
        offset += size;
        if (type == EMR_EOF) return true;
    }
}

}  // namespace

double TzpEmfHeader::DpiX() const {
    // Pixels per inch from device pixels over physical size: 1920 pixels across 508000 micrometres
    // gives 1920 * 25400 / 508000 = 96. Micrometres are tried first, then millimetres, then 96.
    if (Device.cx > 0 && Micrometers.cx > 0) return Device.cx * 25400.0 / Micrometers.cx;
    if (Device.cx > 0 && Millimeters.cx > 0) return Device.cx * 25.4 / Millimeters.cx;
    return 96;
}

double TzpEmfHeader::DpiY() const {
    if (Device.cy > 0 && Micrometers.cy > 0) return Device.cy * 25400.0 / Micrometers.cy;
    if (Device.cy > 0 && Millimeters.cy > 0) return Device.cy * 25.4 / Millimeters.cy;
    return 96;
}

TzpEmfHeader ReadEmfHeader(std::span<const std::uint8_t> bytes) {
    TzpLEReader r(bytes);
    const std::uint32_t type = r.U32();
    const std::uint32_t size = r.U32();
    TzpEmfHeader h;
    h.Bounds = ReadRectL(r);
    h.Frame = ReadRectL(r);
    const std::uint32_t signature = r.U32();
    h.Version = r.U32();
    h.Bytes = r.U32();
    h.Records = r.U32();
    h.Handles = r.U16();
    r.U16();  // reserved
    const std::uint32_t descriptionLength = r.U32();
    const std::uint32_t descriptionOffset = r.U32();
    h.PalEntries = r.U32();
    h.Device = ReadSizeL(r);
    h.Millimeters = ReadSizeL(r);
    // Every field is read first and the reader's state is checked once, so any short read fails
    // here.
    if (!r.Ok()) Refuse("too short for a header");
    if (type != EMR_HEADER) Refuse("the first record is not a header");
    if (signature != kEmfSignature) Refuse("wrong signature");
    if (size < kEmfHeaderBaseSize || size % 4 != 0 || size > bytes.size()) Refuse("header record size " + std::to_string(size));
    // The micrometre size exists only in headers long enough for the second extension. A
    // non-positive value is zeroed so DpiX and DpiY fall back to millimetres.
    if (size >= kEmfHeaderExt2Size) {
        TzpLEReader ext(bytes.first(size), kEmfHeaderExt1Size);
        h.Micrometers = ReadSizeL(ext);
        if (h.Micrometers.cx <= 0 || h.Micrometers.cy <= 0) h.Micrometers = {};
    }
    // The description is optional: one that does not fit the header record is left out.
    TzpLEReader d(bytes.first(size));
    // The length counts UTF-16 units and must fit inside the header record at its offset;
    // otherwise the description stays empty.
    if (descriptionLength > 0 && descriptionLength <= size / 2 && d.HasAt(descriptionOffset, 2 * std::size_t{descriptionLength})) {
        d.Seek(descriptionOffset);
        for (std::uint32_t i = 0; i < descriptionLength; ++i) h.Description.push_back(d.U16());
        while (!h.Description.empty() && h.Description.back() == 0) h.Description.pop_back();
    }
    return h;
}

std::size_t CheckEnhMetafile(std::span<const std::uint8_t> bytes) {
    const TzpEmfHeader header = ReadEmfHeader(bytes);
    if (header.Bytes > bytes.size()) {
        Refuse("truncated: the header gives " + std::to_string(header.Bytes) + " bytes, " +
               std::to_string(bytes.size()) + " are present");
    }
    // Some writers leave the size at 0; the record chain then decides.
    const std::size_t total = header.Bytes != 0 ? header.Bytes : bytes.size();
    // The visitor accepts every record, so this walk only checks the chain and throws on a bad
    // one.
    Walk(bytes, total, [](const TzpEmfRecord&) { return true; });
    return total;
}

bool EnumEnhMetafile(std::span<const std::uint8_t> bytes, const TzpEmfRecordCallback& callback) {
    const std::size_t total = CheckEnhMetafile(bytes);
    return Walk(bytes, total, [&callback](const TzpEmfRecord& record) { return callback(record); });
}

bool EnumEnhMetafile(const TzpEnhMetafile& metafile, const TzpEmfRecordCallback& callback) {
    // An empty metafile hands out nothing and counts as fully enumerated.
    if (metafile.IsEmpty()) return true;
    return EnumEnhMetafile(metafile.Bytes(), callback);
}

}  // namespace tolvane
