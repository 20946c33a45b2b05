// Catalog-level values of a document: viewer preferences, the information
// dictionary, the catalog copies, the trailer and the outline tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/zpPDFObjects.h"

namespace tolvane {

// Reads boolean entries of the catalog's /ViewerPreferences.
class TzpPDFViewerPreferences {
public:
    bool HideToolbar() const { return Flag("/HideToolbar"); }
    bool HideMenubar() const { return Flag("/HideMenubar"); }
    bool HideWindowUI() const { return Flag("/HideWindowUI"); }
    bool FitWindow() const { return Flag("/FitWindow"); }
    bool CenterWindow() const { return Flag("/CenterWindow"); }
    bool DisplayDocTitle() const { return Flag("/DisplayDocTitle"); }

    std::unique_ptr<TzpPDFDictObject> Dict;

private:
    bool Flag(std::string_view key) const;
};

// The information dictionary; a value set through a property wins.
class TzpPDFInfo {
public:
    std::u16string Title() const { return Text("/Title", FTitle); }
    std::u16string Author() const { return Text("/Author", FAuthor); }
    std::u16string Subject() const { return Text("/Subject", FSubject); }
    std::u16string Keywords() const { return Text("/Keywords", FKeywords); }
    std::u16string Creator() const { return Text("/Creator", FCreator); }
    std::u16string Producer() const { return Text("/Producer", FProducer); }
    std::string CreationDate() const { return Raw("/CreationDate", FCreationDate); }
    std::string ModDate() const { return Raw("/ModDate", FModDate); }

    void SetTitle(std::u16string v) { FTitle = std::move(v); }
    void SetAuthor(std::u16string v) { FAuthor = std::move(v); }
    void SetSubject(std::u16string v) { FSubject = std::move(v); }
    void SetKeywords(std::u16string v) { FKeywords = std::move(v); }
    void SetCreator(std::u16string v) { FCreator = std::move(v); }
    void SetProducer(std::u16string v) { FProducer = std::move(v); }

    std::unique_ptr<TzpPDFDictObject> Dict;

private:
    std::u16string Text(std::string_view key, const std::u16string& set) const;
    std::string Raw(std::string_view key, const std::string& set) const;

    std::u16string FTitle, FAuthor, FSubject, FKeywords, FCreator, FProducer;
    std::string FCreationDate, FModDate;
};

struct TzpPDFCatalog {
    TzpPDFViewerPreferences ViewerPreferences;
    TzpPDFObjectPtr AcroForm;
    TzpPDFObjectPtr Metadata;
    TzpPDFObjectPtr OpenAction;
    TzpPDFObjectPtr AA;
    TzpPDFObjectPtr Names;
    TzpPDFObjectPtr OCProperties;
};

struct TzpPDFTrailer {
    std::int32_t RootObjectNumber = -1;
    TzpPDFObjectPtr Encrypt;
    TzpPDFObjectPtr Info;
    std::unique_ptr<TzpPDFArrayObject> ID;
};

// One entry of the document outline with its children.
struct TzpOutlineItem {
    std::u16string Title;
    TzpPDFObjectPtr Dest;
    std::vector<TzpOutlineItem> Children;
};

// Decodes a text string of the document: UTF-16BE with FE FF, hexadecimal
// digits to bytes, other bytes through the ANSI code page.
std::u16string DecodeTextString(const TzpPDFStringObject& string);

}  // namespace tolvane
