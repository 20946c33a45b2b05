// Text extraction: a page's content runs through the content interpreter
// on an invisible surface (a memory device context) with extraction as the
// show observer (zpContentParser.h): each Tj, TJ, ' and " records a text
// element (where the text line starts, the decoded text, its font), in the
// page's stream and in the form XObjects it runs (nested too, each under
// its /Matrix): text drawn by a form is text of the page. Accents drawn
// over letters are combined with them (zpTextDiacritics.h); the elements
// are then laid out as lines of plain text (zpTextLayout.h).
//
// Positions come from the world transform at the text position where the
// show's string starts: strings shown one after another with no
// positioning between them follow one another as on the page. Every other
// operator runs as in rendering.
//
// A content error (an operator without its operands, Q without q, a
// malformed number, a form or content stream that cannot be decoded) costs
// only that operator or stream, as in other readers: it is told through
// the document's OnWarning, once a page, and the page goes on.
//
//   TzpTextExtractor extractor(document);   // one per document and conversion
//   for (int page = 1; page <= document.PageCount(); ++page)
//       for (const TzpTextLine& line : extractor.ExtractPageText(page)) ...
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/zpVclFont.h"
#include "render/zpExProPDFDoc.h"
#include "render/content/zpGraphicalState.h"

namespace tolvane {

// Limits of one page's elements, so that hostile content cannot make the
// element list exhaust memory (ELimitExceeded).
inline constexpr std::size_t kMaxPageTextElements = std::size_t{1} << 21;
inline constexpr std::size_t kMaxPageTextUnits = std::size_t{1} << 26;  // UTF-16 units of all elements

// The base of the things extraction finds on a page.
class TzpPDFPageElement {
public:
    virtual ~TzpPDFPageElement() = default;
    int FPageNumber = 0;
};

// One show operator's text.
class TzpPDFTextElement : public TzpPDFPageElement {
public:
    double FY = 0;  // dy of the world transform where the string starts: points from the top edge of the page
    double FX = 0;  // its dx: points from the left edge
    double FCharSpacing = 0;  // Tc and Tw when the text was shown
    double FWordSpacing = 0;
    std::u16string FText;  // the decoded operand
    // Characters of FText (code points), the unit of the layout's columns.
    int FLength = 0;
    TColor FColor = 0;  // the fill colour as a colour value ($00BBGGRR)
    // Face name, size (the em size, rounded), style and colour; shared by the
    // elements of one font and colour. Null before the page's first Tf.
    std::shared_ptr<const TFont> FTextFont;
    // The TJ numbers: entry k (from 1) follows the k-th UTF-16 unit of FText.
    // Empty when they are all 0 (a string rather than an array).
    std::vector<double> FAdjustments;
    std::string FFontResource;  // the Tf resource name, slash included
    // How far the show would move the text position, and the font's em
    // size, both in points on the page (the layout tells touching strings
    // from separate words by them); 0 when the font gives no widths.
    double FAdvance = 0;
    double FEmHeight = 0;
    // Where the glyph of each UTF-16 unit of FText lies along the baseline,
    // from the text position, in points on the page; empty when not known.
    std::vector<TzpTextSpan> FTextSpans;
    // The world transform where the string starts and the current
    // transformation when the text was shown (m11, m12, m21, m22, dx, dy).
    TzpMatrix6 FWorldTransform{1, 0, 0, 1, 0, 0};
    TzpMatrix6 FCTM{1, 0, 0, 1, 0, 0};
};

// A page's elements in content order.
class TzpPDFPageElementList {
public:
    void Add(TzpPDFTextElement element) { FItems.push_back(std::move(element)); }
    std::size_t Count() const { return FItems.size(); }
    const TzpPDFTextElement& Item(std::size_t i) const { return FItems[i]; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    std::vector<TzpPDFTextElement>& Items() { return FItems; }

private:
    std::vector<TzpPDFTextElement> FItems;
};

// One output line: its UTF-8 text, and for a text line a copy of the line's
// first element (none for an empty line).
struct TzpTextLine {
    std::string Text;
    std::unique_ptr<TzpPDFTextElement> Element;
};
using TzpPageText = std::vector<TzpTextLine>;

class TzpTextExtractor {
public:
    // The document must outlive the extractor. Font records are the
    // document's (a font shared by many pages is read once); while the
    // extractor lives they are made with names only (TzpFontFaces), since
    // nothing is drawn: extraction needs none of the platform's fonts.
    explicit TzpTextExtractor(TzpExProPDFDocument& document);
    ~TzpTextExtractor();
    TzpTextExtractor(const TzpTextExtractor&) = delete;
    TzpTextExtractor& operator=(const TzpTextExtractor&) = delete;

    // The page's text elements in content order. A page number outside
    // 1..PageCount raises EInvalidPageError; an error in the page's content
    // propagates.
    TzpPDFPageElementList BuildPageElements(int page);
    // The page's lines, top to bottom (zpTextLayout.h).
    TzpPageText ExtractPageText(int page);

private:
    TzpExProPDFDocument& FDocument;
    TzpFontFaces FPreviousFaces;
};

// The element's text with blanks for its TJ numbers (zpTextLayout.h).
std::string BuildPieceText(const TzpPDFTextElement& element);

// One page with an extractor of its own.
TzpPageText ExtractPageText(TzpExProPDFDocument& document, int page);

}  // namespace tolvane
