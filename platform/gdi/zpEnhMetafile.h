// An enhanced metafile held in memory: its bytes and its parsed header.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

// Bytes that are not a well-formed enhanced metafile.
class EzpMetafileError : public std::runtime_error {
public:
    explicit EzpMetafileError(const std::string& message) : std::runtime_error(message) {}
};

struct TzpEmfHeader {
    TzpRect Bounds{0, 0, -1, -1};  // what was drawn, device units, inclusive
    TzpRect Frame;                 // the picture, 0.01 mm
    std::uint32_t Version = 0;
    std::uint32_t Bytes = 0;
    std::uint32_t Records = 0;
    std::uint16_t Handles = 0;     // object table size, slot 0 included
    std::uint32_t PalEntries = 0;
    TzpSize Device;                // reference device, pixels
    TzpSize Millimeters;           // reference device, millimetres
    TzpSize Micrometers;           // reference device, micrometres (0 when the header has none)
    std::u16string Description;

    // Pixels per inch of the reference device (96 when its size is unknown).
    double DpiX() const;
    double DpiY() const;
};

class TzpEnhMetafile {
public:
    // An empty metafile: no bytes, nothing to play.
    TzpEnhMetafile() = default;
    // Checks the header and the record chain (every record inside the file,
    // an end-of-file record) and throws EzpMetafileError when they are not
    // sound. Bytes after the size the header gives are dropped.
    static TzpEnhMetafile FromBytes(std::vector<std::uint8_t> bytes);

    bool IsEmpty() const { return FBytes.empty(); }
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    const TzpEmfHeader& Header() const { return FHeader; }
    // The picture's size in reference-device pixels, from the frame.
    int WidthPixels() const;
    int HeightPixels() const;

private:
    std::vector<std::uint8_t> FBytes;
    TzpEmfHeader FHeader;
};

}  // namespace tolvane
