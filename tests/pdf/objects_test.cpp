// The object family and the object store.
#include <gtest/gtest.h>

#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpStreamReader.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::Dump;

// Parses the first object of the text with document id 101 and gives ownership to the caller.
TzpPDFObjectPtr Parse(const std::string& text) {
    const auto source = test::MemoryStream(text);
    TzpPDFStreamReader reader(source.get(), 101);
    return reader.ReadObject();
}

// The cast is not checked, so the text must start with a dictionary.
std::unique_ptr<TzpPDFDictObject> ParseDict(const std::string& text) {
    return std::unique_ptr<TzpPDFDictObject>(static_cast<TzpPDFDictObject*>(Parse(text).release()));
}

// A repeated key keeps both of its entries in order. Lookup and SetValue act on the first one, so
// setting /A to 7 leaves the later "/A 2" alone. Keys are stored with their leading slash, so "A"
// finds nothing.
TEST(Dictionary, KeepsDuplicateKeysAndLooksUpTheFirst) {
    auto dict = ParseDict("<< /A 1 /A 2 >>");
    EXPECT_EQ(dict->Count(), 2);
    EXPECT_EQ(Dump(dict->Lookup("/A")), "1");
    dict->SetValue("/A", std::make_unique<TzpPDFIntegerObject>(7));
    EXPECT_EQ(Dump(dict.get()), "<</A 7 /A 2>>");
    EXPECT_EQ(dict->Lookup("A"), nullptr) << "keys keep their slash";
}

// Removing an absent key changes nothing. AddName with an empty name adds no entry, and SetName
// appends /D because /D is missing. That leaves three entries, so indexes 3 and 5 are out of
// range. Merge overwrites /C in place and appends /E; merging null changes nothing. Clearing /E in
// the other dictionary afterwards does not reach this one.
TEST(Dictionary, EditingOperations) {
    auto dict = ParseDict("<< /Type /Page /B 2 /C (x) >>");
    dict->Remove("/B");
    dict->Remove("/Missing");
    dict->AddName("/Empty", "");
    dict->SetName("/D", "/N");
    EXPECT_EQ(Dump(dict.get()), "<</Type /Page /C (x) /D /N>>");
    EXPECT_THROW(dict->SetValueAt(3, nullptr), EInvalidIndex);
    try {
        dict->SetValueAt(5, nullptr);
    } catch (const EInvalidIndex& e) {
        EXPECT_STREQ(e.what(), "Index Out Of Bounds!");
    }
    auto other = ParseDict("<< /C 1 /E [1 2] >>");
    dict->Merge(other.get());
    dict->Merge(nullptr);
    EXPECT_EQ(Dump(dict.get()), "<</Type /Page /C 1 /D /N /E [1 2]>>");
    other->SetValue("/E", nullptr);
    EXPECT_EQ(Dump(dict->Lookup("/E")), "[1 2]") << "merge copies values";
}

// GetText gives a literal string's body without its parentheses, and a hex string's digits
// unchanged. GetWideText decodes hex digits to bytes and reads a FEFF start as UTF-16BE. In a
// literal string it maps byte 0xE9 to U+00E9 and byte 0x80 to U+20AC.
TEST(StringObject, TextForms) {
    EXPECT_EQ(TzpPDFStringObject("()").GetText(), "");
    const TzpPDFStringObject hex("<48656C6C6F>", true);
    EXPECT_EQ(hex.GetText(), "48656C6C6F");
    EXPECT_EQ(hex.GetWideText(), u"Hello");
    EXPECT_EQ(TzpPDFStringObject("<FEFF00480069>", true).GetWideText(), u"Hi");
    EXPECT_EQ(TzpPDFStringObject("(caf\xE9 \x80)").GetWideText(), u"caf\u00E9 \u20AC");
    EXPECT_EQ(TzpPDFStringObject("").GetText(), "");
}

// Item returns null for a negative index and for Count() rather than throwing.
TEST(ArrayObject, OutOfRangeItemsAreNone) {
    auto array = Parse("[1 (two) /three]");
    const auto* a = static_cast<TzpPDFArrayObject*>(array.get());
    EXPECT_EQ(a->Item(-1), nullptr);
    EXPECT_EQ(a->Item(a->Count()), nullptr);
    EXPECT_EQ(Dump(a->Item(2)), "/three");
}

// The clone gets its own dictionary and its own data buffer. Writing 'X' into the copy and setting
// its /Length to 9 leave the original's "abc" and /Length 3 unchanged.
TEST(Clone, IsDeepAndIndependent) {
    auto dict = std::make_unique<TzpPDFDictObject>();
    dict->AddInteger("/Length", 3);
    TzpPDFStreamObject stream(std::move(dict), std::make_unique<TzpMemoryStream>(std::string_view("abc")));
    auto copy = stream.Clone();
    auto* c = static_cast<TzpPDFStreamObject*>(copy.get());
    c->Data->Data()[0] = 'X';
    c->Dict->SetValue("/Length", std::make_unique<TzpPDFIntegerObject>(9));
    EXPECT_EQ(stream.Data->View(), "abc");
    EXPECT_EQ(Dump(stream.Dict.get()), "<</Length 3>>");
    EXPECT_EQ(c->Data->View(), "Xbc");

    // An array holding a dictionary, a reference and a string clones to an identical dump.
    auto nested = Parse("<< /A [1 << /B 2 0 R >> (s)] >>");
    EXPECT_EQ(Dump(nested->Clone().get()), Dump(nested.get()));
}

TEST(TypeNames, OnePerKind) {
    EXPECT_EQ(TzpPDFNullObject().TypeName(), "Null Object");
    EXPECT_EQ(TzpPDFIndirectReference(1, 2, 0).TypeName(), "IndirectReference Object");
    // An indirect object may be built with a null value.
    EXPECT_EQ(TzpPDFIndirectObject(1, 2, 0, nullptr).TypeName(), "Indirect Object");
    EXPECT_EQ(TzpPDFArrayObject().TypeName(), "Array Object");
}

// Builds an indirect object from a document id, an object number and a generation, holding an
// integer value. The value tells store entries apart.
std::unique_ptr<TzpPDFIndirectObject> Indirect(int doc, int number, int generation, int value) {
    return std::make_unique<TzpPDFIndirectObject>(doc, number, generation, std::make_unique<TzpPDFIntegerObject>(value));
}

// Keys compare document id, number and generation each on its own. So 101/1/10 and 101/11/0 stay
// distinct, the same number in document 102 is another object, and generation 1 of 101/11 is not
// found.
TEST(ObjectStore, KeysAreExactTriples) {
    TzpPDFObjectStore store;
    // Their decimal concatenations (101 1 10 and 101 11 0) are the same digits.
    store.Add(Indirect(101, 1, 10, 1));
    store.Add(Indirect(101, 11, 0, 2));
    store.Add(Indirect(102, 11, 0, 3));
    EXPECT_EQ(Dump(store.Find(TzpObjectKey{101, 1, 10})->Value.get()), "1");
    EXPECT_EQ(Dump(store.Find(TzpObjectKey{101, 11, 0})->Value.get()), "2");
    EXPECT_EQ(Dump(store.Find(TzpObjectKey{102, 11, 0})->Value.get()), "3");
    EXPECT_EQ(store.Find(TzpObjectKey{101, 11, 1}), nullptr);
    // Object numbers far beyond what a 32-bit decimal key could hold.
    store.Add(Indirect(101, 4'000'000, 0, 4));
    // Find also accepts a reference in place of a key.
    EXPECT_EQ(Dump(store.Find(TzpPDFIndirectReference(101, 4'000'000, 0))->Value.get()), "4");
}

// Adding the same triple twice keeps both entries. IndexOf and Find return the first, while Item
// by position reaches the later one.
TEST(ObjectStore, InsertionOrderAndFirstMatch) {
    TzpPDFObjectStore store;
    store.Add(Indirect(101, 5, 0, 1));
    store.Add(Indirect(101, 6, 0, 2));
    store.Add(Indirect(101, 5, 0, 3));
    EXPECT_EQ(store.IndexOf(101, 5, 0), 0);
    EXPECT_EQ(store.IndexOf(101, 6, 0), 1);
    EXPECT_EQ(store.IndexOf(101, 7, 0), -1);
    EXPECT_EQ(Dump(store.Find(TzpObjectKey{101, 5, 0})->Value.get()), "1");
    EXPECT_EQ(Dump(store.Item(2)->Value.get()), "3");
    // An out-of-range position throws EListError, whose message names the index.
    try {
        store.Item(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    try {
        store.Add(nullptr);
        FAIL();
    } catch (const ENullObjectError& e) {
        EXPECT_STREQ(e.what(), "Expected PDF null object");
    }
    EXPECT_EQ(store.NextObjectNumber(), 1);
}

// Object 2 holds a reference to object 1, so ResolveDict on a reference to 2 follows it through to
// the dictionary. An absent object gives null. A direct value of the wrong kind throws
// EUnexpectedObjectError, while one of the right kind comes back as itself.
TEST(ObjectStore, TypedResolution) {
    TzpPDFObjectStore store;
    store.Add(std::make_unique<TzpPDFIndirectObject>(101, 1, 0, Parse("<< /K 1 >>")));
    store.Add(std::make_unique<TzpPDFIndirectObject>(101, 2, 0, std::make_unique<TzpPDFIndirectReference>(101, 1, 0)));
    TzpPDFIndirectReference toDict(101, 2, 0);
    EXPECT_EQ(Dump(store.ResolveDict(&toDict)), "<</K 1>>");
    TzpPDFIndirectReference missing(101, 9, 0);
    EXPECT_EQ(store.ResolveDict(&missing), nullptr);
    TzpPDFIntegerObject number(4);
    EXPECT_THROW(store.ResolveDict(&number), EUnexpectedObjectError);
    EXPECT_EQ(store.ResolveInteger(&number)->Value, 4);

    // ResolveArray wraps a lone name in a one-element array held in owned and returns it; a null
    // object gives no array.
    std::unique_ptr<TzpPDFArrayObject> owned;
    TzpPDFNameObject flate("/FlateDecode");
    EXPECT_EQ(Dump(store.ResolveArray(&flate, owned)), "[/FlateDecode]");
    TzpPDFNullObject null;
    EXPECT_EQ(store.ResolveArray(&null, owned), nullptr);

    // Two objects that refer to each other end with a limit, not a hang.
    store.Add(std::make_unique<TzpPDFIndirectObject>(101, 3, 0, std::make_unique<TzpPDFIndirectReference>(101, 4, 0)));
    store.Add(std::make_unique<TzpPDFIndirectObject>(101, 4, 0, std::make_unique<TzpPDFIndirectReference>(101, 3, 0)));
    TzpPDFIndirectReference loop(101, 3, 0);
    // Objects 3 and 4 refer to each other, and both resolvers stop on that cycle with
    // ELimitExceeded.
    EXPECT_THROW(store.ResolveDict(&loop), ELimitExceeded);
    EXPECT_THROW(store.ResolveFull(&loop), ELimitExceeded);
}

}  // namespace
}  // namespace tolvane
