/*
 * Implements loading and page geometry for the PDF document component. LoadFromFile and
 * LoadFromData first close any loaded document, then pass the bytes and their owner to Load. Load
 * reads the cross-reference data, then either reads the catalog directly or opens the file through
 * TryOpen with or without a password. The file and reader are released when Load ends, whether it
 * returns or throws. InitDocument sets up an empty document and ClearDocument frees one; Close
 * runs them in that order. The page accessors number pages from 1 and turn the box numbers held in
 * the store from points into the unit asked for.
 */
#include "pdf/zpCstPDFDoc.h"

#include <filesystem>

#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFValues.h"
#include "base/zpPDFUtils.h"

namespace tolvane {


// Running InitDocument here gives a new document a store and encryption settings before any load.
TzpCustomPDFDocument::TzpCustomPDFDocument() { InitDocument(); }

TzpCustomPDFDocument::~TzpCustomPDFDocument() = default;

void TzpCustomPDFDocument::InitDocument() {
    // Every init, and so every Close, gives the document a new id.
    FDocumentId = NextDocumentId();
    FIsLoaded = false;
    FIsEncrypted = false;
    FObjectStreamsPending = false;
    FObjectStreamsRead = false;
    FRebuilt = false;
    FScannedObjectStreams.clear();
    FScannedCatalog = -1;
    FWorkFileName.clear();
    FStore = std::make_unique<TzpPDFObjectStore>();
    Pages.clear();
    FXRefTable.clear();
    FXRefStream.clear();
    FXRefOffsetsRead.clear();
    // The default encryption settings are set to the 40-bit level.
    FEncryption = std::make_unique<TzpPDFEncryptionSettings>();
    FEncryption->SetLevel(TzpPDFEncryptionLevel::el40bit);
    FDecryptor.reset();
    FPDFVersion = TzpPDFVersion::pvPDF14;
    FPageMode = TzpPageMode::pmNone;
    FPageLayout = TzpPageLayout::plNone;
    FInfo = TzpPDFInfo();
    Catalog = TzpPDFCatalog();
    Trailer = TzpPDFTrailer();
    FPendingId.reset();
    FIdKnown = FInfoKnown = FEncryptKnown = false;
    FPageNodesSeen.clear();
}

// Leaves FStore and FEncryption null, so Store() and Encryption() must not be used until
// InitDocument runs again.
void TzpCustomPDFDocument::ClearDocument() {
    FReader.reset();
    FFile.reset();
    FFileData.reset();
    Pages.clear();
    FStore.reset();
    FOutlines.clear();
    FNamedDests.clear();
    FNamedDestIndex.clear();
    FFormFields.reset();
    Trailer = TzpPDFTrailer();
    Catalog = TzpPDFCatalog();
    FInfo = TzpPDFInfo();
    FEncryption.reset();
    FDecryptor.reset();
    FXRefTable.clear();
    FXRefStream.clear();
    FPreloading = false;
}

void TzpCustomPDFDocument::Close() {
    // This order is needed: InitDocument recreates the store and encryption settings that
    // ClearDocument has just freed.
    ClearDocument();
    InitDocument();
}

void TzpCustomPDFDocument::SetFilename(const std::string& name) {
    FFilename = name;
    // An empty name is only stored; it loads nothing and closes nothing.
    if (!name.empty()) LoadFromFile(name);
}

bool TzpCustomPDFDocument::LoadFromFile(const std::string& fileName) {
    if (FIsLoaded) Close();
    const std::filesystem::path path(fileName);
    // A name with no extension gets ".pdf": "report" becomes "report.pdf", while "a.b" is kept as
    // it is.
    FWorkFileName = path.has_extension() ? fileName : fileName + ".pdf";
    std::error_code ec;
    // The error_code form makes a missing or unreadable path report false instead of throwing, so
    // the EFileNotFound below is what the caller sees.
    if (!std::filesystem::is_regular_file(FWorkFileName, ec))
        throw EFileNotFound(FWorkFileName + " " + "File Not Found");
    // Filename is set from the work name only when no name was given through SetFilename.
    if (FFilename.empty()) FFilename = FWorkFileName;
    auto file = std::make_unique<TzpMappedFile>(FWorkFileName);
    // The pointer is taken before the mapping moves into Load. Moving the unique_ptr leaves the
    // mapped bytes where they are, and FFile keeps them alive while Load runs.
    const std::uint8_t* bytes = file->Data();
    const std::size_t size = file->Size();
    return Load(bytes, size, std::move(file), nullptr);
}

bool TzpCustomPDFDocument::LoadFromData(std::unique_ptr<TzpMemoryStream> data) {
    if (FIsLoaded) {
        // Close clears FWorkFileName through InitDocument, so the name is saved and put back.
        const std::string workFileName = FWorkFileName;
        Close();
        FWorkFileName = workFileName;
    }
    const std::uint8_t* bytes = data->Data().data();
    const std::size_t size = data->Size();
    return Load(bytes, size, nullptr, std::move(data));
}

bool TzpCustomPDFDocument::Load(const std::uint8_t* bytes, std::size_t size, std::unique_ptr<TzpMappedFile> file,
                                std::unique_ptr<TzpMemoryStream> data) {
    // Cleared first, so a refusal from an earlier load does not carry over.
    FPasswordRefused = false;
    // The file is read only while it loads.
    struct ReleaseFile {
        TzpCustomPDFDocument& doc;
        ~ReleaseFile() {
            doc.FReader.reset();
            doc.FFile.reset();
            doc.FFileData.reset();
        }
    } release{*this};
    FFile = std::move(file);
    FFileData = std::move(data);
    ReadDocument(bytes, size);

    // An unencrypted file reads its catalog at once. An encrypted file asks OnPassword when a
    // handler is set, and otherwise tries the empty password once.
    if (!FIsEncrypted) {
        ReadCatalog();
    } else if (OnPassword) {
        std::string password;
        bool doContinue = true;
        int tries = 0;
        bool opened = false;
        // tries counts from 0, and the handler may change the password. The loop ends on success
        // or when doContinue is cleared. For example, a wrong password then the right one fails at
        // tries 0, opens at tries 1, and leaves PasswordRefused false.
        do {
            OnPassword(*this, password, doContinue, tries);
            if (doContinue) {
                opened = TryOpen(password);
            } else {
                // Giving up closes the document, which resets FIsLoaded to false, so Load returns
                // false.
                Close();
            }
            ++tries;
        } while (!opened && doContinue);
        FPasswordRefused = !opened;
    } else {
        FPasswordRefused = !TryOpen(std::string());
    }
    return FIsLoaded;
}

bool TzpCustomPDFDocument::TryOpen(const std::string& password) {
    // The password is checked only for an encrypted file; otherwise the method goes straight on to
    // object streams and the catalog.
    if (FIsEncrypted && !PasswordCheck(password)) return false;
    // Object streams of an encrypted file are read once the key is known.
    if (FObjectStreamsPending) {
        // The flag is cleared before the read, so if ReadObjectStreams throws, a later call does
        // not read the streams again.
        FObjectStreamsPending = false;
        ReadObjectStreams();
    }
    ReadCatalog();
    return true;
}

bool TzpCustomPDFDocument::PasswordCheck(const std::string& password) {
    // Raises when the trailer's /Encrypt is not a dictionary.
    const auto* encrypt = Cast<TzpPDFDictObject>(Trailer.Encrypt.get());
    if (!encrypt) throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
    FDecryptor = TzpPDFDecrypt::FromEncryptDict(*encrypt, Trailer.ID.get());
    // The decryptor is rebuilt from /Encrypt and /ID on each attempt and handed to the reader
    // while the reader is still open.
    if (FReader) FReader->Decryptor = FDecryptor.get();
    if (FDecryptor->CheckPassword(*FEncryption, password)) return true;
    // Crypt filters that protect only embedded files (/EFF, with strings and
    // streams Identity) leave the document itself readable without a password.
    if (FDecryptor->DecryptsStreams() || FDecryptor->DecryptsStrings()) return false;
    Warning("Only embedded files are encrypted: the document opens without their password");
    return true;
}

// The three notifications do nothing when their handler is unset.
void TzpCustomPDFDocument::Warning(const std::string& text) {
    if (OnWarning) OnWarning(*this, text);
}

void TzpCustomPDFDocument::Status(const std::string& text) {
    if (OnStatusMessage) OnStatusMessage(*this, text);
}

void TzpCustomPDFDocument::Progress(int percentage) {
    if (OnIOProgress) OnIOProgress(*this, percentage);
}

// ---- Pages and boxes ----

TzpPDFIndirectObject* TzpCustomPDFDocument::Page(int number) const {
    // Numbers run from 1. An out-of-range number raises EListError with the zero-based index, so
    // page 0 reports -1.
    if (number < 1 || number > PageCount())
        throw EListError(FormatMessage(msg::ListIndexOutOfBounds, number - 1));
    return Pages[static_cast<std::size_t>(number - 1)];
}

TzpPDFDictObject* TzpCustomPDFDocument::PageDict(int number) const {
    return Cast<TzpPDFDictObject>(Page(number)->Value.get());
}

double TzpCustomPDFDocument::PointsToUnit(TzpMeasurementUnit unit, double value) {
    switch (unit) {
        // There are 72 points to an inch, 2.83464 to a millimetre and 20 twips to a point. For
        // example, 612 points is 8.5 inches, or 816 pixels at a ScreenDPI of 96.
        case TzpMeasurementUnit::muPixels: return value * ScreenDPI / 72.0;
        case TzpMeasurementUnit::muPoints: return value;
        case TzpMeasurementUnit::muInches: return value / 72.0;
        case TzpMeasurementUnit::muMM: return value / 2.83464;
        case TzpMeasurementUnit::muTwips: return value / 0.05;
    }
    // An enum value outside the cases is returned unchanged.
    return value;
}

double TzpCustomPDFDocument::UnitToPoints(TzpMeasurementUnit unit, double value) {
    switch (unit) {
        // This is the inverse of PointsToUnit: for example, 1 mm gives 2.83464 points and 20 twips
        // give 1 point.
        case TzpMeasurementUnit::muPixels: return value / (ScreenDPI / 72.0);
        case TzpMeasurementUnit::muPoints: return value;
        case TzpMeasurementUnit::muInches: return value * 72.0;
        case TzpMeasurementUnit::muMM: return value * 2.83464;
        case TzpMeasurementUnit::muTwips: return value * 0.05;
    }
    return value;
}

namespace {

// A page without a media box anywhere in its ancestry is taken as US Letter;
// a box that is no array of four numbers raises.
std::array<double, 4> BoxNumbers(const TzpPDFObjectStore& store, const TzpPDFObject* box) {
    // A missing box gives 612 by 792 points. Entries after the fourth are ignored.
    if (!box) return {0, 0, 612, 792};
    const auto* numbers = pdfvalues::ArrayOf(&store, box);
    if (!numbers || numbers->Count() < 4) throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const auto number = pdfvalues::NumberOf(&store, numbers->Item(i));
        if (!number) throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
        out[static_cast<std::size_t>(i)] = *number;
    }
    return out;
}

}  // namespace

std::array<double, 4> TzpCustomPDFDocument::GetMediaBox(TzpMeasurementUnit unit, int number) const {
    // Unlike GetPageBox, this method takes the unit first and raises EInvalidPageError for a bad
    // page number.
    if (number < 1 || number > PageCount()) throw EInvalidPageError(FormatMessage("Invalid page number (%d)", number));
    auto box = BoxNumbers(*FStore, PageDict(number)->Lookup("/MediaBox"));
    for (double& v : box) v = PointsToUnit(unit, v);
    return box;
}

int TzpCustomPDFDocument::GetRotation(int number) const {
    if (number < 1 || number > PageCount()) throw EInvalidPageError(FormatMessage("Invalid page number (%d)", number));
    TzpPDFObject* rotate = PageDict(number)->Lookup("/Rotate");
    // A /Rotate that is absent or resolves to nothing gives 0. A non-integer such as 90.0 raises.
    // The value is returned as stored, so 450 or -90 are not normalised.
    if (!rotate) return 0;
    rotate = FStore->ResolveFull(rotate);
    if (!rotate) return 0;
    if (const auto* i = Cast<TzpPDFIntegerObject>(rotate)) return i->Value;
    throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
}

const TzpPDFObject* TzpCustomPDFDocument::PageBoxValue(int number) const {
    const TzpPDFDictObject* page = PageDict(number);
    // The crop box, when present, is used in place of the media box.
    if (const TzpPDFObject* crop = page->Lookup("/CropBox")) return crop;
    return page->Lookup("/MediaBox");
}

std::array<double, 4> TzpCustomPDFDocument::GetPageBox(int number, TzpMeasurementUnit unit) const {
    // A bad page number raises EListError here, through Page.
    auto box = BoxNumbers(*FStore, PageBoxValue(number));
    for (double& v : box) v = PointsToUnit(unit, v);
    return box;
}

std::array<double, 2> TzpCustomPDFDocument::GetPageSize(int number, TzpMeasurementUnit unit) const {
    const auto box = BoxNumbers(*FStore, PageBoxValue(number));
    // Width and height are the differences of opposite corners: [0 0 612 792] gives 612 by 792
    // points. Reversed corners give negative sizes, and the page's rotation is not applied.
    return {PointsToUnit(unit, box[2] - box[0]), PointsToUnit(unit, box[3] - box[1])};
}

}  // namespace tolvane
