// Reading enhanced metafiles: the header, a structural check, and the record
// enumeration (the counterpart of the system's EnumEnhMetaFile). Every record
// handed out lies wholly inside the file; fields are read through
// TzpLEReader, which never reads outside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpLEBytes.h"

namespace tolvane {

struct TzpEmfRecord {
    std::uint32_t Type = 0;
    std::span<const std::uint8_t> Data;  // the whole record, type and size included
    std::size_t Index = 0;               // 0 for the header

    std::size_t Size() const { return Data.size(); }
    // A reader on the record, placed on the first field after type and size.
    TzpLEReader Fields() const { return TzpLEReader(Data, 8); }
};

// Returns false to stop the enumeration.
using TzpEmfRecordCallback = std::function<bool(const TzpEmfRecord& record)>;

// The parsed header record; throws EzpMetafileError when the bytes do not
// start with one.
TzpEmfHeader ReadEmfHeader(std::span<const std::uint8_t> bytes);
// Throws EzpMetafileError unless the header and the record chain are sound;
// returns the number of bytes the metafile occupies.
std::size_t CheckEnhMetafile(std::span<const std::uint8_t> bytes);

// Checks the metafile as above (nothing is handed out when it is not sound),
// then hands every record from the header to the end-of-file record to the
// callback. True when all were handed out, false when the callback stopped.
bool EnumEnhMetafile(std::span<const std::uint8_t> bytes, const TzpEmfRecordCallback& callback);
bool EnumEnhMetafile(const TzpEnhMetafile& metafile, const TzpEmfRecordCallback& callback);

}  // namespace tolvane
