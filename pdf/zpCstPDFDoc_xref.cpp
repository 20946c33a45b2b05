// Cross-reference tables and streams, trailers and object streams.
#include <algorithm>

#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpFilters.h"
#include "pdf/zpPDFValues.h"
#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

// Cross-reference sections chained by /Prev and /XRefStm.
constexpr int kMaxXRefSections = 4096;

// Takes an int, so a peeked value outside the digit range, whatever its kind, simply fails the
// test.
bool IsDigitByte(int c) { return c >= '0' && c <= '9'; }

// Lets a section start after leading whitespace. For example, a newline followed by xref trims to
// xref.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsObjectWhiteSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsObjectWhiteSpace(s.back())) s.remove_suffix(1);
    return s;
}

// An integer written in place (a reference counts as none).
std::int64_t IntegerValue(const TzpPDFObject* object, std::int64_t fallback) {
    // fallback is returned whenever IntegerOf yields no value, including for null.
    return pdfvalues::IntegerOf(nullptr, object).value_or(fallback);
}

void CheckObjectNumber(std::int64_t number) {
    // Bounds every number before it becomes a vector index, so no table grows beyond
    // kMaxObjectNumber + 1 slots.
    if (number < 0 || number > kMaxObjectNumber)
        throw ELimitExceeded(LimitMessage("object number in cross-reference", kMaxObjectNumber));
}

// The number of entry k of a subsection starting at first. A first number
// already past the limit stands for every entry, so the sum cannot overflow.
std::int64_t EntryNumber(std::int64_t first, std::int64_t k) { return first > kMaxObjectNumber ? first : first + k; }

}  // namespace

void TzpCustomPDFDocument::ReadDocument(const std::uint8_t* bytes, std::size_t size) {
    // The outer handler drops the reader on any failure, so a failed load leaves no reader behind.
    try {
        FReader = std::make_unique<TzpPDFStreamReader>(bytes, size, FDocumentId);
        FPDFVersion = FReader->ReadHeader();
        try {
            ReadXRefData();
            // A negative root number means no trailer supplied a /Root reference, which sends the
            // load to the rebuild.
            if (Trailer.RootObjectNumber < 0) throw EPDFFileCorruptedError("no /Root in the trailer");
        } catch (const std::exception& e) {
            // Whatever the damaged data gave is dropped; the scan decides.
            const std::string reason = e.what();
            // Trailer state and the Known flags are reset so that nothing the damaged sections
            // gave mixes with what the scan finds.
            Trailer = TzpPDFTrailer();
            FPendingId.reset();
            FIdKnown = FInfoKnown = FEncryptKnown = false;
            // If the scan also fails, the original error from the cross-reference is rethrown.
            if (!RebuildXRef(reason)) throw;
            SetIdArray();
            // Set only if the scan found object streams and they have not already been read.
            FObjectStreamsPending = !FScannedObjectStreams.empty() && !FObjectStreamsRead;
            FStore->HighestNumber = static_cast<std::int32_t>(FXRefTable.size());
        }
        if (Trailer.Encrypt && !Trailer.Encrypt->IsNull()) {
            // Replaced by a deep copy with every reference resolved, so the encryption dictionary
            // holds no references.
            Trailer.Encrypt = ResolveDeep(Trailer.Encrypt.get());
            FIsEncrypted = true;
        }
        // An encrypted file's object streams wait for its key.
        if (FObjectStreamsPending && !FIsEncrypted) {
            FObjectStreamsPending = false;
            ReadObjectStreams();
        }
        FIsLoaded = true;
    } catch (...) {
        FReader.reset();
        throw;
    }
}

void TzpCustomPDFDocument::ReadXRefData() {
    const std::int64_t startXRef = FReader->FindStartXRef();
    // A negative startxref offset is clamped to the start of the file.
    FReader->Seek(static_cast<std::size_t>(std::max<std::int64_t>(startXRef, 0)));
    const std::string_view ahead = FReader->PeekBytes(5);
    // Five bytes are peeked so that xref preceded by one whitespace byte is still recognised. A
    // leading digit instead starts an "N G obj" header of a cross-reference stream.
    if (ahead.substr(0, 4) == "xref" || Trimmed(ahead) == "xref") {
        ReadClassicXRef(startXRef);
    } else if (IsDigitByte(FReader->PeekByte())) {
        ReadStreamXRef(startXRef);
    } else {
        throw EPDFFileCorruptedError(std::string(msg::FileCorrupted));
    }
}

void TzpCustomPDFDocument::ReadClassicXRef(std::int64_t offset) {
    ReadXRefTable(offset, 0);
    // Set when any stream entry is present, which a table can gain through /XRefStm.
    FObjectStreamsPending = std::any_of(FXRefStream.begin(), FXRefStream.end(),
                                        [](const TzpXRefStmItem& item) { return item.Present; });
    SetIdArray();
    // The table size is one more than the highest number it holds.
    FStore->HighestNumber = static_cast<std::int32_t>(FXRefTable.size());
}

void TzpCustomPDFDocument::ReadStreamXRef(std::int64_t offset) {
    Status("Reading Cross-Reference Stream Table");
    ReadXRefStream(offset, 0);
    FObjectStreamsPending = std::any_of(FXRefStream.begin(), FXRefStream.end(),
                                        [](const TzpXRefStmItem& item) { return item.Present; });
    SetIdArray();
    FStore->HighestNumber = static_cast<std::int32_t>(FXRefStream.size());
}

void TzpCustomPDFDocument::SetIdArray() {
    // The /ID value from the trailer is turned into the array once the cross-reference sections
    // have been read.
    if (!FPendingId) return;
    if (FPendingId->IsArray()) {
        Trailer.ID.reset(static_cast<TzpPDFArrayObject*>(FPendingId->Clone().release()));
    } else {
        // A reference is resolved to an array and copied. An empty resolution leaves Trailer.ID
        // unchanged.
        auto resolved = ResolveArray(FPendingId.get());
        if (resolved) Trailer.ID.reset(static_cast<TzpPDFArrayObject*>(resolved->Clone().release()));
    }
    FPendingId.reset();
}

void TzpCustomPDFDocument::TakeTrailerValues(const TzpPDFDictObject& trailer) {
    // Sections pass their trailers newest first (each does so before following /Prev), so the
    // first value seen wins. The Known flags and the root check stop older trailers from
    // overriding. /Root and /Info are taken only when they are references.
    if (Trailer.RootObjectNumber < 0) {
        if (const auto* root = Cast<TzpPDFIndirectReference>(trailer.Lookup("/Root")))
            Trailer.RootObjectNumber = root->ObjectNumber;
    }
    if (!FIdKnown) {
        if (const TzpPDFObject* id = trailer.Lookup("/ID")) {
            FPendingId = id->Clone();
            FIdKnown = true;
        } else if (!FPendingId) {
            // With no /ID found and none pending, any earlier ID is cleared.
            Trailer.ID.reset();
        }
    }
    if (!FEncryptKnown) {
        if (const TzpPDFObject* encrypt = trailer.Lookup("/Encrypt")) {
            Trailer.Encrypt = encrypt->Clone();
            FEncryptKnown = true;
        }
    }
    if (!FInfoKnown) {
        if (const auto* info = Cast<TzpPDFIndirectReference>(trailer.Lookup("/Info"))) {
            Trailer.Info = info->Clone();
            FInfoKnown = true;
        }
    }
}

void TzpCustomPDFDocument::ReadXRefSection(std::int64_t offset, int depth) {
    // An offset of 0 means no further section.
    if (offset == 0) return;
    // A /Prev that leads nowhere loses the older sections: the cross-reference
    // is incomplete and has to be rebuilt.
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= FReader->Size())
        throw ECrossReferenceError("/Prev " + std::to_string(offset) + " lies outside the file");
    FReader->Seek(static_cast<std::size_t>(offset));
    const std::string_view ahead = FReader->PeekBytes(5);
    if (ahead.substr(0, 4) == "xref" || Trimmed(ahead) == "xref")
        ReadXRefTable(offset, depth);
    else if (IsDigitByte(FReader->PeekByte()))
        ReadXRefStream(offset, depth);
    else
        throw ECrossReferenceError("/Prev " + std::to_string(offset) + " points at no cross-reference section");
}

void TzpCustomPDFDocument::SetXRefItem(std::int64_t number, const TzpXRefItem& item) {
    CheckObjectNumber(number);
    const auto slot = static_cast<std::size_t>(number);
    // Growth is bounded because CheckObjectNumber has already run.
    if (slot >= FXRefTable.size()) FXRefTable.resize(slot + 1);
    FXRefTable[slot] = item;
    // This section is newer than every section read before it: an older
    // stream entry for the same object no longer counts.
    if (slot < FXRefStream.size()) FXRefStream[slot] = TzpXRefStmItem{};
}

void TzpCustomPDFDocument::SetXRefStmItem(std::int64_t number, const TzpXRefStmItem& item) {
    CheckObjectNumber(number);
    const auto slot = static_cast<std::size_t>(number);
    if (slot >= FXRefStream.size()) FXRefStream.resize(slot + 1);
    FXRefStream[slot] = item;
    if (slot < FXRefTable.size()) FXRefTable[slot] = TzpXRefItem{};
}

void TzpCustomPDFDocument::ReadXRefTable(std::int64_t offset, int depth) {
    // depth counts sections followed through /Prev and /XRefStm. FXRefOffsetsRead turns a chain
    // that loops back into a warning and a return.
    if (depth > kMaxXRefSections) throw ELimitExceeded(LimitMessage("cross-reference sections", kMaxXRefSections));
    if (!FXRefOffsetsRead.insert(offset).second) {
        Warning("Cross-reference section at offset " + std::to_string(offset) + " is chained twice");
        return;
    }
    Status("Reading Cross-Reference Table");
    TzpPDFStreamReader& reader = *FReader;
    reader.Seek(static_cast<std::size_t>(offset));
    const std::unique_ptr<TzpPDFDictObject> trailer = reader.ReadTrailer();
    // The trailer is taken before anything else so that this, newer section's values claim their
    // Known flags before older sections are read.
    TakeTrailerValues(*trailer);

    if (const TzpPDFObject* prev = trailer->Lookup("/Prev"); prev && (prev->IsInteger() || prev->IsInt64()))
        ReadXRefSection(IntegerValue(prev, 0), depth + 1);
    if (const TzpPDFObject* xrefStm = trailer->Lookup("/XRefStm"); xrefStm && xrefStm->IsInteger()) {
        const std::int64_t at = IntegerValue(xrefStm, 0);
        // Unlike /Prev, an out-of-range /XRefStm is skipped silently rather than raising an error.
        if (at > 0 && static_cast<std::uint64_t>(at) < reader.Size()) ReadXRefStream(at, depth + 1);
    }

    // Reading the trailer and older sections moved the reader, so the entries are parsed from
    // offset again.
    reader.Seek(static_cast<std::size_t>(offset));
    reader.SkipWhitespace();
    if (reader.PeekBytes(4) == "xref") reader.Skip(4);
    reader.SkipWhitespace();
    for (;;) {
        if (reader.PeekBytes(7) == "trailer" || reader.Eof()) return;
        const auto first = TryStrToInt64(reader.ReadToken());
        const auto count = TryStrToInt64(reader.ReadToken());
        if (!first || !count) throw ECrossReferenceError("Error reading cross-reference subsection header");
        // A count of zero ends the whole table, not just this subsection.
        if (*count == 0) return;
        if (*first < 0 || *count < 0) throw ECrossReferenceError("Error reading cross-reference subsection header");
        while (!reader.Eof() && !IsDigitByte(reader.PeekByte())) reader.Skip(1);
        for (std::int64_t k = 0; k < *count; ++k) {
            // Each entry is 20 bytes: a 10-digit offset, a 5-digit generation and the type byte at
            // index 17. For example, "0000012345 00000 n" plus an end-of-line gives offset 12345,
            // generation 0.
            const std::string_view entry = reader.ReadBytes(20);
            if (entry.size() < 18) break;  // the data ended early
            const std::int64_t number = EntryNumber(*first, k);
            // Free and other non-'n' entries write nothing, so any earlier entry for that number
            // stays as it was.
            if (entry[17] != 'n') continue;
            const auto entryOffset = TryStrToInt64(Trimmed(entry.substr(0, 10)));
            const auto generation = TryStrToInt(Trimmed(entry.substr(10, 6)));
            if (!entryOffset || !generation) continue;
            SetXRefItem(number, TzpXRefItem{*entryOffset, *generation, 'n', static_cast<std::int32_t>(number)});
        }
        reader.SkipWhitespace();
    }
}

void TzpCustomPDFDocument::ReadXRefStream(std::int64_t offset, int depth) {
    // The same depth and repeat guards as for tables.
    if (depth > kMaxXRefSections) throw ELimitExceeded(LimitMessage("cross-reference sections", kMaxXRefSections));
    if (!FXRefOffsetsRead.insert(offset).second) {
        Warning("Cross-reference section at offset " + std::to_string(offset) + " is chained twice");
        return;
    }
    FReader->Seek(static_cast<std::size_t>(offset));
    std::unique_ptr<TzpPDFIndirectObject> object = ReadIndirectObjectAt();
    auto* stream = object ? As<TzpPDFStreamObject>(object->Value.get()) : nullptr;
    if (!stream) throw EInvalidCast(std::string(msg::InvalidCast));
    const TzpPDFDictObject& dict = *stream->Dict;

    std::unique_ptr<TzpMemoryStream> data;
    // Ensures Data exists before it is copied or decoded below.
    if (!stream->Data) stream->Data = std::make_unique<TzpMemoryStream>();
    std::unique_ptr<TzpPDFArrayObject> ownedFilter;
    TzpPDFArrayObject* filters = FStore->ResolveArray(dict.Lookup("/Filter"), ownedFilter);
    // A /DCTDecode anywhere in the filter list makes the raw bytes be used undecoded.
    const bool hasDct = filters && [&] {
        for (int i = 0; i < filters->Count(); ++i)
            if (const auto* name = Cast<TzpPDFNameObject>(filters->Item(i)); name && name->Value == "/DCTDecode")
                return true;
        return false;
    }();
    if (filters && !hasDct) {
        data = DecodeStreamData(*stream->Data, filters, MaxStreamSize);
    } else {
        data = std::make_unique<TzpMemoryStream>(stream->Data->Data());
    }
    if (TzpPDFObject* parms = dict.Lookup("/DecodeParms")) {
        const TzpPDFDictObject* parmsDict = FStore->ResolveDict(parms);
        if (!parmsDict) throw EInvalidCast(std::string(msg::InvalidCast));
        const std::int64_t columns = IntegerValue(FStore->ResolveFull(parmsDict->Lookup("/Columns")), 1);
        const std::int64_t predictor = IntegerValue(FStore->ResolveFull(parmsDict->Lookup("/Predictor")), 1);
        // Predictors of 10 and above, the PNG family, are undone, with the column count clamped to
        // 0..2^20.
        if (predictor >= 10) {
            data->Seek(0);
            data = UndoPNGPredictor(*data, static_cast<int>(std::clamp<std::int64_t>(columns, 0, 1 << 20)));
        }
    }

    TakeTrailerValues(dict);
    // Older sections are read before this stream's entries are written, so these entries overwrite
    // theirs.
    if (const TzpPDFObject* prev = dict.Lookup("/Prev"); prev && (prev->IsInteger() || prev->IsInt64()))
        ReadXRefSection(IntegerValue(prev, 0), depth + 1);

    // Entry layout from /W.
    const auto* w = Cast<TzpPDFArrayObject>(FStore->ResolveFull(dict.Lookup("/W")));
    if (!w || w->Count() < 3) throw ECrossReferenceError("Invalid /W in cross-reference stream");
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i) {
        const std::int64_t width = IntegerValue(w->Item(i), -1);
        // A width may be 0 to 8 bytes, and 8 bytes still fit an int64.
        if (width < 0 || width > 8) throw ECrossReferenceError("Invalid /W in cross-reference stream");
        widths[static_cast<std::size_t>(i)] = static_cast<int>(width);
    }
    const std::size_t entrySize = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    if (const auto* index = Cast<TzpPDFArrayObject>(FStore->ResolveFull(dict.Lookup("/Index")))) {
        for (int i = 0; i + 1 < index->Count(); i += 2) {
            const std::int64_t count = IntegerValue(index->Item(i + 1), 0);
            // A zero count ends the /Index pairs, and an unpaired last item is ignored. Without
            // /Index, the single range runs from 0 for /Size entries.
            if (count == 0) break;
            ranges.emplace_back(IntegerValue(index->Item(i), 0), count);
        }
    } else {
        ranges.emplace_back(0, IntegerValue(FStore->ResolveFull(dict.Lookup("/Size")), 0));
    }

    const Bytes& bytes = data->Data();
    std::size_t at = 0;
    auto field = [&](int width, std::int64_t fallback) {
        // A zero-width field takes its fallback: type 1, or 0 for the other two fields.
        if (width == 0) return fallback;
        std::int64_t v = 0;
        // Fields are big-endian. Example: with /W [1 2 1], the bytes 01 00 64 00 give type 1,
        // Field2 100 and Field3 0.
        for (int i = 0; i < width; ++i) v = (v << 8) | bytes[at++];
        return v;
    };
    for (const auto& [first, count] : ranges) {
        if (first < 0 || count < 0) throw ECrossReferenceError("Invalid /Index in cross-reference stream");
        for (std::int64_t k = 0; k < count; ++k) {
            // at only advances when a whole entry remains, so the subtraction never underflows. A
            // zero entry size stops the loop rather than repeating forever.
            if (entrySize == 0 || bytes.size() - at < entrySize) return;  // the data ends here
            TzpXRefStmItem item;
            item.Present = true;
            item.Type = static_cast<std::int32_t>(field(widths[0], 1));
            item.Field2 = field(widths[1], 0);
            item.Field3 = field(widths[2], 0);
            SetXRefStmItem(EntryNumber(first, k), item);
        }
    }
}

std::int64_t TzpCustomPDFDocument::LookupOffset(std::int32_t objectNumber) const {
    // 0 means no known offset, which ReadObjectAtOffset treats as nothing to read.
    if (objectNumber < 0) return 0;
    const auto slot = static_cast<std::size_t>(objectNumber);
    if (slot < FXRefTable.size() && FXRefTable[slot].Type == 'n' && FXRefTable[slot].Offset != 0)
        return FXRefTable[slot].Offset;
    // A table entry wins, then a type-1 stream entry, whose Field2 is the offset. Entries of type
    // 2 yield 0.
    if (slot < FXRefStream.size() && FXRefStream[slot].Present && FXRefStream[slot].Type == 1)
        return FXRefStream[slot].Field2;
    return 0;
}

void TzpCustomPDFDocument::ReadObjectStreams() {
    // The flag is set first, so a rebuild never marks these streams pending again.
    FObjectStreamsRead = true;
    // TakeTrailerValues stores only a reference as Info, which is what the cast relies on.
    const std::int32_t infoNumber =
        Trailer.Info ? static_cast<const TzpPDFIndirectReference*>(Trailer.Info.get())->ObjectNumber : -1;
    // The streams the cross-reference names, then those a rebuild found.
    std::vector<std::int64_t> streams;
    std::unordered_set<std::int64_t> listed;
    for (const TzpXRefStmItem& entry : FXRefStream)
        if (entry.Present && entry.Type == 2 && listed.insert(entry.Field2).second) streams.push_back(entry.Field2);
    for (const std::int32_t scanned : FScannedObjectStreams)
        if (listed.insert(scanned).second) streams.push_back(scanned);
    for (const std::int64_t streamNumber : streams) {
        if (streamNumber <= 0 || streamNumber > kMaxObjectNumber) continue;

        std::unique_ptr<TzpPDFIndirectObject> holder = ReadObjectByNumber(static_cast<std::int32_t>(streamNumber));
        if (!holder) continue;
        auto* stream = As<TzpPDFStreamObject>(holder->Value.get());
        if (!stream || !stream->Data) continue;

        // Uncompressed and LZW-compressed object streams are as valid as
        // Flate ones; only image filters cannot hold objects.
        std::unique_ptr<TzpPDFArrayObject> ownedFilter;
        TzpPDFArrayObject* filters = FStore->ResolveArray(stream->Dict->Lookup("/Filter"), ownedFilter);
        bool unsupported = false;
        for (int i = 0; filters && i < filters->Count(); ++i) {
            const auto* name = Cast<TzpPDFNameObject>(filters->Item(i));
            if (name && (name->Value == "/DCTDecode" || name->Value == "/CCITTFaxDecode")) unsupported = true;
        }
        if (unsupported) continue;
        // Decoding comes before the /Type check, so a non-/ObjStm stream is still decoded before
        // being skipped.
        const std::unique_ptr<TzpMemoryStream> decoded = DecodeStreamData(*stream->Data, filters, MaxStreamSize);

        const auto* type = Cast<TzpPDFNameObject>(FStore->ResolveFull(stream->Dict->Lookup("/Type")));
        if (!type || type->Value != "/ObjStm") continue;
        const std::int64_t n = IntegerValue(FStore->ResolveFull(stream->Dict->Lookup("/N")), 0);
        const std::int64_t first = IntegerValue(FStore->ResolveFull(stream->Dict->Lookup("/First")), 0);
        if (n < 0 || first < 0) throw ECrossReferenceError("Invalid object stream header");

        const auto size = static_cast<std::int64_t>(decoded->Size());
        // Members lie one after another, so reading them all reads the data
        // about once; members that overlap (every offset naming one large
        // array, say) would multiply a small stream into a huge store.
        std::int64_t bytesRead = 0;
        TzpPDFStreamReader members(decoded.get(), FDocumentId);
        for (std::int64_t k = 0; k < n && !members.Eof(); ++k) {
            // The header is a list of pairs giving an object number and an offset relative to
            // /First. resume marks where the next pair starts.
            const std::int32_t number = StrToInt(members.ReadToken());
            const std::int64_t relative = StrToInt(members.ReadToken());
            const std::size_t resume = members.Position();
            // A /First past the data means its end (and cannot overflow the sum).
            const std::int64_t at = std::min<std::int64_t>(std::min(first, size) + relative, size);
            members.Seek(static_cast<std::size_t>(at));
            const std::size_t from = members.Position();
            TzpPDFObjectPtr member = members.ReadObject();
            bytesRead += static_cast<std::int64_t>(members.Position() - from);
            // Example: a 1000-byte stream allows at most 3024 bytes of member reading.
            if (bytesRead > 2 * size + 1024)
                throw ELimitExceeded(LimitMessage("bytes read for the members of an object stream", 2 * size + 1024));
            members.Seek(resume);
            // Only the newest definition of an object counts: a member that a
            // later section moved elsewhere is stale.
            if (!IsCurrentMember(number, streamNumber)) continue;
            // A member that failed to parse is stored as a null object.
            if (!member) member = std::make_unique<TzpPDFNullObject>();

            const auto* memberDict = Cast<TzpPDFDictObject>(member.get());
            const auto* memberType = memberDict ? Cast<TzpPDFNameObject>(memberDict->Lookup("/Type")) : nullptr;
            if (memberType && memberType->Value == "/Catalog" && FRebuilt) FScannedCatalog = number;
            // /Pages members are not preloaded. Others have their references read into the store.
            if (!(memberType && memberType->Value == "/Pages")) PreloadReferences(member.get());

            // The member named by /Info goes to FInfo.Dict instead of the store.
            if (number == infoNumber && member->IsDictionary()) {
                FInfo.Dict.reset(static_cast<TzpPDFDictObject*>(member.release()));
                continue;
            }
            // An object already in the store keeps its entry. Members always enter the store with
            // generation 0.
            if (FStore->Find(TzpObjectKey{FDocumentId, number, 0})) continue;
            FStore->Add(std::make_unique<TzpPDFIndirectObject>(FDocumentId, number, 0, std::move(member)));
        }
    }
}

bool TzpCustomPDFDocument::IsCurrentMember(std::int32_t number, std::int64_t streamNumber) const {
    if (number < 0) return false;
    const auto m = static_cast<std::size_t>(number);
    // A present stream-table entry decides alone: it must be type 2 and point at this stream.
    if (m < FXRefStream.size() && FXRefStream[m].Present)
        return FXRefStream[m].Type == 2 && FXRefStream[m].Field2 == streamNumber;
    // A stream found by a rebuild: its members count unless the object is
    // also written out on its own.
    return std::find(FScannedObjectStreams.begin(), FScannedObjectStreams.end(), streamNumber) !=
               FScannedObjectStreams.end() &&
           (m >= FXRefTable.size() || FXRefTable[m].Type != 'n');
}

std::unique_ptr<TzpPDFIndirectObject> TzpCustomPDFDocument::ReadObjectAtOffset(std::int64_t offset) {
    // Offsets of 0 and below mean none, matching LookupOffset.
    if (!FReader || offset <= 0 || static_cast<std::uint64_t>(offset) >= FReader->Size()) return nullptr;
    FReader->Seek(static_cast<std::size_t>(offset));
    return ReadIndirectObjectAt();
}

std::unique_ptr<TzpPDFIndirectObject> TzpCustomPDFDocument::ReadIndirectObjectAt() {
    // Position 0 also yields null, as offset 0 does.
    if (!FReader || FReader->Position() == 0) return nullptr;
    TzpPDFStreamReader& reader = *FReader;
    TzpPDFObjectPtr parsed = reader.ReadObject();
    if (!parsed || !parsed->IsIndirectObject()) throw EInvalidCast(std::string(msg::InvalidCast));
    std::unique_ptr<TzpPDFIndirectObject> object(static_cast<TzpPDFIndirectObject*>(parsed.release()));
    auto* stream = Cast<TzpPDFStreamObject>(object->Value.get());
    if (!stream) return object;

    // Loading the length objects moves the reader and changes its current object number and
    // generation, so readData restores all three before reading the data.
    const std::size_t dataAt = reader.Position();
    const std::int32_t number = reader.CurrentObjectNumber;
    const std::int32_t generation = reader.CurrentGeneration;
    TzpPDFDictObject& dict = *stream->Dict;
    const auto* type = Cast<TzpPDFNameObject>(dict.Lookup("/Type"));
    const bool isXRef = type && type->Value == "/XRef";
    // A length is a number: an object read for a length that turns out to be
    // a stream neither loads lengths nor walks its dictionary in turn, so a
    // stream whose length refers to itself, or a chain of them, ends.
    if (!isXRef && !FLoadingLength) {
        // The lengths must be in the store before the data is read. The rest
        // of the dictionary is walked now, or, when a preload is running, by
        // that preload once it has stored this object (no nested walks, so a
        // long chain of streams cannot exhaust the stack).
        {
            struct Loading {
                bool& flag;
                // This block is entered only while FLoadingLength is false, so resetting it to
                // false restores its previous value.
                ~Loading() { flag = false; }
            } loading{FLoadingLength};
            FLoadingLength = true;
            for (const char* key : {"/Length", "/Length1"})
                if (const auto* ref = Cast<TzpPDFIndirectReference>(dict.Lookup(key)); ref && !FStore->Find(*ref))
                    LoadIntoStore(*ref);
        }
        if (!FPreloading) PreloadReferences(&dict);
    }
    // Cross-reference streams are never encrypted; metadata may be left
    // clear; a stream's own crypt filter has its own method.
    std::optional<TzpCryptMethod> crypt;
    // Without a decryptor, crypt stays empty.
    if (FDecryptor) {
        if (const auto filter = StreamCryptFilterName(dict)) crypt = FDecryptor->FilterMethod(*filter);
        if (isXRef || (type && type->Value == "/Metadata" && !FDecryptor->EncryptMetadata()))
            crypt = TzpCryptMethod::None;
    }

    // Unlike IntegerValue, this passes the store, so a length given as a reference is followed to
    // its stored value.
    auto lengthOf = [&](const char* key) { return pdfvalues::IntegerOf(FStore.get(), dict.Lookup(key)); };
    auto readData = [&](std::int64_t length) {
        reader.Seek(dataAt);
        reader.CurrentObjectNumber = number;
        reader.CurrentGeneration = generation;
        stream->Data = reader.ReadStreamData(length, number, generation, crypt);
    };
    // A missing or unreadable /Length falls back to /Length1. If that is absent too, the object is
    // returned without having its data read.
    try {
        const auto length = lengthOf("/Length");
        if (!length) throw EStreamReadError("Error reading PDF stream");
        readData(*length);
    } catch (const std::exception&) {
        const auto length1 = lengthOf("/Length1");
        if (!length1) return object;
        readData(*length1);
    }
    return object;
}

}  // namespace tolvane
