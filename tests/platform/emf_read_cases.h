// Checks of the metafile record readers: a record written by hand, read
// whole and cut short at every length.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/zpLEBytes.h"
#include "tests/platform/gdi_probe.h"

namespace tolvane::test {

inline void U32s(TzpLEWriter& o, std::initializer_list<std::uint32_t> values) {
    for (const std::uint32_t v : values) o.U32(v);
}

// A record reader checked against one record: nullopt when it read nothing,
// else whether it read the expected fields.
using TzpReadCheck = std::function<std::optional<bool>(std::span<const std::uint8_t>)>;

template <typename T, typename Read>
TzpReadCheck Reads(Read read, T expected) {
    return [read, expected](std::span<const std::uint8_t> record) -> std::optional<bool> {
        const std::optional<T> got = read(record);
        if (!got) return std::nullopt;
        return *got == expected;
    };
}

struct TzpReadCase {
    const char* Name;
    std::vector<std::uint8_t> Record;
    std::size_t Needed;  // the shortest record that reads
    TzpReadCheck Check;
};

// Each record reads as expected whole, and reads (or not) when cut short as
// its shortest readable size says.
inline void CheckReadCases(std::span<const TzpReadCase> cases) {
    for (const TzpReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::span<const std::uint8_t> record(c.Record);
        // Stop at the first misread: a reader without its cap would not finish a hostile case.
        ASSERT_EQ(c.Check(record), std::optional<bool>(true));
        for (std::size_t size = 0; size < record.size(); ++size) {
            SCOPED_TRACE(size);
            EXPECT_EQ(c.Check(record.first(size)).has_value(), size >= c.Needed);
        }
    }
}

inline std::vector<std::uint8_t> ObjectRecord(std::uint32_t type, const std::function<void(TzpLEWriter&)>& fill) {
    TzpLEWriter w;
    AddRecord(w, type, fill);
    return w.Bytes();
}

inline std::vector<std::uint8_t> ObjectRecord(std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
    return ObjectRecord(type, [fields](TzpLEWriter& o) { U32s(o, fields); });
}

}  // namespace tolvane::test
