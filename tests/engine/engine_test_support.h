// Shared by the engine and writer tests: an engine that logs what happens
// to it instead of writing files, and a temporary folder.
#pragma once

#include <stdlib.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/zpCstDocEng.h"
#include "base/zpPDFUtils.h"

namespace tolvane::enginetest {

inline std::string Utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

// Logs the events ("BBD" = before begin doc, "ABP2" = after begin page 2,
// ...), the output hooks ("SDO", "SPO2", "FPO2", "FDO") and every item it is
// asked to render.
class TLoggingEngine : public TzpCustomDocumentEngine {
public:
    TLoggingEngine() {
        Preferences().ShowSetupDialog = false;
        Preferences().OpenAfterCreate = false;
        OnBeforeBeginDoc = [this](TzpCustomDocumentEngine&) { Log.push_back("BBD"); };
        OnAfterBeginDoc = [this](TzpCustomDocumentEngine&) { Log.push_back("ABD"); };
        OnBeforeEndDoc = [this](TzpCustomDocumentEngine&) { Log.push_back("BED"); };
        OnAfterEndDoc = [this](TzpCustomDocumentEngine&) { Log.push_back("AED"); };
        OnBeforeBeginPage = [this](TzpCustomDocumentEngine& e) { Log.push_back("BBP" + std::to_string(e.CurrentPage())); };
        OnAfterBeginPage = [this](TzpCustomDocumentEngine& e) { Log.push_back("ABP" + std::to_string(e.CurrentPage())); };
        OnBeforeEndPage = [this](TzpCustomDocumentEngine& e) { Log.push_back("BEP" + std::to_string(e.CurrentPage())); };
        OnAfterEndPage = [this](TzpCustomDocumentEngine& e) { Log.push_back("AEP" + std::to_string(e.CurrentPage())); };
    }

    // The log entries that match a prefix, joined by blanks.
    std::string Joined(const std::string& prefix = "") const {
        std::string out;
        for (const std::string& entry : Log)
            if (entry.rfind(prefix, 0) == 0) out += (out.empty() ? "" : " ") + entry;
        return out;
    }

    // The rendered items (events, hooks and end-of-file items left out).
    std::string ItemLog() const {
        std::string out;
        for (const std::string& entry : Log) {
            const bool event = std::all_of(entry.begin(), entry.end(), [](char c) { return std::isupper(c) || std::isdigit(c); });
            if (!event && entry != "eof" && entry[0] != '|') out += (out.empty() ? "" : " ") + entry;
        }
        return out;
    }

    std::vector<std::string> Log;
    std::vector<std::string> Opened;
    int DialogResult = 1;

    using TzpCustomDocumentEngine::CurrentPageItem;
    using TzpCustomDocumentEngine::Images;
    using TzpCustomDocumentEngine::RenderItems;
    using TzpCustomDocumentEngine::SaveOutputFile;
    using TzpCustomDocumentEngine::SetCapabilities;
    using TzpCustomDocumentEngine::SetSortText;

protected:
    int ShowSetupDialog() override {
        Log.push_back("dialog");
        return DialogResult;
    }
    void OpenOutputFile(const std::string& path) override { Opened.push_back(path); }
    void StartDocOutput() override { Log.push_back("SDO"); }
    void FinishDocOutput() override { Log.push_back("FDO"); }
    void StartPageOutput() override { Log.push_back("SPO" + std::to_string(CurrentPage())); }
    void FinishPageOutput() override { Log.push_back("FPO" + std::to_string(CurrentPage())); }

    void RenderTextItem(const TzpTextItem& item) override {
        Log.push_back("text:" + Utf8(CalcVariables(item.Lines.front(), true)) + "@" + Point(item.X, item.Y));
    }
    void RenderTextBoxItem(const TzpTextBoxItem&) override { Log.push_back("textbox"); }
    void RenderImageItem(const TzpImageItem& item) override {
        Log.push_back("image:" + std::to_string(item.ImageIndex) + "@" + Point(item.X, item.Y));
    }
    void RenderImageStreamItem(const TzpImageStream&) override { Log.push_back("imagestream"); }
    void RenderOtherItem(const TzpDocumentItem&) override { Log.push_back("other"); }
    void RenderClipItem(const TzpClipItem&) override { Log.push_back("clip"); }
    void RenderPathItem(const TzpPathItem&) override { Log.push_back("path"); }
    void RenderPolyPolygonItem(const TzpPolyPolygonItem&) override { Log.push_back("polypolygon"); }
    void RenderEOFItem(const TzpEOFItem&) override { Log.push_back("eof"); }
    void RenderPolyDrawItem(const TzpPolyDrawItem&) override { Log.push_back("polydraw"); }
    void DrawLine(const TzpShapeItem& s) override { Shape("line", s); }
    void DrawRectangle(const TzpShapeItem& s) override { Shape("rectangle", s); }
    void DrawRoundRect(const TzpShapeItem& s) override { Shape("roundrect", s); }
    void DrawEllipse(const TzpShapeItem& s) override { Shape("ellipse", s); }
    void DrawPolygon(const TzpShapeItem& s, bool closed) override { Shape(closed ? "polygon" : "polyline", s); }
    void DrawPolyShape(const TzpPolyShapeItem&, bool closed) override {
        Log.push_back(closed ? "polyshape-closed" : "polyshape-open");
    }
    void DrawArc(const TzpShapeItem& s) override { Shape("arc", s); }
    void DrawPie(const TzpShapeItem& s) override { Shape("pie", s); }
    void DrawChord(const TzpShapeItem& s) override { Shape("chord", s); }
    void DrawPolyBezier(const TzpShapeItem& s) override { Shape("polybezier", s); }

private:
    static std::string Point(double x, double y) {
        const auto fmt = [](double v) {
            std::string s = std::to_string(std::round(v * 100) / 100);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
            return s;
        };
        return fmt(x) + "," + fmt(y);
    }
    void Shape(const char* kind, const TzpShapeItem& s) {
        std::string entry = std::string(kind) + (s.Brush ? "+brush" : "");
        for (const TzpPointD& p : s.Points) entry += " " + Point(p.X, p.Y);
        Log.push_back(entry);
    }
};

// A folder removed with its contents at the end of the test.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-engine-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        FPath = pattern;
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

}  // namespace tolvane::enginetest
