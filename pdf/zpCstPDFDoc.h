// The PDF document component: opens a file, reads its cross-references,
// asks for a password when needed, reads the catalog and page tree, and
// keeps every object a page refers to in the store, so that later work never
// reads the file again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/zpAcroForm.h"
#include "base/zpClasses.h"
#include "pdf/zpMappedFile.h"
#include "pdf/zpMemoryStream.h"
#include "pdf/zpPDFCatalog.h"
#include "pdf/zpPDFCrypt.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFObjects.h"
#include "base/zpPDFTypes.h"
#include "pdf/zpResolved.h"
#include "pdf/zpStreamReader.h"

namespace tolvane {

class TzpCustomPDFDocument;

using TzpPasswordEvent =
    std::function<void(TzpCustomPDFDocument& sender, std::string& password, bool& doContinue, int tries)>;
using TzpWarningEvent = std::function<void(TzpCustomPDFDocument& sender, const std::string& warning)>;
using TzpStatusMessageEvent = std::function<void(TzpCustomPDFDocument& sender, const std::string& statMsg)>;
using TzpProgressEvent = std::function<void(TzpCustomPDFDocument& sender, int percentage)>;
using TzpNotifyEvent = std::function<void(TzpCustomPDFDocument& sender)>;

// One in-use entry of a classic cross-reference section (Type 'n'; 0 marks an empty slot).
struct TzpXRefItem {
    std::int64_t Offset = 0;
    std::int32_t Generation = 0;
    char Type = 0;
    std::int32_t ObjectNumber = 0;
};

// One entry of a cross-reference stream: type 0 free, 1 in use, 2 compressed.
struct TzpXRefStmItem {
    bool Present = false;
    std::int32_t Type = 0;
    std::int64_t Field2 = 0;  // offset, or the number of the containing object stream
    std::int64_t Field3 = 0;  // generation, or the index inside the object stream
};

struct TzpNamedDest {
    std::string Name;
    std::unique_ptr<TzpPDFArrayObject> Dest;
};

class TzpCustomPDFDocument : public TzpComponent {
public:
    TzpCustomPDFDocument();
    ~TzpCustomPDFDocument() override;
    TzpCustomPDFDocument(const TzpCustomPDFDocument&) = delete;
    TzpCustomPDFDocument& operator=(const TzpCustomPDFDocument&) = delete;

    // Loading.
    bool LoadFromFile(const std::string& fileName);
    // Loads a file already in memory (WorkFileName stays as it is).
    bool LoadFromData(std::unique_ptr<TzpMemoryStream> data);
    void Close();

    bool IsLoaded() const { return FIsLoaded; }
    bool IsEncrypted() const { return FIsEncrypted; }
    TzpPDFVersion PDFVersion() const { return FPDFVersion; }
    int PageCount() const { return static_cast<int>(Pages.size()); }
    TzpPageMode PageMode() const { return FPageMode; }
    TzpPageLayout PageLayout() const { return FPageLayout; }
    const std::string& Filename() const { return FFilename; }
    // Setting a name loads that file; setting it empty only clears it.
    void SetFilename(const std::string& name);
    const std::string& WorkFileName() const { return FWorkFileName; }
    const TzpPDFViewerPreferences& ViewerPreferences() const { return Catalog.ViewerPreferences; }
    TzpPDFEncryptionSettings& Encryption() { return *FEncryption; }
    const TzpPDFInfo& Info() const { return FInfo; }
    bool IsOwner() const { return !FDecryptor || FDecryptor->IsOwner(); }
    const TzpPDFDecrypt* Decryptor() const { return FDecryptor.get(); }
    // Set when an encrypted file's password was refused.
    bool PasswordRefused() const { return FPasswordRefused; }
    std::int32_t DocumentId() const { return FDocumentId; }

    TzpMeasurementUnit MeasurementUnit = TzpMeasurementUnit::muPixels;
    // The largest decoded size of one stream.
    std::size_t MaxStreamSize = kDefaultMaxStreamSize;

    TzpPasswordEvent OnPassword;
    TzpWarningEvent OnWarning;
    // Tells OnWarning of a problem that does not stop the work (the reader's
    // and the renderer's).
    void Warning(const std::string& text);
    TzpStatusMessageEvent OnStatusMessage;
    TzpProgressEvent OnIOProgress;
    TzpNotifyEvent OnBeginRead;
    TzpNotifyEvent OnEndRead;

    // Pages, numbered from 1.
    TzpPDFIndirectObject* Page(int number) const;
    TzpPDFDictObject* PageDict(int number) const;
    std::array<double, 4> GetMediaBox(TzpMeasurementUnit unit, int number) const;
    int GetRotation(int number) const;
    std::array<double, 2> GetPageSize(int number, TzpMeasurementUnit unit) const;
    std::array<double, 4> GetPageBox(int number, TzpMeasurementUnit unit) const;
    static double PointsToUnit(TzpMeasurementUnit unit, double value);
    static double UnitToPoints(TzpMeasurementUnit unit, double value);

    // Resolution through the store and, while loading, the file.
    TzpResolved<TzpPDFDictObject> ResolveDict(TzpPDFObject* object, bool keep = false);
    TzpResolved<TzpPDFArrayObject> ResolveArray(TzpPDFObject* object, bool keep = false);
    TzpResolved<TzpPDFStringObject> ResolveString(TzpPDFObject* object);
    TzpResolved<TzpPDFNameObject> ResolveName(TzpPDFObject* object);
    // A copy of the referenced object's value (none when it cannot be found).
    TzpPDFObjectPtr ResolveValue(const TzpPDFIndirectReference& reference);
    // A deep copy with every reference replaced by a copy of its value.
    TzpPDFObjectPtr ResolveDeep(const TzpPDFObject* object);
    // Loads every object reachable from the object into the store.
    void PreloadReferences(TzpPDFObject* object);
    // Decoded data of a stream (its /Filter resolved through the store).
    std::unique_ptr<TzpMemoryStream> DecodeStream(const TzpPDFStreamObject& stream);

    TzpPDFObjectStore& Store() { return *FStore; }
    const std::vector<TzpNamedDest>& NamedDests() const { return FNamedDests; }
    const std::vector<TzpOutlineItem>& Outlines() const { return FOutlines; }
    const std::vector<std::unique_ptr<TzpAcroFormField>>* FormFields() const { return FFormFields.get(); }

    // Cross-reference state (read by tests and tools).
    const std::vector<TzpXRefItem>& XRefTable() const { return FXRefTable; }
    const std::vector<TzpXRefStmItem>& XRefStream() const { return FXRefStream; }
    std::int64_t LookupOffset(std::int32_t objectNumber) const;

protected:
    virtual void ClearDocument();
    virtual void InitDocument();

    TzpPDFCatalog Catalog;
    TzpPDFTrailer Trailer;
    std::vector<TzpPDFIndirectObject*> Pages;  // owned by the store

private:
    // Cross-references and object loading.
    bool Load(const std::uint8_t* bytes, std::size_t size, std::unique_ptr<TzpMappedFile> file,
              std::unique_ptr<TzpMemoryStream> data);
    void ReadDocument(const std::uint8_t* bytes, std::size_t size);
    void ReadClassicXRef(std::int64_t offset);
    void ReadStreamXRef(std::int64_t offset);
    void ReadXRefSection(std::int64_t offset, int depth);
    void ReadXRefTable(std::int64_t offset, int depth);
    void ReadXRefStream(std::int64_t offset, int depth);
    void TakeTrailerValues(const TzpPDFDictObject& trailer);
    void SetIdArray();
    void ReadObjectStreams();
    // Scans the file for objects and trailers in place of its cross-reference
    // data (once per load); true when a catalog is known afterwards.
    bool RebuildXRef(const std::string& reason);
    void ReadXRefData();
    // Whether member `number` of object stream `streamNumber` is the newest
    // definition of that object.
    bool IsCurrentMember(std::int32_t number, std::int64_t streamNumber) const;
    void SetXRefItem(std::int64_t number, const TzpXRefItem& item);
    void SetXRefStmItem(std::int64_t number, const TzpXRefStmItem& item);
    std::unique_ptr<TzpPDFIndirectObject> ReadIndirectObjectAt();
    std::unique_ptr<TzpPDFIndirectObject> ReadObjectAtOffset(std::int64_t offset);
    // The object the cross-reference lists under number, rebuilding the
    // cross-reference when it is not there; null for an object nested too
    // deep to parse (with a warning).
    std::unique_ptr<TzpPDFIndirectObject> ReadObjectByNumber(std::int32_t number);
    std::unique_ptr<TzpPDFIndirectObject> ReadListedObject(std::int32_t number);
    // The stored object (use counted) or the object read from the file.
    TzpPDFIndirectObject* FindStored(std::int32_t number, std::int32_t generation);
    TzpPDFIndirectObject* LoadIntoStore(const TzpPDFIndirectReference& reference);
    template <typename T>
    TzpResolved<T> ResolveContainer(TzpPDFObject* object, bool keep);
    TzpPDFObjectPtr ResolveDeepAt(const TzpPDFObject* object, int depth, int& budget,
                                  std::unordered_set<std::int32_t>& path);
    // Counts the objects of a value against the catalog copy budget
    // (ELimitExceeded once it is spent); the copy form also copies it.
    void ChargeCopies(const TzpPDFObject* object);
    TzpPDFObjectPtr BudgetedCopy(const TzpPDFObject* object);

    // Password and catalog.
    bool TryOpen(const std::string& password);
    bool PasswordCheck(const std::string& password);
    void ReadCatalog();
    // The catalog's dictionary from the store or the file (held by `parsed`
    // when read), or none.
    TzpPDFDictObject* FindCatalog(std::unique_ptr<TzpPDFIndirectObject>& parsed);
    void ReadCatalogEntries(TzpPDFDictObject& catalog);
    // Runs one optional part of loading; its reader errors become a warning.
    template <typename Step>
    void Tolerating(const std::string& what, Step&& step);
    void TraversePages(std::int32_t objectNumber, const TzpPDFDictObject* inherited, int depth);
    void ReadDests(TzpPDFObject* dests);
    void ReadNameTree(TzpPDFObject* node, int depth, std::unordered_set<std::int32_t>& visited);
    void AddNamedDest(std::string name, TzpPDFObject* value);
    const TzpPDFArrayObject* FindNamedDest(std::string_view name) const;
    void ReadOutlines(TzpPDFObject* outlines);
    void ReadInfo();
    const TzpPDFObject* PageBoxValue(int number) const;

    // Form fields.
    void ReadAcroForm(TzpPDFDictObject& catalog);
    void CollectField(TzpAcroFormField* parent, const std::u16string& parentName, const std::string& da,
                      const TzpPDFDictObject* fonts, const TzpPDFIndirectReference& reference, int depth);
    void CollectStates(TzpAcroFormField& field, const TzpPDFDictObject& node);
    void SetFieldValue(TzpAcroFormField& field, const TzpPDFDictObject& node);

    void Status(const std::string& text);
    void Progress(int percentage);

    std::int32_t FDocumentId = 0;
    bool FIsLoaded = false;
    bool FIsEncrypted = false;
    bool FPasswordRefused = false;
    bool FObjectStreamsPending = false;
    bool FObjectStreamsRead = false;
    bool FRebuilt = false;
    // Object streams the rebuild found: their members count unless another
    // definition of the same object is known.
    std::vector<std::int32_t> FScannedObjectStreams;
    // The last object the rebuild found with /Type /Catalog (-1 for none).
    std::int32_t FScannedCatalog = -1;
    TzpPDFVersion FPDFVersion = TzpPDFVersion::pvPDF14;
    TzpPageMode FPageMode = TzpPageMode::pmNone;
    TzpPageLayout FPageLayout = TzpPageLayout::plNone;
    std::string FFilename;
    std::string FWorkFileName;

    std::unique_ptr<TzpMappedFile> FFile;
    std::unique_ptr<TzpMemoryStream> FFileData;
    std::unique_ptr<TzpPDFStreamReader> FReader;
    std::unique_ptr<TzpPDFObjectStore> FStore;
    std::vector<TzpXRefItem> FXRefTable;
    std::vector<TzpXRefStmItem> FXRefStream;
    std::unordered_set<std::int64_t> FXRefOffsetsRead;
    TzpPDFObjectPtr FPendingId;
    bool FIdKnown = false;
    bool FInfoKnown = false;
    bool FEncryptKnown = false;

    std::unique_ptr<TzpPDFEncryptionSettings> FEncryption;
    std::unique_ptr<TzpPDFDecrypt> FDecryptor;
    TzpPDFInfo FInfo;
    std::vector<TzpNamedDest> FNamedDests;
    std::unordered_map<std::string, std::size_t> FNamedDestIndex;
    std::vector<TzpOutlineItem> FOutlines;
    std::unique_ptr<std::vector<std::unique_ptr<TzpAcroFormField>>> FFormFields;
    std::unordered_set<std::int32_t> FPageNodesSeen;
    // Field nodes the form walk has met: one met again (a shared kid, a kid
    // that is an ancestor) is not walked again, so the walk stays linear.
    std::unordered_set<std::int32_t> FFieldNodesSeen;

    bool FPreloading = false;
    // Set while the objects named by a stream's /Length and /Length1 load.
    bool FLoadingLength = false;
    // Objects the catalog may still copy (kMaxCatalogCopies at its start).
    std::int64_t FCopiesLeft = kMaxCatalogCopies;
};

class TzpExPDFDocument : public TzpCustomPDFDocument {};

}  // namespace tolvane
