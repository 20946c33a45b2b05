// The built-in encoding of a Type 1 program, read from its cleartext part
// with a small PostScript tokenizer (no interpreter: only the `/Encoding`
// definition is looked at).
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/zpPDFUtils.h"
#include "render/fonts/zpFontProgramEncoding.h"

namespace tolvane {

namespace {

constexpr unsigned char kPfbMarker = 0x80;
constexpr unsigned char kPfbAscii = 1;
constexpr std::size_t kPfbHeaderSize = 6;

// The cleartext part of a program: the ASCII segments a PFB file starts
// with, or the bytes of a raw program; either way cut before `eexec` and
// to kMaxType1Cleartext bytes.
std::string Cleartext(std::string_view program) {
    std::string text;
    if (!program.empty() && static_cast<unsigned char>(program[0]) == kPfbMarker) {
        std::size_t pos = 0;
        while (text.size() < kMaxType1Cleartext && program.size() - pos >= kPfbHeaderSize &&
               static_cast<unsigned char>(program[pos]) == kPfbMarker &&
               static_cast<unsigned char>(program[pos + 1]) == kPfbAscii) {
            std::uint32_t length = 0;
            for (std::size_t i = 5; i >= 2; --i) length = (length << 8) | static_cast<unsigned char>(program[pos + i]);
            pos += kPfbHeaderSize;
            const std::size_t take = std::min({static_cast<std::size_t>(length), program.size() - pos,
                                               kMaxType1Cleartext - text.size()});
            text.append(program.substr(pos, take));
            if (take < length) break;
            pos += take;
        }
    } else {
        text.assign(program.substr(0, kMaxType1Cleartext));
    }
    if (const std::size_t eexec = text.find("eexec"); eexec != std::string::npos) text.resize(eexec);
    return text;
}


bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// PostScript tokens of a text: names and numbers as written, literal names
// with their slash, delimiters one by one; comments are skipped and every
// string (literal, hexadecimal, ASCII85) reads as the token "()".
class TzpPSTokens {
public:
    explicit TzpPSTokens(std::string_view text) : FText(text) {}

    // The next token; empty at the end of the text.
    std::string_view Next() {
        SkipWhiteAndComments();
        if (FPos >= FText.size()) return {};
        const std::size_t start = FPos;
        const char c = FText[FPos];
        if (c == '(') {
            SkipLiteralString();
            return "()";
        }
        if (c == '<') {
            if (At(FPos + 1) == '<') return Take(start, 2);
            SkipPast(At(FPos + 1) == '~' ? "~>" : ">");
            return "()";
        }
        if (c == '>' && At(FPos + 1) == '>') return Take(start, 2);
        if (c == ')' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') return Take(start, 1);
        ++FPos;  // the slash of a literal name, or the first character of a regular token
        while (FPos < FText.size() && !IsPDFWhiteSpace(FText[FPos]) && !IsDelimiter(FText[FPos])) ++FPos;
        return FText.substr(start, FPos - start);
    }

private:
    char At(std::size_t pos) const { return pos < FText.size() ? FText[pos] : '\0'; }

    std::string_view Take(std::size_t start, std::size_t length) {
        FPos = start + length;
        return FText.substr(start, length);
    }

    void SkipWhiteAndComments() {
        while (FPos < FText.size()) {
            if (IsPDFWhiteSpace(FText[FPos])) {
                ++FPos;
            } else if (FText[FPos] == '%') {
                while (FPos < FText.size() && FText[FPos] != '\r' && FText[FPos] != '\n') ++FPos;
            } else {
                break;
            }
        }
    }

    // Past the closing parenthesis, balanced parentheses and escapes included.
    void SkipLiteralString() {
        int depth = 0;
        while (FPos < FText.size()) {
            const char c = FText[FPos++];
            if (c == '\\') {
                ++FPos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        FPos = std::min(FPos, FText.size());
    }

    void SkipPast(std::string_view end) {
        const std::size_t found = FText.find(end, FPos + 1);
        FPos = found == std::string_view::npos ? FText.size() : found + end.size();
    }

    std::string_view FText;
    std::size_t FPos = 0;
};

std::optional<int> DecimalOf(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return value;
}

bool AnyName(const TzpProgramGlyphNames& names) {
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); });
}

// The entries of an encoding array, up to its `def`: every `dup CODE /name
// put`; codes outside 0..255 and entries of another form are skipped.
TzpProgramGlyphNames ReadEncodingArray(TzpPSTokens& tokens) {
    TzpProgramGlyphNames names;
    std::array<std::string_view, 3> last{};  // the three tokens before the current one
    for (std::string_view token = tokens.Next(); !token.empty() && token != "def"; token = tokens.Next()) {
        if (token == "put" && last[0] == "dup" && last[2].size() > 1 && last[2].front() == '/') {
            const auto code = DecimalOf(last[1]);
            if (code && *code >= 0 && *code <= 255) {
                const std::string_view name = last[2].substr(1);
                names[static_cast<std::size_t>(*code)] = name == ".notdef" ? std::string() : std::string(name);
            }
        }
        last = {last[1], last[2], token};
    }
    return names;
}

}  // namespace

std::optional<TzpProgramGlyphNames> Type1ProgramEncoding(std::string_view program) {
    try {
        const std::string text = Cleartext(program);
        TzpPSTokens tokens(text);
        for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
            if (token != "/Encoding") continue;
            const std::string_view value = tokens.Next();
            if (value == "StandardEncoding") return StandardGlyphNames();
            if (!DecimalOf(value)) continue;  // another use of the name: look for the definition further on
            TzpProgramGlyphNames names = ReadEncodingArray(tokens);
            if (AnyName(names)) return names;
        }
    } catch (const std::exception&) {
        // Out of memory for the cleartext copy: no encoding.
    }
    return std::nullopt;
}

}  // namespace tolvane
