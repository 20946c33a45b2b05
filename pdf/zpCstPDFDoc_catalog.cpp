// The catalog, the page tree with inheritance, named destinations, the
// outline tree and the information dictionary.
#include "pdf/zpCstPDFDoc.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

// Caps the recursion of ReadNameTree; a node deeper than this is skipped silently and raises no
// error.
constexpr int kMaxNameTreeDepth = 64;
// Caps the number of items ReadOutlines takes in total; once the count runs out, every remaining
// item is dropped without a warning.
constexpr int kMaxOutlineItems = 1'000'000;

template <std::size_t N>
int PositionOf(const TzpPDFObject* value, const std::array<std::string_view, N>& names) {
    const auto* name = Cast<TzpPDFNameObject>(value);
    if (!name) return 0;
    for (std::size_t i = 0; i < N; ++i)
        if (name->Value == names[i]) return static_cast<int>(i);
    return 0;
}

// ReadCatalogEntries casts the found index straight to TzpPageMode, so position i here becomes
// enum value i.
constexpr std::array<std::string_view, 5> kPageModes = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen",
                                                        "/UseAttachments"};
constexpr std::array<std::string_view, 5> kPageLayouts = {"/None", "/SinglePage", "/OneColumn", "/TwoColumnLeft",
                                                          "/TwoColumnRight"};
// These are the keys a /Pages node passes down to its descendants. A nearer ancestor's value
// replaces a farther one's, and a leaf keeps its own.
constexpr std::array<std::string_view, 4> kInheritable = {"/Rotate", "/MediaBox", "/Resources", "/CropBox"};

}  // namespace

template <typename Step>
void TzpCustomPDFDocument::Tolerating(const std::string& what, Step&& step) {
    // A damaged part (a value of the wrong kind, an object that does not
    // parse) ends that part only; limits against hostile input still end the load.
    try {
        step();
    } catch (const ELimitExceeded&) {
        throw;
    } catch (const Exception& e) {
        Warning(what + " skipped: " + e.what());
    }
}

// Finds the catalog through up to three attempts, reads its entries and then the information
// dictionary. FIsLoaded is set only when all of this returns without throwing.
void TzpCustomPDFDocument::ReadCatalog() {
    if (OnBeginRead) OnBeginRead(*this);
    // Every read starts again from the full kMaxCatalogCopies count.
    FCopiesLeft = kMaxCatalogCopies;
    // The guard's destructor releases FReader on every way out of this method, the no-catalog
    // throw included. RebuildXRef does nothing without a reader, so a repair is possible only
    // during this read.
    struct DropReader {
        TzpCustomPDFDocument& doc;
        ~DropReader() { doc.FReader.reset(); }
    } dropReader{*this};
    // Owns the catalog when it was read from the file rather than found stored; catalogDict points
    // into it, so it must outlive ReadCatalogEntries.
    std::unique_ptr<TzpPDFIndirectObject> parsed;
    TzpPDFDictObject* catalogDict = FindCatalog(parsed);
    // A /Root that names no catalog: the rebuilt cross-reference may know it.
    if (!catalogDict && RebuildXRef("no catalog at object " + std::to_string(Trailer.RootObjectNumber)))
        catalogDict = FindCatalog(parsed);
    // The last attempt uses an object that the rebuild's scan found with /Type /Catalog.
    // FScannedCatalog stays -1 when no scan found one, and this step is skipped when that number
    // was already tried.
    if (!catalogDict && FScannedCatalog >= 0 && FScannedCatalog != Trailer.RootObjectNumber) {
        Trailer.RootObjectNumber = FScannedCatalog;
        catalogDict = FindCatalog(parsed);
    }
    if (!catalogDict) throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
    ReadCatalogEntries(*catalogDict);
    ReadInfo();
    FIsLoaded = true;
    Status(FormatMessage("Document read complete. Pages read = %d", PageCount()));
    if (OnEndRead) OnEndRead(*this);
}

// Prefers an object already in the store, otherwise reads it from the file into parsed for the
// caller to keep. Gives null when the object is missing or is not a dictionary.
TzpPDFDictObject* TzpCustomPDFDocument::FindCatalog(std::unique_ptr<TzpPDFIndirectObject>& parsed) {
    TzpPDFIndirectObject* catalog = FindStored(Trailer.RootObjectNumber, 0);
    if (!catalog) {
        parsed = ReadObjectByNumber(Trailer.RootObjectNumber);
        catalog = parsed.get();
    }
    return catalog ? Cast<TzpPDFDictObject>(catalog->Value.get()) : nullptr;
}

void TzpCustomPDFDocument::ReadCatalogEntries(TzpPDFDictObject& catalog) {
    FPageMode = static_cast<TzpPageMode>(PositionOf(catalog.Lookup("/PageMode"), kPageModes));
    FPageLayout = static_cast<TzpPageLayout>(PositionOf(catalog.Lookup("/PageLayout"), kPageLayouts));
    // A damaged value leaves ViewerPreferences as it was; the clone gives the catalog its own
    // copy, independent of the resolved object.
    Tolerating("/ViewerPreferences", [&] {
        if (auto prefs = ResolveDict(catalog.Lookup("/ViewerPreferences")))
            Catalog.ViewerPreferences.Dict.reset(static_cast<TzpPDFDictObject*>(prefs->Clone().release()));
    });
    // The clone is kept even when preloading failed and was only reported as a warning.
    if (TzpPDFObject* metadata = catalog.Lookup("/Metadata")) {
        Tolerating("/Metadata", [&] { PreloadReferences(metadata); });
        Catalog.Metadata = metadata->Clone();
    }

    Progress(10);
    Status("Traversing Pages...");
    // Only an indirect /Pages starts the walk; any other value leaves Pages empty.
    if (const auto* pages = Cast<TzpPDFIndirectReference>(catalog.Lookup("/Pages")))
        TraversePages(pages->ObjectNumber, nullptr, 0);
    Progress(75);

    if (TzpPDFObject* dests = catalog.Lookup("/Dests")) {
        Status("Processing Destinations");
        Tolerating("/Dests", [&] { ReadDests(dests); });
    }

    Progress(30);
    Status("Processing Annotations...");
    // Each page's /Annots is preloaded on its own, so one page with damaged annotations does not
    // stop the others. TraversePages leaves /Annots out of its preloading for this pass.
    for (TzpPDFIndirectObject* page : Pages)
        if (auto* dict = Cast<TzpPDFDictObject>(page->Value.get()))
            Tolerating("/Annots", [&] { PreloadReferences(dict->Lookup("/Annots")); });

    Progress(90);
    if (catalog.Lookup("/AcroForm")) {
        Tolerating("/AcroForm", [&] { ReadAcroForm(catalog); });
        Status("AcroForms Processed");
    }

    // The conditional picks which catalog member receives the clone; both keys share the preload
    // step.
    for (const char* key : {"/OpenAction", "/AA"}) {
        if (TzpPDFObject* value = catalog.Lookup(key)) {
            Tolerating(key, [&] { PreloadReferences(value); });
            (std::string_view(key) == "/AA" ? Catalog.AA : Catalog.OpenAction) = value->Clone();
        }
    }

    if (TzpPDFObject* properties = catalog.Lookup("/OCProperties")) {
        Tolerating("/OCProperties", [&] { PreloadReferences(properties); });
        Catalog.OCProperties = properties->Clone();
    }

    // The clone is kept even if the walk below fails. /Dests from the name tree are added after
    // the catalog's /Dests, and AddNamedDest keeps the first entry for a name, so the catalog's
    // entry wins a duplicate.
    if (TzpPDFObject* names = catalog.Lookup("/Names")) {
        Status("Processing Name Tree...");
        Catalog.Names = names->Clone();
        Tolerating("/Names", [&] {
            if (auto namesDict = ResolveDict(names)) {
                // One set serves the whole tree, so a kid that is referenced twice or that loops
                // back is read only once.
                std::unordered_set<std::int32_t> visited;
                ReadNameTree(namesDict->Lookup("/Dests"), 0, visited);
            }
        });
    }

    Progress(60);
    Status("Reading Outlines...");
    Tolerating("/Outlines", [&] { ReadOutlines(catalog.Lookup("/Outlines")); });
    Progress(100);
}

// The depth limit throws ELimitExceeded. Tolerating rethrows that, so an overly deep tree ends the
// whole load and not just one kid.
void TzpCustomPDFDocument::TraversePages(std::int32_t objectNumber, const TzpPDFDictObject* inherited, int depth) {
    if (depth > kMaxPageTreeDepth) throw ELimitExceeded(LimitMessage("page tree depth", kMaxPageTreeDepth));
    // A node met a second time (a tree that refers back to an ancestor or
    // shares a subtree) is not walked again.
    if (!FPageNodesSeen.insert(objectNumber).second) {
        Warning("Page tree refers to object " + std::to_string(objectNumber) + " more than once");
        return;
    }
    // For a leaf, parsed moves into the store below. For an intermediate node it is freed on
    // return, which is safe because the kids get a copy of values, not a pointer into this node.
    std::unique_ptr<TzpPDFIndirectObject> parsed;
    TzpPDFIndirectObject* node = FindStored(objectNumber, 0);
    if (!node) {
        parsed = ReadObjectByNumber(objectNumber);
        node = parsed.get();
    }
    auto* dict = node ? Cast<TzpPDFDictObject>(node->Value.get()) : nullptr;
    if (!dict) throw EInvalidCast(std::string(msg::InvalidCast));
    const auto* type = Cast<TzpPDFNameObject>(dict->Lookup("/Type"));
    // A node without a usable /Type is what its /Kids make it.
    const bool isPages = type && (type->Value == "/Pages" || type->Value == "/Page") ? type->Value == "/Pages"
                                                                                    : dict->Lookup("/Kids") != nullptr;
    if (!type) Warning("Page tree node " + std::to_string(objectNumber) + " has no /Type");

    if (isPages) {
        // Copies what the ancestors passed and then overwrites it with this node's own keys. For
        // example, a root /MediaBox A above a node with /MediaBox B gives the leaves under that
        // node B.
        auto values = inherited ? std::unique_ptr<TzpPDFDictObject>(static_cast<TzpPDFDictObject*>(BudgetedCopy(inherited).release()))
                                : std::make_unique<TzpPDFDictObject>();
        for (const std::string_view key : kInheritable)
            if (const TzpPDFObject* value = dict->Lookup(key)) values->SetValue(key, BudgetedCopy(value));
        auto kids = ResolveArray(dict->Lookup("/Kids"));
        // A /Pages node without a /Kids array adds no pages.
        if (!kids) return;
        for (int i = 0; i < kids->Count(); ++i) {
            // A damaged kid loses its own pages only.
            Tolerating("Page tree node " + std::to_string(objectNumber) + " kid " + std::to_string(i), [&] {
                const auto* kid = As<TzpPDFIndirectReference>(kids->Item(i));
                if (!kid) throw EInvalidCast(std::string(msg::InvalidCast));
                TraversePages(kid->ObjectNumber, values.get(), depth + 1);
            });
        }
        return;
    }

    // A leaf read from the file goes into the store with a raised UseCount, so the pointer pushed
    // into Pages still points to a live object after this call returns.
    if (parsed) {
        ++parsed->UseCount;
        FStore->Add(std::move(parsed));
    }
    // Removed before the preloading loop below, so neither value is followed from the leaf.
    dict->Remove("/Parent");
    dict->Remove("/B");
    // Inherited keys only fill what the leaf lacks; a leaf's own /Rotate or /MediaBox stays.
    if (inherited)
        for (int i = 0; i < inherited->Count(); ++i)
            if (dict->IndexOf(inherited->Key(i)->Value) < 0) {
                const TzpPDFObject* value = inherited->Value(i);
                dict->Add(inherited->Key(i)->Value, BudgetedCopy(value));
            }
    for (int i = 0; i < dict->Count(); ++i)
        if (dict->Key(i)->Value != "/Annots") PreloadReferences(dict->Value(i));
    Pages.push_back(node);
}

// Accepts an array, a dictionary whose /D is an array or a reference to one, or a reference to
// either, which is resolved and handled again. Anything else throws EUnexpectedError.
void TzpCustomPDFDocument::AddNamedDest(std::string name, TzpPDFObject* value) {
    TzpResolved<TzpPDFArrayObject> dest;
    if (auto* ref = Cast<TzpPDFIndirectReference>(value)) {
        TzpPDFObjectPtr resolved = ResolveValue(*ref);
        ChargeCopies(resolved.get());
        AddNamedDest(std::move(name), resolved.get());
        return;
    }
    if (auto* array = Cast<TzpPDFArrayObject>(value)) {
        dest = TzpResolved<TzpPDFArrayObject>(array);
    } else if (auto* dict = Cast<TzpPDFDictObject>(value)) {
        TzpPDFObject* d = dict->Lookup("/D");
        if (auto* dRef = Cast<TzpPDFIndirectReference>(d)) {
            TzpPDFObjectPtr resolved = ResolveValue(*dRef);
            ChargeCopies(resolved.get());
            if (resolved && resolved->IsArray()) {
                auto* array = static_cast<TzpPDFArrayObject*>(resolved.get());
                // Keeps both the array pointer and ownership of the resolved object, so the
                // pointer stays valid until it is copied below.
                dest = TzpResolved<TzpPDFArrayObject>(array, std::move(resolved));
            }
        } else if (auto* array = Cast<TzpPDFArrayObject>(d)) {
            dest = TzpResolved<TzpPDFArrayObject>(array);
        }
    }
    if (!dest) throw EUnexpectedError(std::string(msg::UnexpectedObject));
    // The first definition of a name wins. A later duplicate is dropped silently, but only after
    // it has passed the checks above, so an invalid duplicate still throws.
    if (FNamedDestIndex.contains(name)) return;
    // The index maps a name to a position in FNamedDests, so entries there must keep their order
    // for FindNamedDest to stay correct.
    FNamedDestIndex.emplace(name, FNamedDests.size());
    FNamedDests.push_back({std::move(name), std::unique_ptr<TzpPDFArrayObject>(
                                                static_cast<TzpPDFArrayObject*>(BudgetedCopy(dest.get()).release()))});
}

const TzpPDFArrayObject* TzpCustomPDFDocument::FindNamedDest(std::string_view name) const {
    const auto it = FNamedDestIndex.find(std::string(name));
    return it == FNamedDestIndex.end() ? nullptr : FNamedDests[it->second].Dest.get();
}

void TzpCustomPDFDocument::ReadDests(TzpPDFObject* dests) {
    auto dict = ResolveDict(dests);
    if (!dict) return;
    // There is no catch for each entry here, unlike in ReadNameTree, so the first entry that is
    // not a destination ends the whole /Dests read inside Tolerating.
    for (int i = 0; i < dict->Count(); ++i) AddNamedDest(dict->Key(i)->GetName(), dict->Value(i));
}

void TzpCustomPDFDocument::ReadNameTree(TzpPDFObject* node, int depth, std::unordered_set<std::int32_t>& visited) {
    if (!node || depth > kMaxNameTreeDepth) return;
    // Only indirect nodes are tracked; a direct kid is read every time it is met.
    if (const auto* ref = Cast<TzpPDFIndirectReference>(node); ref && !visited.insert(ref->ObjectNumber).second) return;
    auto dict = ResolveDict(node);
    if (!dict) return;
    if (auto names = ResolveArray(dict->Lookup("/Names"))) {
        // The array holds key and value pairs. A trailing key with no value is ignored; with 5
        // items, the pairs are (0,1) and (2,3), and item 4 is dropped.
        for (int i = 0; i + 1 < names->Count(); i += 2) {
            auto key = ResolveString(names->Item(i));
            if (!key) continue;
            try {
                AddNamedDest(key->GetBytes(), names->Item(i + 1));
            } catch (const EUnexpectedError&) {
                Warning("Named destination " + key->GetBytes() + " is not a destination");
            }
        }
    }
    if (auto kids = ResolveArray(dict->Lookup("/Kids")))
        for (int i = 0; i < kids->Count(); ++i) ReadNameTree(kids->Item(i), depth + 1, visited);
}

void TzpCustomPDFDocument::ReadOutlines(TzpPDFObject* outlines) {
    auto root = ResolveDict(outlines);
    if (!root) return;
    // Walk /First and /Next chains with an explicit stack; every item is
    // visited once, so a chain that loops ends.
    std::unordered_set<std::int32_t> visited;
    // Charged once for each attempted item, before any check that it resolves.
    int budget = kMaxOutlineItems;
    struct Level {
        TzpPDFObject* next;
        std::vector<TzpOutlineItem>* into;
        TzpResolved<TzpPDFDictObject> holder;
    };
    std::vector<Level> stack;
    // Each level holds the next sibling to visit in one chain and the vector its items join. Its
    // holder owns the last resolved item, because next points into that item.
    stack.push_back({root->Lookup("/First"), &FOutlines, {}});
    while (!stack.empty()) {
        // This is a reference into stack, and the push_back at the end of the loop may reallocate
        // the stack. Every use of level therefore comes before that push.
        Level& level = stack.back();
        auto* ref = Cast<TzpPDFIndirectReference>(level.next);
        // Any of these ends the rest of this chain; the enclosing chain then resumes with its next
        // sibling.
        if (!ref || !visited.insert(ref->ObjectNumber).second || --budget < 0 ||
            static_cast<int>(stack.size()) > kMaxNestingDepth) {
            stack.pop_back();
            continue;
        }
        auto item = ResolveDict(ref);
        if (!item) {
            stack.pop_back();
            continue;
        }
        TzpOutlineItem entry;
        if (auto title = ResolveString(item->Lookup("/Title"))) entry.Title = DecodeTextString(*title);
        // /Dest is preferred over /A, and entry.Dest holds whichever is found.
        if (TzpPDFObject* dest = item->Lookup("/Dest")) entry.Dest = dest->Clone();
        else if (TzpPDFObject* action = item->Lookup("/A")) entry.Dest = action->Clone();
        level.into->push_back(std::move(entry));
        // This pointer stays valid because the child level is finished before its parent chain
        // adds another sibling to the same vector.
        std::vector<TzpOutlineItem>* children = &level.into->back().Children;
        level.next = item->Lookup("/Next");
        TzpPDFObject* first = item->Lookup("/First");
        level.holder = std::move(item);
        if (first) stack.push_back({first, children, {}});
    }
}

void TzpCustomPDFDocument::ReadInfo() {
    // Leaves an FInfo that is already set untouched, and does nothing when the trailer has no
    // /Info.
    if (FInfo.Dict || !Trailer.Info) return;
    auto info = ResolveDict(Trailer.Info.get());
    if (info) FInfo.Dict.reset(static_cast<TzpPDFDictObject*>(info->Clone().release()));
}

}  // namespace tolvane
