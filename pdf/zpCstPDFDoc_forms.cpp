// The walk of the interactive form's field tree into the field list.
#include <algorithm>

#include "pdf/zpCstPDFDoc.h"
#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

// Nesting past this depth throws ELimitExceeded, which ends the load.
constexpr int kMaxFieldDepth = 64;

const TzpPDFIntegerObject* DirectInteger(const TzpPDFObject* value) {
    if (!value) return nullptr;
    return As<TzpPDFIntegerObject>(value);
}

// Appends only a state that is not already listed and keeps the order of first sight; the check is
// a linear scan.
void AddState(std::vector<std::string>& states, std::string state) {
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(std::move(state));
}

}  // namespace

// ReadCatalogEntries calls this only when /AcroForm is present, so formValue is never null here.
void TzpCustomPDFDocument::ReadAcroForm(TzpPDFDictObject& catalog) {
    TzpPDFObject* formValue = catalog.Lookup("/AcroForm");
    Catalog.AcroForm = formValue->Clone();

    TzpPDFDictObject* form = nullptr;
    if (const auto* ref = Cast<TzpPDFIndirectReference>(formValue)) {
        // A referenced form is loaded into the store, so the field records can point into it.
        TzpPDFIndirectObject* stored = FindStored(ref->ObjectNumber, ref->Generation);
        if (!stored) stored = LoadIntoStore(*ref);
        if (stored) form = Cast<TzpPDFDictObject>(stored->Value.get());
    } else {
        form = Cast<TzpPDFDictObject>(formValue);
    }
    // A form that is not a dictionary keeps its catalog clone but yields no fields.
    if (!form) return;

    for (const char* key : {"/NeedAppearances", "/SigFlags", "/CO", "/DR", "/DA", "/Q", "/XFA"})
        PreloadReferences(form->Lookup(key));

    // The form-level /DR fonts and /DA are the defaults that each top-level field inherits.
    const TzpPDFDictObject* fonts = nullptr;
    if (const TzpPDFDictObject* dr = FStore->ResolveDict(form->Lookup("/DR")))
        fonts = FStore->ResolveDict(dr->Lookup("/Font"));
    std::string da;
    if (const TzpPDFStringObject* daString = FStore->ResolveString(form->Lookup("/DA"))) da = daString->GetText();

    // Cleared so that each walk starts fresh; every CollectField call in this walk shares the set.
    FFieldNodesSeen.clear();
    // FFormFields is created only when /Fields resolves to an array; entries that are not
    // references are skipped.
    if (auto fields = ResolveArray(form->Lookup("/Fields"), true)) {
        FFormFields = std::make_unique<std::vector<std::unique_ptr<TzpAcroFormField>>>();
        for (int i = 0; i < fields->Count(); ++i)
            if (const auto* ref = Cast<TzpPDFIndirectReference>(fields->Item(i)))
                CollectField(nullptr, {}, da, fonts, *ref, 0);
    }

    // A form written inside the catalog becomes an object of its own.
    if (!formValue->IsReference()) {
        // Runs after the walk, so the fields were read from the dictionary in the catalog. The
        // copy gets a new number with generation 0, and both the catalog and Catalog.AcroForm
        // point to it.
        const std::int32_t number = FStore->NextObjectNumber();
        auto object = std::make_unique<TzpPDFIndirectObject>(FDocumentId, number, 0, formValue->Clone());
        ++object->UseCount;
        FStore->Add(std::move(object));
        catalog.SetValue("/AcroForm", std::make_unique<TzpPDFIndirectReference>(FDocumentId, number, 0));
        Catalog.AcroForm = std::make_unique<TzpPDFIndirectReference>(FDocumentId, number, 0);
    }
}

// For buttons, the states are the keys of the /AP /N dictionary; for choices they are the /Opt
// entries. It is called for the field's own node and again with each kid for the parent record.
void TzpCustomPDFDocument::CollectStates(TzpAcroFormField& field, const TzpPDFDictObject& node) {
    switch (field.Kind) {
        case fkRadioButton:
        case fkCheckBox: {
            auto ap = ResolveDict(node.Lookup("/AP"), true);
            if (!ap) return;
            auto normal = ResolveDict(ap->Lookup("/N"), true);
            if (!normal) return;
            for (int i = 0; i < normal->Count(); ++i) {
                const std::string& key = normal->Key(i)->Value;
                // On a radio button whose flags include 16384, the /Off appearance is not listed.
                if (field.Kind == fkRadioButton && key == "/Off" && (field.Flags & 16384)) continue;
                AddState(field.States, normal->Key(i)->GetName());
            }
            return;
        }
        case fkChoice: {
            auto options = ResolveArray(node.Lookup("/Opt"), true);
            if (!options) return;
            // Clearing makes a later /Opt replace the list, so for a choice the last node read
            // wins. Button states instead accumulate across kids without duplicates.
            field.States.clear();
            for (int i = 0; i < options->Count(); ++i) {
                const TzpPDFObject* option = options->Item(i);
                if (const auto* text = Cast<TzpPDFStringObject>(option)) {
                    field.States.push_back(text->GetText());
                } else if (const auto* pair = Cast<TzpPDFArrayObject>(option)) {
                    // Takes elements 0, 2 and so on of each pair; a non-string at any of those
                    // positions throws EInvalidCast.
                    for (int j = 0; j < pair->Count(); j += 2) {
                        const auto* element = As<TzpPDFStringObject>(pair->Item(j));
                        if (!element) throw EInvalidCast(std::string(msg::InvalidCast));
                        field.States.push_back(element->GetText());
                    }
                }
            }
            return;
        }
        default: return;
    }
}

// The first /V found wins, because HasValue blocks later calls. A name, a string or decoded stream
// bytes become Value, and any other kind sets HasValue but leaves Value unchanged.
void TzpCustomPDFDocument::SetFieldValue(TzpAcroFormField& field, const TzpPDFDictObject& node) {
    if (field.HasValue) return;
    TzpPDFObject* value = FStore->ResolveFull(node.Lookup("/V"));
    if (!value) return;
    field.HasValue = true;
    if (const auto* name = Cast<TzpPDFNameObject>(value)) {
        field.Value = name->GetName();
    } else if (const auto* text = Cast<TzpPDFStringObject>(value)) {
        field.Value = text->GetText();
    } else if (const auto* stream = Cast<TzpPDFStreamObject>(value)) {
        const auto decoded = DecodeStream(*stream);
        field.Value.assign(decoded->View());
    }
}

// Records a field for a node that has both /T and /FT, then walks its /Kids. A kid also reports
// its states, value, /F and font data into the parent's record.
void TzpCustomPDFDocument::CollectField(TzpAcroFormField* parent, const std::u16string& parentName,
                                        const std::string& inheritedDA, const TzpPDFDictObject* inheritedFonts,
                                        const TzpPDFIndirectReference& reference, int depth) {
    if (depth > kMaxFieldDepth) throw ELimitExceeded(LimitMessage("form field depth", kMaxFieldDepth));
    // A node met a second time is reported and skipped, which also stops a loop through /Kids.
    if (!FFieldNodesSeen.insert(reference.ObjectNumber).second) {
        Warning("Form field tree refers to object " + std::to_string(reference.ObjectNumber) + " more than once");
        return;
    }
    TzpPDFIndirectObject* node = FindStored(reference.ObjectNumber, reference.Generation);
    if (!node) node = LoadIntoStore(reference);
    if (!node) return;
    auto* dict = Cast<TzpPDFDictObject>(node->Value.get());
    if (!dict) throw EInvalidCast(std::string(msg::InvalidCast));

    if (parent) {
        CollectStates(*parent, *dict);
        SetFieldValue(*parent, *dict);
        // With several kids, the last kid's /F is the one left on the parent.
        if (const auto* f = FStore->ResolveInteger(dict->Lookup("/F"))) parent->AnnotFlags = f->Value;
    }

    std::int32_t annotFlags = 0;
    bool hasAnnotFlags = false;
    if (TzpPDFObject* f = dict->Lookup("/F")) {
        PreloadReferences(f);
        if (const auto* value = FStore->ResolveInteger(f)) {
            annotFlags = value->Value;
            hasAnnotFlags = true;
        }
    }

    std::string defaultValue;
    if (const TzpPDFObject* dv = FStore->ResolveFull(dict->Lookup("/DV"))) {
        if (const auto* text = Cast<TzpPDFStringObject>(dv)) defaultValue = text->GetText();
        else if (const auto* name = Cast<TzpPDFNameObject>(dv)) defaultValue = name->GetName();
    }

    // The node's own /DA replaces the inherited one and is what its kids inherit.
    std::string da = inheritedDA;
    if (TzpPDFObject* daValue = dict->Lookup("/DA")) {
        PreloadReferences(daValue);
        if (const auto* text = FStore->ResolveString(daValue)) da = text->GetText();
    }

    // Own /DR fonts are merged over a copy of the inherited fonts; without /DR the inherited set
    // is copied. With neither, fonts stays null.
    std::unique_ptr<TzpPDFDictObject> fonts;
    if (TzpPDFObject* dr = dict->Lookup("/DR")) {
        PreloadReferences(dr);
        fonts = inheritedFonts ? std::unique_ptr<TzpPDFDictObject>(static_cast<TzpPDFDictObject*>(inheritedFonts->Clone().release()))
                               : std::make_unique<TzpPDFDictObject>();
        if (const TzpPDFDictObject* drDict = FStore->ResolveDict(dr))
            fonts->Merge(FStore->ResolveDict(drDict->Lookup("/Font")));
    } else if (inheritedFonts) {
        fonts.reset(static_cast<TzpPDFDictObject*>(inheritedFonts->Clone().release()));
    }

    // Built at every node and copied onto the parent, so the last kid's font data is what the
    // parent keeps.
    const std::unique_ptr<TzpFontInfo> fontInfo = FontInfoFromDA(da, fonts.get(), *FStore);
    if (parent && fontInfo) parent->FontInfo = std::make_unique<TzpFontInfo>(*fontInfo);

    std::int32_t flags = 0;
    if (const auto* ff = FStore->ResolveInteger(dict->Lookup("/Ff"))) flags = ff->Value;

    std::u16string fullName;
    TzpAcroFormField* record = nullptr;
    // Without /T, fullName stays empty and the kids start their names afresh. With a parent named
    // "a" and /T "b", the name becomes "a.b".
    if (const TzpPDFStringObject* t = FStore->ResolveString(dict->Lookup("/T"))) {
        std::u16string parentText = parentName;
        fullName = DecodeFieldText(t->Value);
        if (!parentText.empty()) fullName = parentText + u"." + fullName;
        if (const TzpPDFNameObject* ft = FStore->ResolveName(dict->Lookup("/FT"))) {
            auto field = std::make_unique<TzpAcroFormField>(FStore.get());
            field->FieldObject = node;
            field->FullName = fullName;
            field->Kind = FieldKindOf(ft->Value, flags);
            field->Flags = flags;
            field->DefaultValue = defaultValue;
            if (hasAnnotFlags) field->AnnotFlags = annotFlags;
            // The read-only and multiline settings are single bits tested in /Ff.
            field->ReadOnly = flags & 1;
            field->Multiline = flags & 4096;
            if (const auto* maxLen = DirectInteger(dict->Lookup("/MaxLen"))) field->MaxLen = maxLen->Value;
            // Only the low byte of /Q is kept.
            if (const auto* q = DirectInteger(dict->Lookup("/Q"))) field->Quadding = static_cast<std::uint8_t>(q->Value & 0xFF);
            SetFieldValue(*field, *dict);
            // Pushed before CollectStates, so "Off" leads a checkbox's state list.
            if (field->Kind == fkCheckBox) field->States.push_back("Off");
            CollectStates(*field, *dict);
            if (fontInfo) field->FontInfo = std::make_unique<TzpFontInfo>(*fontInfo);
            record = field.get();
            FFormFields->push_back(std::move(field));
        }
    }

    // /Kids is walked with record, which is null when this node made no record, and with the
    // combined name. Every other value is preloaded.
    for (int i = 0; i < dict->Count(); ++i) {
        if (dict->Key(i)->Value == "/Kids") {
            auto kids = ResolveArray(dict->Value(i), true);
            if (!kids) continue;
            for (int k = 0; k < kids->Count(); ++k) {
                const auto* kid = As<TzpPDFIndirectReference>(kids->Item(k));
                if (!kid) continue;
                // Even without a record, the kid still inherits the name, DA and fonts.
                CollectField(record, fullName, da, fonts.get(), *kid, depth + 1);
            }
        } else {
            PreloadReferences(dict->Value(i));
        }
    }
}

}  // namespace tolvane
