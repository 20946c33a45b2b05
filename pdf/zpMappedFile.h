// A file mapped read-only into memory for the time it is being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane {

class TzpMappedFile {
public:
    // Raises EFileNotFound ("<path> File Not Found") when the file cannot be opened.
    explicit TzpMappedFile(const std::string& path);
    ~TzpMappedFile();
    TzpMappedFile(const TzpMappedFile&) = delete;
    TzpMappedFile& operator=(const TzpMappedFile&) = delete;

    const std::uint8_t* Data() const { return FData; }
    std::size_t Size() const { return FSize; }

private:
    const std::uint8_t* FData = nullptr;
    std::size_t FSize = 0;
};

}  // namespace tolvane
