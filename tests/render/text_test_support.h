// Helpers of the font and text tests: one-page documents whose page has a
// /Font resource dictionary, loaded the way a real file is, and the font
// records and selections read from them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "render/zpPDFDoc.h"
#include "render/fonts/zpFontMatch.h"
#include "render/fonts/zpFontResources.h"
#include "render/fonts/zpPDFEncoding.h"
#include "tests/test_support.h"

namespace tolvane::test {

struct TzpFontDoc {
    std::unique_ptr<TzpPDFDocument> Doc;

    const TzpPDFDictObject* PageFonts() const {
        const TzpPDFDictObject* resources = Doc->Store().ResolveDict(Doc->PageDict(1)->Lookup("/Resources"));
        return resources ? Doc->Store().ResolveDict(resources->Lookup("/Font")) : nullptr;
    }
    const TzpPDFDictObject& Font(const std::string& name) const {
        const TzpPDFDictObject* font = Doc->Store().ResolveDict(PageFonts()->Lookup(name));
        if (!font) throw std::runtime_error("no font " + name);
        return *font;
    }
    std::shared_ptr<const TzpFontEncoding> Encoding(const std::string& name, const std::string& family = "") const {
        return SetupEncoding(*Doc, Font(name), family);
    }
};

// A document whose page's /Font dictionary has the given entries
// ("/F1 4 0 R ..."); objects from number 4 on are given as bodies, streams
// as (dictionary entries, data).
inline TzpFontDoc MakeFontDoc(const std::string& fontEntries, const std::map<int, std::string>& objects,
                              const std::map<int, std::pair<std::string, std::string>>& streams = {}) {
    PdfBuilder b = OnePageBuilder("/MediaBox [0 0 612 792] /Resources << /Font << " + fontEntries + " >> >>");
    for (const auto& [number, body] : objects) b.Object(number, body);
    for (const auto& [number, stream] : streams) b.Stream(number, stream.first, stream.second);
    TzpFontDoc doc{LoadPdf(b.Build())};
    if (!doc.Doc->IsLoaded()) throw std::runtime_error("fixture document did not load");
    return doc;
}

// A one-font document: /F1 is object 4 with the given body.
inline TzpFontDoc OneFontDoc(const std::string& fontBody,
                             const std::map<int, std::pair<std::string, std::string>>& streams = {},
                             const std::map<int, std::string>& objects = {}) {
    std::map<int, std::string> all = objects;
    all[4] = fontBody;
    return MakeFontDoc("/F1 4 0 R", all, streams);
}

// UTF-8 of UTF-16 text, for readable failure messages.
inline std::string Utf8(const std::u16string& text) { return WideToUtf8(text); }

}  // namespace tolvane::test
