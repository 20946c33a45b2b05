// Shared by the writer tests: an engine set up as the conversion driver sets
// one up, a small custom page, and a file's bytes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "engine/zpCstDocEng.h"
#include "base/zpPDFUtils.h"

namespace tolvane::writertest {

inline void Prepare(TzpCustomDocumentEngine& engine, const std::string& fileName) {
    engine.SetFileName(fileName);
    engine.Preferences().ShowSetupDialog = false;
    engine.Preferences().OpenAfterCreate = false;
}

// A page of width × height pixels.
inline void SizePage(TzpCustomDocumentEngine& engine, double width, double height) {
    engine.SetMeasurementUnit(TzpUnitType::muPixels);
    engine.Page().SetPaperSize(TzpPaperSize::Custom);
    engine.Page().SetWidth(width);
    engine.Page().SetHeight(height);
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tolvane::writertest
