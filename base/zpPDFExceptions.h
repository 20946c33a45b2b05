// The exception classes of the PDF reader. Every class carries the fixed text
// its raiser gives it; the few placeholders are filled by FormatMessage.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane {

// The standard exception class: plain exceptions are raised as this type.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

#define TOLVANE_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                               \
    public:                                                                  \
        explicit Name(const std::string& message) : Base(message) {}         \
    }

// Standard run-time classes.
TOLVANE_EXCEPTION(EConvertError, Exception);
TOLVANE_EXCEPTION(EInvalidCast, Exception);      // "Invalid class typecast"
TOLVANE_EXCEPTION(EListError, Exception);        // "List index out of bounds (%d)"
TOLVANE_EXCEPTION(EZlibError, Exception);        // inflate failures, zlib's own text

// Object model and store.
TOLVANE_EXCEPTION(EInvalidIndex, Exception);
TOLVANE_EXCEPTION(ENullObjectError, Exception);
TOLVANE_EXCEPTION(EInvalidID, Exception);

// Lexer and parser.
TOLVANE_EXCEPTION(EInvalidStream, Exception);
TOLVANE_EXCEPTION(EStringReadError, Exception);
TOLVANE_EXCEPTION(EArrayReadError, Exception);
TOLVANE_EXCEPTION(ENameReadError, Exception);
TOLVANE_EXCEPTION(EDictionaryReadError, Exception);
TOLVANE_EXCEPTION(EStreamReadError, Exception);
TOLVANE_EXCEPTION(EEndStreamError, Exception);
TOLVANE_EXCEPTION(EInvalidObjectNo, Exception);
TOLVANE_EXCEPTION(EBooleanError, Exception);
TOLVANE_EXCEPTION(EOffsetError, Exception);
TOLVANE_EXCEPTION(ETrailerError, Exception);
TOLVANE_EXCEPTION(EInvalidHeader, Exception);
TOLVANE_EXCEPTION(EUnsupportedVersion, Exception);

// Filters.
TOLVANE_EXCEPTION(EUnsupportedFilterError, Exception);
TOLVANE_EXCEPTION(EUnexpectedFilterObject, Exception);
TOLVANE_EXCEPTION(EImproperPNGAlgorithm, Exception);

// Security handler.
TOLVANE_EXCEPTION(EInvalidPermission, Exception);

// Document.
TOLVANE_EXCEPTION(EFileNotFound, Exception);
TOLVANE_EXCEPTION(EPDFException, Exception);
TOLVANE_EXCEPTION(ECrossReferenceError, EPDFException);
TOLVANE_EXCEPTION(EPDFFileCorruptedError, EPDFException);
TOLVANE_EXCEPTION(EUnexpectedObjectError, EPDFException);
TOLVANE_EXCEPTION(EInvalidPageError, EPDFException);
TOLVANE_EXCEPTION(EUnsupportedImageError, EPDFException);
TOLVANE_EXCEPTION(EUnsupportedFontError, EPDFException);
TOLVANE_EXCEPTION(EUnexpectedError, EPDFException);
// A limit that stops hostile input (nesting depth, reference chains, decoded
// size, object numbers); the message names the limit.
TOLVANE_EXCEPTION(ELimitExceeded, EPDFException);
// An object nested deeper than the parser goes: the object is lost, the
// rest of the file can still be read.
TOLVANE_EXCEPTION(ENestingTooDeep, ELimitExceeded);

#undef TOLVANE_EXCEPTION

// Fixed message texts shared by several raisers.
namespace msg {
inline constexpr std::string_view InvalidCast = "Invalid class typecast";
inline constexpr std::string_view UnexpectedObject = "Unexpected PDF object encountered";
inline constexpr std::string_view NotValidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view NotValidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view ListIndexOutOfBounds = "List index out of bounds (%d)";
inline constexpr std::string_view FileCorrupted = "File is corrupted";
}  // namespace msg

// Fills the first "%s" or "%d" of a fixed message text.
std::string FormatMessage(std::string_view format, std::string_view argument);
std::string FormatMessage(std::string_view format, long long argument);

}  // namespace tolvane
