/*
 * Maps a regular file read-only into memory on construction and unmaps it on destruction. The
 * descriptor is closed as soon as the mapping exists, since a mapping stays valid after its
 * descriptor is closed. Failure to open, or a target that is not a regular file, raises
 * EFileNotFound.
 */
#include "pdf/zpMappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/zpPDFExceptions.h"

namespace tolvane {

TzpMappedFile::TzpMappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileNotFound(path + " " + "File Not Found");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EFileNotFound(path + " " + "File Not Found");
    }
    FSize = static_cast<std::size_t>(info.st_size);
    // An empty file is not mapped, because mmap rejects a zero length; Data() then stays null with
    // Size() 0.
    if (FSize > 0) {
        void* map = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map == MAP_FAILED) {
            ::close(fd);
            throw Exception("Cannot read " + path);
        }
        FData = static_cast<const std::uint8_t*>(map);
    }
    ::close(fd);
}

TzpMappedFile::~TzpMappedFile() {
    if (FData) ::munmap(const_cast<std::uint8_t*>(FData), FSize);
}

}  // namespace tolvane
