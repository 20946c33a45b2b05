// The form-field list collected while loading.
#include <gtest/gtest.h>

#include "base/zpPDFExceptions.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::PdfBuilder;

// Builds a one-page file whose catalog carries the given AcroForm text unchanged, so each test
// supplies its own /Fields, /DA and /DR. Object 4 is a font dictionary that tests can name from
// /DR.
PdfBuilder FormDocument(const std::string& acroForm) {
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm " + acroForm + " >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /MediaBox [0 0 612 792] >>");
    b.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique >>");
    return b;
}

// Throws rather than indexing past the end, so a missing or short field list fails just the
// calling test with the index in the message.
const TzpAcroFormField& Field(const TzpPDFDocument& doc, std::size_t i) {
    const auto* fields = doc.FormFields();
    if (!fields || i >= fields->size()) throw std::runtime_error("no field " + std::to_string(i));
    return *(*fields)[i];
}

TEST(FormFields, KindsNamesStatesAndValues) {
    // The form-level /DA and /DR are what fields without their own /DA fall back on: /Helv
    // resolves through /DR to object 4.
    PdfBuilder b = FormDocument("<< /Fields [10 0 R 20 0 R 30 0 R 40 0 R 50 0 R] /DA (0 0 1 rg /Helv 12 Tf) "
                                "/DR << /Font << /Helv 4 0 R >> >> >>");
    // A check box whose widget is its kid: the kid's states and flags.
    b.Object(10, "<< /FT /Btn /T (n) /V /Yes /Kids [11 0 R] >>");
    b.Object(11, "<< /Type /Annot /Subtype /Widget /F 4 /AP << /N << /Yes 12 0 R /Off 12 0 R >> >> >>");
    b.Object(12, "<< /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream");
    // A node without /FT: its kid makes the record, with the dotted name.
    b.Object(20, "<< /T (a) /Kids [21 0 R] >>");
    // Ff 4097 is 4096 (multiline) plus 1 (read-only).
    b.Object(21, "<< /T (b) /FT /Tx /V (hello) /DV (dflt) /Ff 4097 /MaxLen 20 /Q 2 /DA (1 g /Helv 9.5 Tf) >>");
    // A radio group that may not be switched off.
    b.Object(30, "<< /FT /Btn /Ff 49152 /T (r) /Kids [31 0 R 32 0 R] >>");
    b.Object(31, "<< /AP << /N << /One 12 0 R /Off 12 0 R >> >> >>");
    b.Object(32, "<< /AP << /N << /Two 12 0 R /Off 12 0 R >> >> >>");
    // A choice with plain and paired options.
    b.Object(40, "<< /FT /Ch /T <FEFF00C4> /Opt [(x) [(e1) (Shown 1)] [(e2) (Shown 2)]] /V (x) >>");
    b.Object(50, "<< /FT /Btn /Ff 65536 /T (push) >>");
    const auto doc = test::LoadPdf(b.Build());
    ASSERT_NE(doc->FormFields(), nullptr);
    // Five entries in /Fields give five records, because node 20 without /FT is replaced by its
    // kid 21 rather than adding one.
    ASSERT_EQ(doc->FormFields()->size(), 5u);

    const auto& check = Field(*doc, 0);
    EXPECT_EQ(check.FullName, u"n");
    EXPECT_EQ(check.Kind, fkCheckBox);
    // The check box keeps Off among its states, but the radio group's states below leave Off out.
    EXPECT_EQ(check.States, (std::vector<std::string>{"Off", "Yes"}));
    EXPECT_EQ(check.AnnotFlags, 4);
    EXPECT_EQ(check.Value, "Yes");

    const auto& text = Field(*doc, 1);
    EXPECT_EQ(text.FullName, u"a.b");
    EXPECT_EQ(text.Kind, fkText);
    EXPECT_EQ(text.Value, "hello");
    EXPECT_EQ(text.DefaultValue, "dflt");
    EXPECT_TRUE(text.ReadOnly);
    EXPECT_TRUE(text.Multiline);
    EXPECT_EQ(text.MaxLen, 20);
    EXPECT_EQ(text.Quadding, 2);
    ASSERT_NE(text.FontInfo, nullptr);
    // The field's own /DA overrides the form's, so the size is 9.5 and the colour operator is "1
    // g", not the form's 12 and "0 0 1 rg".
    EXPECT_EQ(text.FontInfo->Size, 9.5);
    EXPECT_EQ(text.FontInfo->ColourOp, "1 g");

    const auto& radio = Field(*doc, 2);
    EXPECT_EQ(radio.Kind, fkRadioButton);
    EXPECT_EQ(radio.States, (std::vector<std::string>{"One", "Two"}));

    const auto& choice = Field(*doc, 3);
    EXPECT_EQ(choice.FullName, u"\u00C4");
    EXPECT_EQ(choice.Kind, fkChoice);
    // Paired options add only their export values (e1, e2), not the shown text.
    EXPECT_EQ(choice.States, (std::vector<std::string>{"x", "e1", "e2"}));

    EXPECT_EQ(Field(*doc, 4).Kind, fkPushButton);

    // The form's default appearance gives the font description.
    ASSERT_NE(check.FontInfo, nullptr);
    EXPECT_EQ(check.FontInfo->ResourceName, "/Helv");
    EXPECT_EQ(check.FontInfo->Size, 12);
    EXPECT_EQ(check.FontInfo->ColourOp, "0 0 1 rg");
    // BaseFont Helvetica-BoldOblique splits into family Helvetica with Bold set; Oblique does not
    // set Italic.
    EXPECT_EQ(check.FontInfo->PlatformFont.Family, "Helvetica");
    EXPECT_TRUE(check.FontInfo->PlatformFont.Bold);
    EXPECT_FALSE(check.FontInfo->PlatformFont.Italic);
    EXPECT_EQ(check.FontInfo->FontRef->ObjectNumber, 4);

    // The fields' objects are in the store for drawing after the file is closed.
    EXPECT_EQ(check.FieldObject->ObjectNumber, 10);
    // Object 12 is reached only through the widget's appearance dictionary, yet it is kept under
    // this document's id.
    EXPECT_NE(doc->Store().Find(TzpObjectKey{doc->DocumentId(), 12, 0}), nullptr);
}

TEST(FormFields, FormWithoutFieldsAndDirectForm) {
    const auto none = test::LoadPdf(FormDocument("<< /DA (/Helv 0 Tf) >>").Build());
    // A form with no /Fields yields a null list, not an empty one.
    EXPECT_EQ(none->FormFields(), nullptr);
}

TEST(FormFields, KindTable) {
    struct Case {
        const char* type;
        std::int32_t flags;
        std::uint8_t kind;
    };
    // With flags -1 every bit is set, including the push-button bit, yet the expected kind is a
    // check box. Any type other than /Btn, /Tx or /Sig maps to choice.
    const Case cases[] = {{"/Btn", 65536, fkPushButton}, {"/Btn", 32768, fkRadioButton}, {"/Btn", 0, fkCheckBox},
                          {"/Btn", -1, fkCheckBox},      {"/Tx", 0, fkText},              {"/Sig", 0, fkSignature},
                          {"/Ch", 0, fkChoice},          {"/Other", 0, fkChoice}};
    for (const Case& c : cases) EXPECT_EQ(FieldKindOf(c.type, c.flags), c.kind) << c.type << " " << c.flags;
}

TEST(FormFields, FieldNameText) {
    EXPECT_EQ(DecodeFieldText(""), u"");
    EXPECT_EQ(DecodeFieldText("()"), u"");
    EXPECT_EQ(DecodeFieldText("(Name)"), u"Name");
    EXPECT_EQ(DecodeFieldText("<FEFF004100420043>"), u"ABC");
    // The explicit length 8 keeps the embedded NUL bytes, which would otherwise end the literal.
    EXPECT_EQ(DecodeFieldText(std::string("(\xFE\xFF\0A\0B)", 8)), u"AB");
    // Without a byte-order mark, byte E9 decodes to U+00E9.
    EXPECT_EQ(DecodeFieldText("(caf\xE9)"), u"caf\u00E9");
}

TEST(FormFields, FontFromDefaultAppearance) {
    TzpPDFObjectStore store;
    TzpPDFDictObject fonts;
    EXPECT_EQ(FontInfoFromDA("", &fonts, store), nullptr);
    EXPECT_EQ(FontInfoFromDA("/Helv 12 Tf", nullptr, store), nullptr);
    // A font name missing from the font dictionary still yields the colour, with an empty resource
    // name.
    const auto unknown = FontInfoFromDA("0.5 g /Cour 10 Tf", &fonts, store);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->ColourOp, "0.5 g");
    EXPECT_TRUE(unknown->ResourceName.empty());
    fonts.Add("/Cour", std::make_unique<TzpPDFIntegerObject>(3));
    // A font resource that is an integer rather than a reference throws EInvalidCast.
    EXPECT_THROW(FontInfoFromDA("/Cour 10 Tf", &fonts, store), EInvalidCast) << "a font resource must be a reference";

    // A size beyond any font keeps its value but not an overflowed whole-point size.
    store.Add(std::make_unique<TzpPDFIndirectObject>(1, 7, 0, std::make_unique<TzpPDFDictObject>()));
    TzpPDFDictObject refFonts;
    refFonts.Add("/F", std::make_unique<TzpPDFIndirectReference>(1, 7, 0));
    const auto huge = FontInfoFromDA("/F 99999999999999999999 Tf", &refFonts, store);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->Size, 1e20);
    // Size keeps 1e20 exactly, while the platform font size is held at 32767.
    EXPECT_EQ(huge->PlatformFont.Size, 32767);
}

}  // namespace
}  // namespace tolvane
