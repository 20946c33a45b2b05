// The predefined CMaps of the CJK character collections (90ms-RKSJ-H,
// GBK-EUC-H, KSCms-UHC-H, B5pc-H, their vertical forms and the rest), which
// a composite font names in /Encoding instead of embedding. They are read
// from the CMap files the system has (Debian's poppler-data) and followed
// through usecmap.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "render/fonts/zpCMap.h"

namespace tolvane {

// CMaps using CMaps: a longer chain (or a loop) ends there.
inline constexpr int kMaxUseCMapDepth = 8;
// A CMap file larger than this is not read.
inline constexpr std::size_t kMaxCMapFileSize = std::size_t{4} << 20;

// The folders searched: each holds CMap files, directly or one folder deep
// (one folder per collection).
std::vector<std::filesystem::path> PredefinedCMapFolders();

// Whether name can be a CMap's name (letters, digits, '-', '_', '.'; no
// path): a name from a file never reaches the file system otherwise.
bool IsPlainCMapName(std::string_view name);

// The CMap called name merged with the CMaps it uses: its own code spaces
// and CID entries first (they win over the used ones), its own writing
// mode. None when the name is not plain or no folder has the file.
std::optional<TzpCMapData> LoadPredefinedCMap(std::string_view name,
                                              const std::vector<std::filesystem::path>& folders = PredefinedCMapFolders());

// Appends to data (a CMap read from a file or a stream) the CMaps its
// usecmap names, as LoadPredefinedCMap does.
void AddUsedCMaps(TzpCMapData& data, const std::vector<std::filesystem::path>& folders = PredefinedCMapFolders());

}  // namespace tolvane
