// libFuzzer target for document loading: the input is loaded as a whole file,
// then every page's size, rotation, media box and contents are read, and the
// form fields and title are asked for. Raised errors are expected; crashes,
// sanitizer reports, hangs and huge allocations are the findings.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "render/zpPDFDoc.h"
#include "base/zpPDFExceptions.h"

namespace {

using namespace tolvane;

template <typename Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (const tolvane::Exception&) {
    } catch (const std::exception&) {
    }
}

// Decodes a page's contents: a stream, or an array of streams.
void ReadContents(TzpPDFDocument& document, const TzpPDFObject* contents) {
    const TzpPDFObjectPtr resolved = document.ResolveDeep(contents);
    if (!resolved) return;
    if (const auto* stream = Cast<TzpPDFStreamObject>(resolved.get())) {
        document.DecodeStream(*stream);
    } else if (const auto* array = Cast<TzpPDFArrayObject>(resolved.get())) {
        for (int i = 0; i < array->Count(); ++i)
            if (const auto* part = Cast<TzpPDFStreamObject>(array->Item(i)))
                Guarded([&] { document.DecodeStream(*part); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TzpPDFDocument document;
    // The empty password is offered once; a refusal ends the prompt.
    document.OnPassword = [](TzpCustomPDFDocument&, std::string& password, bool& doContinue, int tries) {
        if (tries > 0) {
            doContinue = false;
            return;
        }
        password.clear();
    };
    bool loaded = false;
    Guarded([&] { loaded = document.LoadFromData(std::make_unique<TzpMemoryStream>(data, size)); });
    if (!loaded) return 0;

    for (int page = 1; page <= document.PageCount(); ++page) {
        Guarded([&] { document.GetPageSize(page, TzpMeasurementUnit::muPoints); });
        Guarded([&] { document.GetRotation(page); });
        Guarded([&] { document.GetMediaBox(TzpMeasurementUnit::muPoints, page); });
        Guarded([&] {
            if (const TzpPDFDictObject* dict = document.PageDict(page))
                ReadContents(document, dict->Lookup("/Contents"));
        });
    }
    Guarded([&] {
        if (const auto* fields = document.FormFields())
            for (const auto& field : *fields) (void)field->FullName.size();
    });
    Guarded([&] { (void)document.Info().Title(); });
    return 0;
}
