// The exceptions of the document engines and the small text helpers they
// share: the page selection of PagesToRender and case-insensitive
// replacement of variables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace msg {
inline constexpr std::string_view InvalidPageNumber = "Invalid Page Number";
inline constexpr std::string_view FileCreateError =
    "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application";
inline constexpr std::string_view UnsupportedGraphics = "Unknown Graphics format";
inline constexpr std::string_view InvalidEngineState = "Not a valid Engine State identifier";
}  // namespace msg

// Each carries its one fixed text.
class EInvalidPageNumber : public Exception {
public:
    EInvalidPageNumber() : Exception(std::string(msg::InvalidPageNumber)) {}
};
class EFileCreateError : public Exception {
public:
    EFileCreateError() : Exception(std::string(msg::FileCreateError)) {}
};
class EUnsupportedGraphics : public Exception {
public:
    EUnsupportedGraphics() : Exception(std::string(msg::UnsupportedGraphics)) {}
};
class EInvalidEngineState : public Exception {
public:
    EInvalidEngineState() : Exception(std::string(msg::InvalidEngineState)) {}
};

// The pages a PagesToRender text selects. Entries are separated by commas
// and blanks; an entry holding anything but digits and "-" is ignored (so is
// an empty one); "a-b" selects a to b, both included; any other entry one
// page. A number part that is empty or too large (as in "3-" or "-2")
// raises EConvertError when the text is parsed, the way a string-to-integer
// conversion fails.
class TzpPageSelection {
public:
    // An empty text selects every page.
    explicit TzpPageSelection(std::string_view text);
    bool Selects(int page) const;

private:
    struct TRange {
        int First;
        int Last;
    };
    bool FAll = false;
    std::vector<TRange> FRanges;
};

// Equality of two texts with ASCII letters compared without case.
bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b);

// Replaces every occurrence of pattern (ASCII letters compared without case)
// by value; an empty pattern changes nothing.
std::u16string ReplaceIgnoreCase(std::u16string_view text, std::u16string_view pattern, std::u16string_view value);

// The names of the variables "<%name%>" of a text in order of first
// appearance, each once (names compared without case): a name has at least
// one character and does not itself contain "<%".
std::vector<std::u16string> FindVariables(std::u16string_view text);

}  // namespace tolvane
