// The lenient readers of PDF values: every kind of object, in place and
// through references, with and without a store.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/zpPDFValues.h"

namespace tolvane {
namespace {

namespace pv = pdfvalues;

// The document number that every stored object and every reference in these tests share, so a
// reference made by Ref finds what Store put under the same number and generation 0.
constexpr std::int32_t kDoc = 101;

// A store whose object n holds the n-th value; object 90 refers to object 1,
// object 91 to itself.
class Values : public ::testing::Test {
protected:
    // Objects 1 to 5 each hold one scalar kind. Object 90 holds a reference to 1, so reading it
    // takes two hops. Object 91 holds a reference to itself, so following it never reaches a
    // value.
    void SetUp() override {
        Store(1, std::make_unique<TzpPDFIntegerObject>(7));
        Store(2, std::make_unique<TzpPDFRealObject>(2.5));
        Store(3, std::make_unique<TzpPDFBooleanObject>(true));
        Store(4, std::make_unique<TzpPDFNameObject>("/Name"));
        Store(5, std::make_unique<TzpPDFNullObject>());
        Store(90, Ref(1));
        Store(91, Ref(91));
    }
    // Wraps the value as indirect object number, generation 0, of kDoc, and the store takes
    // ownership of it.
    void Store(std::int32_t number, TzpPDFObjectPtr value) {
        FStore.Add(std::make_unique<TzpPDFIndirectObject>(kDoc, number, 0, std::move(value)));
    }
    // Builds a reference that nothing resolves yet; it is followed only when a reader is given a
    // store that holds its number.
    static TzpPDFObjectPtr Ref(std::int32_t number) {
        return std::make_unique<TzpPDFIndirectReference>(kDoc, number, 0);
    }
    TzpPDFObjectStore FStore;
};

TEST_F(Values, EachReaderTakesItsKindAndGivesNothingForAnother) {
    const TzpPDFIntegerObject integer(-3);
    const TzpPDFInt64Object big(std::int64_t{1} << 40);
    const TzpPDFRealObject real(-2.5);
    const TzpPDFRealObject infinite(std::numeric_limits<double>::infinity());
    const TzpPDFBooleanObject flag(false);
    const TzpPDFNameObject name("/Fl");
    const TzpPDFStringObject text("<414>", true);
    const TzpPDFNullObject null;
    const TzpPDFArrayObject array;
    const TzpPDFDictObject dict;
    const TzpPDFStreamObject stream(std::make_unique<TzpPDFDictObject>());
    using Opt = std::optional<double>;
    using Int = std::optional<std::int64_t>;
    // One row per object. Each column is what the matching reader must give; an empty optional, an
    // empty name or empty bytes means that reader refuses the kind.
    const struct {
        const char* What;
        const TzpPDFObject* Object;
        Opt Number;
        Int Integer;
        Int Truncated;
        std::optional<std::int32_t> Rounded;
        std::optional<bool> Boolean;
        std::string_view Name;
        std::string Bytes;
    } cases[] = {
        {"integer", &integer, -3.0, -3, -3, -3, {}, "", ""},
        {"int64", &big, 1099511627776.0, std::int64_t{1} << 40, std::int64_t{1} << 40, INT32_MAX, {}, "", ""},
        {"real", &real, -2.5, {}, -2, -3, {}, "", ""},
        {"infinite real", &infinite, {}, {}, {}, {}, {}, "", ""},
        {"boolean", &flag, {}, {}, {}, {}, false, "", ""},
        {"name", &name, {}, {}, {}, {}, {}, "/Fl", ""},
        {"string", &text, {}, {}, {}, {}, {}, "", "A@"},
        {"null", &null, {}, {}, {}, {}, {}, "", ""},
        {"array", &array, {}, {}, {}, {}, {}, "", ""},
        {"none", nullptr, {}, {}, {}, {}, {}, "", ""},
    };
    // Every reader is asked about every object, so one row checks both that the right reader
    // answers and that all the others refuse.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(pv::NumberOf(&FStore, c.Object), c.Number);
        EXPECT_EQ(pv::IntegerOf(&FStore, c.Object), c.Integer);
        EXPECT_EQ(pv::TruncatedIntegerOf(&FStore, c.Object), c.Truncated);
        EXPECT_EQ(pv::RoundedIntegerOf(&FStore, c.Object), c.Rounded);
        EXPECT_EQ(pv::BooleanOf(&FStore, c.Object), c.Boolean);
        EXPECT_EQ(pv::NameOf(&FStore, c.Object), c.Name);
        EXPECT_EQ(pv::StringBytesOf(&FStore, c.Object), c.Bytes);
    }
    // The container readers return the very object passed in. A stream is not taken for a
    // dictionary, even though it is built around one.
    EXPECT_EQ(pv::ArrayOf(&FStore, &array), &array);
    EXPECT_EQ(pv::ArrayOf(&FStore, &dict), nullptr);
    EXPECT_EQ(pv::DictOf(&FStore, &dict), &dict);
    EXPECT_EQ(pv::DictOf(&FStore, &stream), nullptr);
    EXPECT_EQ(pv::StreamOf(&FStore, &stream), &stream);
    EXPECT_EQ(pv::StreamOf(&FStore, &dict), nullptr);
}

// Truncation cuts towards zero (2.5 gives 2, -2.5 gives -2), and the cases show it refusing 1e15
// and -1e16 while keeping 1e14. Rounding goes away from zero on halves (-2.5 gives -3) and clamps
// to the 32-bit limits instead of refusing. IntegerOf accepts no real at all.
TEST_F(Values, IntegersOfRealsAreCutRoundedOrRefused) {
    const struct {
        double Real;
        std::optional<std::int64_t> Truncated;
        std::optional<std::int32_t> Rounded;
    } cases[] = {
        {2.5, 2, 3},          {-2.5, -2, -3},          {0.49, 0, 0},
        {1e14, 100000000000000, INT32_MAX}, {-1e16, {}, INT32_MIN}, {1e15, {}, INT32_MAX},
    };
    for (const auto& c : cases) {
        const TzpPDFRealObject real(c.Real);
        EXPECT_EQ(pv::TruncatedIntegerOf(nullptr, &real), c.Truncated) << c.Real;
        EXPECT_EQ(pv::RoundedIntegerOf(nullptr, &real), c.Rounded) << c.Real;
        EXPECT_EQ(pv::IntegerOf(nullptr, &real), std::nullopt) << c.Real;
    }
}

TEST_F(Values, ReferencesAreFollowedOnlyThroughAStore) {
    const auto toInteger = Ref(1), toReal = Ref(2), toFlag = Ref(3), toName = Ref(4), toNull = Ref(5);
    const auto chain = Ref(90), missing = Ref(77);
    EXPECT_EQ(pv::NumberOf(&FStore, toInteger.get()), 7.0);
    // chain refers to object 90, which refers to object 1, so the integer 7 is reached only after
    // two hops.
    EXPECT_EQ(pv::IntegerOf(&FStore, chain.get()), 7);
    EXPECT_EQ(pv::NumberOf(&FStore, toReal.get()), 2.5);
    EXPECT_EQ(pv::BooleanOf(&FStore, toFlag.get()), true);
    EXPECT_EQ(pv::NameOf(&FStore, toName.get()), "/Name");
    // A reference to another kind, to null or to nothing stored gives nothing.
    EXPECT_EQ(pv::NumberOf(&FStore, toName.get()), std::nullopt);
    EXPECT_EQ(pv::BooleanOf(&FStore, toInteger.get()), std::nullopt);
    // A reference to null gives the empty name, yet Resolve still hands back the null object
    // itself rather than nullptr.
    EXPECT_EQ(pv::NameOf(&FStore, toNull.get()), "");
    EXPECT_TRUE(pv::Resolve(&FStore, toNull.get())->IsNull());
    // A number with nothing stored under it resolves to nullptr, and every reader then gives
    // nothing.
    EXPECT_EQ(pv::Resolve(&FStore, missing.get()), nullptr);
    EXPECT_EQ(pv::NumberOf(&FStore, missing.get()), std::nullopt);
    // Without a store a reference is not followed.
    EXPECT_EQ(pv::Resolve(nullptr, toInteger.get()), nullptr);
    EXPECT_EQ(pv::NumberOf(nullptr, toInteger.get()), std::nullopt);
    const TzpPDFIntegerObject direct(4);
    // A direct object needs no store: Resolve returns it unchanged even with a null store.
    EXPECT_EQ(pv::Resolve(nullptr, &direct), &direct);
    // An entry of a dictionary, followed.
    TzpPDFDictObject dict;
    dict.Add("/Size", Ref(1));
    // Entry resolves what it finds, so the result is the integer object held in the store, not the
    // reference kept in the dictionary.
    EXPECT_EQ(pv::Entry(&FStore, dict, "/Size"), FStore.Find(TzpObjectKey{kDoc, 1, 0})->Value.get());
    EXPECT_EQ(pv::Entry(&FStore, dict, "/Other"), nullptr);
}

TEST_F(Values, AReferenceLoopStillEndsWithTheStoresLimit) {
    const auto loop = Ref(91);
    // Object 91 refers to itself. Resolving it keeps hopping until the store's limit throws
    // ELimitExceeded, so the reader never returns a value.
    EXPECT_THROW(pv::NumberOf(&FStore, loop.get()), ELimitExceeded);
}

}  // namespace
}  // namespace tolvane
