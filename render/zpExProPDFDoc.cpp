// Page rendering: the page's place on the canvas, its content, its run, and
// XObject lookup.
#include "render/zpExProPDFDoc.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"
#include "platform/vcl/zpCanvas.h"
#include "render/content/zpColorManagement.h"
#include "render/content/zpPageRun.h"

namespace tolvane {

namespace {

namespace pv = pdfvalues;

using TzpBox = std::array<double, 4>;  // x0, y0, x1, y1 with x0 < x1 and y0 < y1

constexpr TzpBox kLetterBox{0, 0, 612, 792};

// A box of four numbers in either corner order; none unless it has an area.
std::optional<TzpBox> ReadBox(const TzpPDFObjectStore& store, TzpPDFObject* value) {
    const auto* array = Cast<TzpPDFArrayObject>(store.ResolveFull(value));
    if (!array || array->Count() < 4) return std::nullopt;
    TzpBox raw{};
    for (int i = 0; i < 4; ++i) {
        const auto v = pv::NumberOf(&store, array->Item(i));
        if (!v) return std::nullopt;
        raw[static_cast<std::size_t>(i)] = *v;
    }
    const TzpBox box{std::min(raw[0], raw[2]), std::min(raw[1], raw[3]), std::max(raw[0], raw[2]),
                     std::max(raw[1], raw[3])};
    if (!(box[2] > box[0]) || !(box[3] > box[1])) return std::nullopt;
    return box;
}

// The crop box clipped to the media box, else the media box (Letter when
// neither is usable).
TzpBox RenderBox(const TzpPDFObjectStore& store, const TzpPDFDictObject& page) {
    const TzpBox media = ReadBox(store, page.Lookup("/MediaBox")).value_or(kLetterBox);
    if (const auto crop = ReadBox(store, page.Lookup("/CropBox"))) {
        const TzpBox both{std::max(media[0], (*crop)[0]), std::max(media[1], (*crop)[1]),
                          std::min(media[2], (*crop)[2]), std::min(media[3], (*crop)[3])};
        if (both[2] > both[0] && both[3] > both[1]) return both;
    }
    return media;
}

}  // namespace

TzpExProPDFDocument::TzpExProPDFDocument()
    : FColorManagement(std::make_unique<TzpColorManagement>([this](const std::string& text) { Warning(text); })) {}
// The store only gives objects out; reading it does not change the document.
const TzpPDFObjectStore& TzpExProPDFDocument::StoreView() const {
    return const_cast<TzpExProPDFDocument*>(this)->Store();
}
TzpExProPDFDocument::~TzpExProPDFDocument() = default;

// ---- the page on its canvas ----

int TzpExProPDFDocument::GetRenderRotation(int page) const {
    const TzpPDFDictObject* dict = PageDict(page);
    const auto value = dict ? pv::NumberOf(&StoreView(), dict->Lookup("/Rotate"))
                            : std::nullopt;
    if (!value || std::fabs(*value) > 1e9) return 0;
    const long long degrees = std::llround(*value);
    const long long turned = ((degrees % 360) + 360) % 360;
    return turned % 90 == 0 ? static_cast<int>(turned) : 0;
}

TzpPageGeometry TzpExProPDFDocument::GetPageGeometry(int page) const {
    const TzpPDFDictObject* dict = PageDict(page);
    const TzpBox box = dict ? RenderBox(StoreView(), *dict) : kLetterBox;
    const auto [x0, y0, x1, y1] = box;
    const double width = x1 - x0, height = y1 - y0;
    // The transform from the flipped user space (x, -y) to canvas points,
    // y downwards, the page turned clockwise by its rotation.
    TzpPageGeometry geometry;
    switch (GetRenderRotation(page)) {
        case 90: geometry = {height, width, {0, 1, -1, 0, -y0, -x0}}; break;
        case 180: geometry = {width, height, {-1, 0, 0, -1, x1, -y0}}; break;
        case 270: geometry = {height, width, {0, -1, 1, 0, y1, x1}}; break;
        default: geometry = {width, height, {1, 0, 0, 1, -x0, y1}}; break;
    }
    return geometry;
}

std::array<double, 2> TzpExProPDFDocument::GetRenderPageSize(int page) const {
    const TzpPageGeometry geometry = GetPageGeometry(page);
    return {geometry.Width, geometry.Height};
}

// ---- content ----

std::unique_ptr<TzpMemoryStream> TzpExProPDFDocument::GetPageContents(int page) {
    auto result = std::make_unique<TzpMemoryStream>();
    const TzpPDFDictObject* dict = PageDict(page);
    TzpPDFObject* contents = dict ? dict->Lookup("/Contents") : nullptr;
    if (contents == nullptr) return result;
    // One stream that cannot be decoded costs only itself.
    const auto decode = [this, page](const TzpPDFStreamObject& stream) -> std::unique_ptr<TzpMemoryStream> {
        try {
            return DecodeStream(stream);
        } catch (const ELimitExceeded&) {
            throw;
        } catch (const Exception& error) {
            ContentWarning(*this, page, "a content stream is left out: " + std::string(error.what()));
            return std::make_unique<TzpMemoryStream>();
        }
    };
    TzpPDFObject* value = Store().ResolveFull(contents);
    if (const auto* stream = Cast<TzpPDFStreamObject>(value)) {
        result = decode(*stream);
        result->Seek(0);
        return result;
    }
    const auto* array = Cast<TzpPDFArrayObject>(value);
    if (array == nullptr) return result;
    Bytes& joined = result->Data();
    for (int i = 0; i < array->Count(); ++i) {
        const auto* part = Cast<TzpPDFStreamObject>(Store().ResolveFull(array->Item(i)));
        if (part == nullptr) continue;
        const std::unique_ptr<TzpMemoryStream> decoded = decode(*part);
        if (joined.size() + decoded->Size() + 2 > MaxStreamSize)
            throw ELimitExceeded(LimitMessage("page content size", static_cast<long long>(MaxStreamSize)));
        joined.insert(joined.end(), decoded->Data().begin(), decoded->Data().end());
        joined.push_back('\r');
        joined.push_back('\n');
    }
    result->Seek(0);
    return result;
}

void ContentWarning(TzpCustomPDFDocument& document, int page, std::string_view what) {
    if (document.OnWarning) document.OnWarning(document, "Page " + std::to_string(page) + ": " + std::string(what));
}

// ---- drawing a page ----

void TzpExProPDFDocument::RenderPage(int page, TCanvas& canvas) { RenderPage(page, canvas.Handle()); }

void TzpExProPDFDocument::RenderPage(int page, TzpDeviceContext& dc) {
    if (page < 1 || page > PageCount()) throw EInvalidPageError(FormatMessage("Invalid page number (%d)", page));
    TzpPageRun run(*this, dc);
    TzpPDFContentStreamParser parser;
    {
        std::unique_ptr<TzpMemoryStream> contents = GetPageContents(page);
        parser.LoadContent(std::move(contents->Data()));
    }
    parser.SetPage(page, GetPageGeometry(page));
    parser.RenderContent(run, TzpContentMode::cmPage);
    DrawAnnotations(run, page);
    if (HasAcroForm()) DrawFormFields(run, page);
}

bool TzpExProPDFDocument::HasAcroForm() const {
    const TzpPDFObject* acroForm = Catalog.AcroForm.get();
    return acroForm != nullptr && !acroForm->IsNull();
}

// ---- XObjects ----

TzpPDFObject* TzpExProPDFDocument::FindXObject(const TzpPDFDictObject* owner, std::string_view name) {
    if (owner == nullptr) return nullptr;
    const TzpPDFObjectStore& store = Store();
    const auto xobjectsOf = [&store](const TzpPDFDictObject& dict) -> const TzpPDFDictObject* {
        const auto* resources = Cast<TzpPDFDictObject>(store.ResolveFull(dict.Lookup("/Resources")));
        return resources ? Cast<TzpPDFDictObject>(store.ResolveFull(resources->Lookup("/XObject"))) : nullptr;
    };

    // Depth first, in entry order; each form's resources are searched once.
    struct TFrame {
        const TzpPDFDictObject* XObjects;
        int Next = 0;
    };
    std::unordered_set<const TzpPDFDictObject*> searched{owner};
    std::vector<TFrame> frames{{xobjectsOf(*owner)}};
    TzpPDFObject* result = nullptr;
    while (!frames.empty() && result == nullptr) {
        TFrame& frame = frames.back();
        if (frame.XObjects == nullptr || frame.Next >= frame.XObjects->Count()) {
            frames.pop_back();
            continue;
        }
        const int i = frame.Next++;
        if (frame.XObjects->Key(i)->Value == name) {
            result = frame.XObjects->Value(i);
            break;
        }
        const auto* stream = Cast<TzpPDFStreamObject>(store.ResolveFull(frame.XObjects->Value(i)));
        if (stream && stream->Dict && stream->Dict->Lookup("/Resources") && searched.insert(stream->Dict.get()).second)
            frames.push_back({xobjectsOf(*stream->Dict)});
    }
    return result;
}

}  // namespace tolvane
