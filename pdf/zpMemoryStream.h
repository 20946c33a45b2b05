// An owned, growable in-memory byte stream with a position: the data of a
// stream object, and what every decoder hands back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/zpPDFUtils.h"

namespace tolvane {

class TzpMemoryStream {
public:
    TzpMemoryStream() = default;
    explicit TzpMemoryStream(Bytes data) : FData(std::move(data)) {}
    TzpMemoryStream(const std::uint8_t* data, std::size_t size) : FData(data, data + size) {}
    explicit TzpMemoryStream(std::string_view data)
        : FData(reinterpret_cast<const std::uint8_t*>(data.data()),
                reinterpret_cast<const std::uint8_t*>(data.data()) + data.size()) {}

    std::size_t Size() const { return FData.size(); }
    std::size_t Position() const { return FPosition; }
    void Seek(std::size_t position) { FPosition = std::min(position, FData.size()); }

    // Reads up to count bytes from the position; returns how many were read.
    std::size_t Read(std::uint8_t* out, std::size_t count) {
        const std::size_t n = std::min(count, FData.size() - FPosition);
        if (n > 0) std::memcpy(out, FData.data() + FPosition, n);
        FPosition += n;
        return n;
    }

    void Write(const std::uint8_t* data, std::size_t count) {
        if (FPosition + count > FData.size()) FData.resize(FPosition + count);
        if (count > 0) std::memcpy(FData.data() + FPosition, data, count);
        FPosition += count;
    }

    const Bytes& Data() const { return FData; }
    Bytes& Data() { return FData; }
    std::string_view View() const {
        return {reinterpret_cast<const char*>(FData.data()), FData.size()};
    }

private:
    Bytes FData;
    std::size_t FPosition = 0;
};

}  // namespace tolvane
