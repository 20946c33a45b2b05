// The tokenizer of content streams. Its rules are those the operators rely
// on, not the general PDF lexer's:
//   - separators are NUL, HT, LF, FF, CR and SP; "%" outside a string
//     starts a comment that runs to the end of its line and parts tokens;
//   - outside a text object "(" is an ordinary byte, and an array reads to
//     its first "]" and takes the next word with it: "[3 2] 0 d" gives the
//     tokens "[3 2]0" and "d";
//   - inside a text object a string or an array is one token, parentheses
//     and brackets included, escapes kept as two characters, CR and LF
//     inside strings dropped;
//   - "<" reads to the first ">"; a token ends before "(", "[", "/" or "<".
// Every loop that reads to a closing byte stops at the end of the content.
// Tokens that are one run of the content are views into it; the others are
// built in a scratch buffer that is reused.
#include "render/content/zpContentParser.h"

#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

constexpr bool EndsWord(char c) { return c == '(' || c == '[' || c == '/' || c == '<' || c == '%'; }

constexpr bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Bytes a backslash keeps as a two-character escape.
constexpr bool IsEscapedByte(char c) {
    return c == 'b' || c == 'n' || c == 'r' || c == 't' || c == '(' || c == ')' || c == '\\';
}

}  // namespace

char TzpPDFContentStreamParser::ReadChar() {
    if (FPos >= FContent.size()) return ' ';
    return static_cast<char>(FContent[FPos++]);
}

char TzpPDFContentStreamParser::PeekChar() const {
    if (FPos >= FContent.size()) return ' ';
    return static_cast<char>(FContent[FPos]);
}

// Separators and comments; the first byte after them (a separator at the end).
char TzpPDFContentStreamParser::SkipWhitespace() {
    for (;;) {
        char c = ReadChar();
        while (IsPDFWhiteSpace(c) && FPos < FContent.size()) c = ReadChar();
        if (c != '%') return c;
        while (FPos < FContent.size() && !IsLineBreak(static_cast<char>(FContent[FPos]))) ++FPos;
        if (FPos >= FContent.size()) return ' ';
    }
}

std::string_view TzpPDFContentStreamParser::NextToken() {
    const char first = SkipWhitespace();
    if (IsPDFWhiteSpace(first)) return {};
    const std::size_t start = FPos - 1;
    const char* const data = reinterpret_cast<const char*>(FContent.data());

    if (first == '(' && FInText) return ReadTextString(first);
    if (first == '[' && FInText) return ReadTextArray(first);
    if (first == '[') return ReadDashArray(start);
    if (first == '<') {
        while (FPos < FContent.size())
            if (FContent[FPos++] == '>') break;
        return {data + start, FPos - start};
    }
    // A word: up to a separator (consumed) or before "(", "[", "/" or "<".
    while (FPos < FContent.size()) {
        const char next = static_cast<char>(FContent[FPos]);
        if (EndsWord(next)) break;
        ++FPos;
        if (IsPDFWhiteSpace(next)) return {data + start, FPos - 1 - start};
    }
    return {data + start, FPos - start};
}

// A literal string inside a text object.
std::string_view TzpPDFContentStreamParser::ReadTextString(char c) {
    FScratch.clear();
    int depth = 0;
    for (;;) {
        if (c == '\\') {
            const char p = PeekChar();
            if (FPos < FContent.size() && IsEscapedByte(p)) {
                FScratch += '\\';
                FScratch += ReadChar();
            } else if (!IsLineBreak(p)) {
                FScratch += '\\';
            }
        } else if (!IsLineBreak(c)) {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            FScratch += c;
        }
        if (depth <= 0 || FPos >= FContent.size()) break;
        c = ReadChar();
    }
    return FScratch;
}

// An array inside a text object, its strings read as above. Outside the
// strings line breaks become blanks, so that they still part numbers.
std::string_view TzpPDFContentStreamParser::ReadTextArray(char c) {
    FScratch.clear();
    int depth = 0;
    int stringDepth = 0;
    for (;;) {
        if (stringDepth > 0 && c == '\\') {
            const char p = PeekChar();
            if (FPos < FContent.size() && IsEscapedByte(p)) {
                FScratch += '\\';
                FScratch += ReadChar();
            } else if (!IsLineBreak(p)) {
                FScratch += '\\';
            }
        } else if (IsLineBreak(c)) {
            if (stringDepth == 0) FScratch += ' ';
        } else {
            if (c == '(') ++stringDepth;
            else if (c == ')' && stringDepth > 0) --stringDepth;
            else if (stringDepth == 0 && c == '[') ++depth;
            else if (stringDepth == 0 && c == ']') --depth;
            FScratch += c;
        }
        if (depth <= 0 || FPos >= FContent.size()) break;
        c = ReadChar();
    }
    return FScratch;
}

// An array outside a text object: to its first "]", then the next word
// after any separators when it is a number ("[3 2] 0" gives "[3 2]0", a
// dash phase); any other word (an inline image's "/D [1 0] ID") is left
// to be the next token.
std::string_view TzpPDFContentStreamParser::ReadDashArray(std::size_t start) {
    const char* const data = reinterpret_cast<const char*>(FContent.data());
    while (FPos < FContent.size())
        if (FContent[FPos++] == ']') break;
    const std::size_t arrayEnd = FPos;
    char c = SkipWhitespace();
    if (IsPDFWhiteSpace(c)) return {data + start, arrayEnd - start};
    const bool number = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
    if (!number) {
        FPos = FPos - 1;
        return {data + start, arrayEnd - start};
    }
    const std::size_t wordStart = FPos - 1;
    while (FPos < FContent.size() && !IsPDFWhiteSpace(static_cast<char>(FContent[FPos]))) ++FPos;
    const std::size_t wordEnd = FPos;
    if (FPos < FContent.size()) ++FPos;  // the separator that ended the word
    if (wordStart == arrayEnd) return {data + start, wordEnd - start};
    FScratch.assign(data + start, arrayEnd - start);
    FScratch.append(data + wordStart, wordEnd - wordStart);
    return FScratch;
}

// After ID: the inline image's data up to the first "E" followed by "I".
// The "I" stays unread; it is the next token.
void TzpPDFContentStreamParser::SkipInlineImageData() {
    while (FPos < FContent.size()) {
        const char c = static_cast<char>(FContent[FPos++]);
        if (c == 'E' && FPos < FContent.size() && FContent[FPos] == 'I') return;
    }
}

}  // namespace tolvane
