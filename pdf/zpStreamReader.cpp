/*
 * Tokenizes and parses PDF syntax over an in-memory byte range. TzpReadOnlyFilter holds pointer,
 * size and position; TzpRandomAccessFilter adds peeking; TzpPDFStreamReader builds objects by
 * recursive descent from ReadObject, which dispatches on the first byte. DepthGuard shares FDepth
 * across nested calls to bound recursion. When a Decryptor is set, strings and stream data are
 * decrypted, and strings are keyed by CurrentObjectNumber and CurrentGeneration, which an "n g
 * obj" header sets first. ReadStreamData recovers lengths from "endstream" positions when /Length
 * does not fit, and separate scanners check the header, find the last startxref and locate the
 * trailer.
 */
#include "pdf/zpStreamReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pdf/zpPDFCrypt.h"
#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

// Bit flags combined per byte in kByteClass; one byte can carry several.
enum ByteClass : std::uint8_t { kWhite = 1, kNameDelimiter = 2, kTokenDelimiter = 4 };

// Built at compile time: whitespace as IsObjectWhiteSpace decides, tab, line feed, carriage
// return, space and the listed brackets end both names and tokens, and NUL ends tokens but not
// names.
constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        if (IsObjectWhiteSpace(static_cast<unsigned char>(c))) t[static_cast<std::size_t>(c)] |= kWhite;
    for (const unsigned char c : std::initializer_list<unsigned char>{9, 10, 13, 32, '(', ')', '/', '<', '>', '[', ']'})
        t[c] |= kNameDelimiter | kTokenDelimiter;
    t[0] |= kTokenDelimiter;
    return t;
}
constexpr std::array<std::uint8_t, 256> kByteClass = MakeByteClasses();

// Each accepts -1 (end of data) and returns false for it, so peeked values can be passed directly.
bool IsWhite(int c) { return c >= 0 && (kByteClass[static_cast<std::size_t>(c)] & kWhite); }
bool IsNameDelimiter(int c) { return c >= 0 && (kByteClass[static_cast<std::size_t>(c)] & kNameDelimiter); }
bool IsTokenDelimiter(int c) { return c >= 0 && (kByteClass[static_cast<std::size_t>(c)] & kTokenDelimiter); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlnum(int c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the integer a token starts with (a sign and digits), or 0.
std::size_t NumberPrefixLength(std::string_view token) {
    // Example: "+12abc" gives sign 1 and n stops at 3, so the result is 3; a lone "-" leaves n
    // equal to sign, so 0.
    std::size_t n = !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    const std::size_t sign = n;
    while (n < token.size() && IsDigit(static_cast<unsigned char>(token[n]))) ++n;
    return n > sign ? n : 0;
}

// Gives an empty string for -1, so error messages at the end of data show no stray byte.
std::string OneByte(int c) { return c < 0 ? std::string() : std::string(1, static_cast<char>(c)); }

constexpr std::string_view kEndstream = "endstream";

// Keeps the nesting depth of the parser bounded and balanced.
class DepthGuard {
public:
    // The increment is undone before throwing because the destructor does not run for a
    // constructor that throws, which keeps FDepth balanced.
    explicit DepthGuard(int& depth) : FDepth(depth) {
        if (++FDepth > kMaxNestingDepth) {
            --FDepth;
            throw ENestingTooDeep(LimitMessage("object nesting depth", kMaxNestingDepth));
        }
    }
    ~DepthGuard() { --FDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& FDepth;
};

}  // namespace

// Borrows the stream's data. The stream must outlive the filter, since FData points into it.
TzpReadOnlyFilter::TzpReadOnlyFilter(const TzpMemoryStream* source) {
    if (!source) throw EInvalidStream("Invalid Stream! Cannot create with null stream");
    FData = source->Data().data();
    FSize = source->Size();
}

TzpReadOnlyFilter::TzpReadOnlyFilter(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {
    // A null pointer is accepted only for an empty range.
    if (!data && size > 0) throw EInvalidStream("Invalid Stream! Cannot create with null stream");
}

std::string_view TzpReadOnlyFilter::ReadBytes(std::size_t count) {
    // Seek keeps FPosition at or below FSize, so the subtraction cannot wrap; at the end an empty
    // view comes back.
    const std::size_t n = std::min(count, FSize - FPosition);
    std::string_view out(reinterpret_cast<const char*>(FData) + FPosition, n);
    FPosition += n;
    return out;
}

int TzpRandomAccessFilter::PeekByte() {
    // AtEnd is set at the end and also when the peeked byte is the last one.
    if (FPosition >= FSize) {
        AtEnd = true;
        return -1;
    }
    AtEnd = FPosition + 1 == FSize;
    return FData[FPosition];
}

std::string_view TzpRandomAccessFilter::PeekBytes(std::size_t count) const {
    return {reinterpret_cast<const char*>(FData) + FPosition, std::min(count, FSize - FPosition)};
}

void TzpPDFStreamReader::SkipWhitespace() {
    // A comment runs from % to the line end; the line break is then consumed as whitespace on the
    // next pass.
    while (FPosition < FSize) {
        const std::uint8_t c = FData[FPosition];
        if (IsWhite(c)) {
            ++FPosition;
        } else if (c == '%') {
            while (FPosition < FSize && FData[FPosition] != '\r' && FData[FPosition] != '\n') ++FPosition;
        } else {
            break;
        }
    }
}

// Always consumes at least one byte, even a delimiter, so callers looping on tokens advance.
// Example: at "/Type /Page" the token is "/Type", because '/' stops a token only after its first
// byte; at "]" it is "]".
std::string_view TzpPDFStreamReader::ScanToken() {
    const std::size_t start = FPosition;
    if (FPosition < FSize) ++FPosition;  // the first byte, whatever it is
    while (FPosition < FSize && !IsTokenDelimiter(FData[FPosition])) ++FPosition;
    return {reinterpret_cast<const char*>(FData) + start, FPosition - start};
}

// Does not skip leading whitespace; callers skip first, and the trailing skip leaves the position
// at the next token.
std::string_view TzpPDFStreamReader::ReadToken() {
    const std::string_view token = ScanToken();
    SkipWhitespace();
    return token;
}

// Consumes the leading whitespace but not the token. The token ends at a name delimiter, so NUL,
// which ends ScanToken, does not end it here.
std::string_view TzpPDFStreamReader::PeekToken() {
    SkipWhitespace();
    const std::size_t start = FPosition;
    std::size_t end = start;
    while (end < FSize && !IsNameDelimiter(FData[end])) ++end;
    return {reinterpret_cast<const char*>(FData) + start, end - start};
}

// Bounds are compared without adding to position, so no position can overflow the check.
bool TzpPDFStreamReader::MatchesAt(std::size_t position, std::string_view word) const {
    return position <= FSize && FSize - position >= word.size() &&
           std::memcmp(FData + position, word.data(), word.size()) == 0;
}

// This guard counts the call. ReadArray and ReadDictionary hold their own guards, so each array or
// dictionary level counts twice against kMaxNestingDepth.
TzpPDFObjectPtr TzpPDFStreamReader::ReadObject() {
    const DepthGuard guard(FDepth);
    SkipWhitespace();
    const int c = PeekByte();
    switch (c) {
        case '[': return ReadArray();
        case '/': return ReadName();
        case '(': return ReadString();
        // A single '<' starts a hexadecimal string, "<<" a dictionary.
        case '<':
            if (MatchesAt(FPosition, "<<")) return ReadDictionary();
            return ReadString();
        case 't': {
            // The whole keyword must match; a 't' that does not begin "true" raises rather than
            // being read as a token.
            if (ReadBytes(4) != "true") throw EBooleanError(FormatMessage("Expected boolean (%s) object", "true"));
            return std::make_unique<TzpPDFBooleanObject>(true);
        }
        case 'f': {
            if (ReadBytes(5) != "false") throw EBooleanError(FormatMessage("Expected boolean (%s) object", "false"));
            return std::make_unique<TzpPDFBooleanObject>(false);
        }
        case 'n': {
            if (ReadBytes(4) != "null") throw ENullObjectError("Expected PDF null object");
            return std::make_unique<TzpPDFNullObject>();
        }
        // A closing byte gives no object and is not consumed; ReadArray then skips one byte past
        // it.
        case ')':
        case '>':
        case ']':
        case '}': return nullptr;
        default: return ReadNumberOrKeyword();
    }
}

// Reads three tokens ahead to tell "n g R" and "n g obj" from a plain number. For a plain number
// it rewinds to just after the first token, so the lookahead is not lost.
TzpPDFObjectPtr TzpPDFStreamReader::ReadNumberOrKeyword() {
    SkipWhitespace();
    const std::string_view t1 = ReadToken();
    const std::size_t afterFirst = FPosition;
    const std::string_view t2 = ReadToken();
    const std::string_view t3 = ReadToken();

    // Example: "12 0 R" gives a reference to object 12, generation 0, in this reader's document.
    if (t3 == "R") {
        const std::int32_t number = StrToInt(t1);
        const std::int32_t generation = StrToInt(t2);
        return std::make_unique<TzpPDFIndirectReference>(DocumentId, number, generation);
    }
    // Records the object number and generation so strings inside this object can be decrypted.
    if (SameTextAscii(t3, "obj")) {
        const std::int32_t number = StrToInt(t1);
        const std::int32_t generation = StrToInt(t2);
        CurrentObjectNumber = number;
        CurrentGeneration = generation;
        TzpPDFObjectPtr value = ReadObject();
        // A dictionary followed by "stream" is wrapped as a stream object. Its data is not read
        // here; the position stays at the keyword for ReadStreamData.
        if (PeekToken() == "stream") {
            if (!value || !value->IsDictionary()) throw EInvalidCast(std::string(msg::InvalidCast));
            std::unique_ptr<TzpPDFDictObject> dict(static_cast<TzpPDFDictObject*>(value.release()));
            value = std::make_unique<TzpPDFStreamObject>(std::move(dict));
        }
        return std::make_unique<TzpPDFIndirectObject>(DocumentId, number, generation, std::move(value));
    }

    Seek(afterFirst);
    // A token with a dot that does not parse as a real becomes a string object holding the token,
    // not an error.
    if (t1.find('.') != std::string_view::npos) {
        if (const auto real = TryStrToFloatDot(t1)) return std::make_unique<TzpPDFRealObject>(*real);
        return std::make_unique<TzpPDFStringObject>(std::string(t1));
    }
    // Values beyond 32 bits fall through to a 64-bit object.
    if (const auto i32 = TryStrToInt(t1)) return std::make_unique<TzpPDFIntegerObject>(*i32);
    if (const auto i64 = TryStrToInt64(t1)) return std::make_unique<TzpPDFInt64Object>(*i64);
    // A number run into the keyword after it ("58endobj"): the number is
    // the value, the keyword is read next.
    const std::size_t digits = NumberPrefixLength(t1);
    // Example: "58endobj" gives digits 2, the position moves to "endobj" and 58 becomes an
    // integer. A token without leading digits, an all-digit token too large for 64 bits, or a
    // too-large prefix reaches the exception.
    if (digits > 0 && digits < t1.size()) {
        // Turns the token's pointer back into an offset in the source, which works because tokens
        // are views into FData.
        Seek(static_cast<std::size_t>(t1.data() - reinterpret_cast<const char*>(FData)) + digits);
        if (const auto i64 = TryStrToInt64(t1.substr(0, digits))) {
            if (const auto i32 = TryStrToInt(t1.substr(0, digits))) return std::make_unique<TzpPDFIntegerObject>(*i32);
            return std::make_unique<TzpPDFInt64Object>(*i64);
        }
    }
    throw Exception(FormatMessage(msg::NotValidInteger, t1));
}

std::string TzpPDFStreamReader::ReadNameText() {
    SkipWhitespace();
    const int c = PeekByte();
    if (c != '/') throw ENameReadError(FormatMessage("Error reading PDF name string (%s)", OneByte(c)));
    // The slash is kept, and the name's bytes are stored as written.
    const std::size_t start = FPosition++;
    while (FPosition < FSize && !IsNameDelimiter(FData[FPosition])) ++FPosition;
    std::string name(reinterpret_cast<const char*>(FData) + start, FPosition - start);
    // Consumes one whitespace byte after the name.
    if (FPosition < FSize && IsWhite(FData[FPosition])) ++FPosition;
    return name;
}

std::unique_ptr<TzpPDFNameObject> TzpPDFStreamReader::ReadName() {
    return std::make_unique<TzpPDFNameObject>(ReadNameText());
}

std::unique_ptr<TzpPDFArrayObject> TzpPDFStreamReader::ReadArray() {
    const DepthGuard guard(FDepth);
    SkipWhitespace();
    const int c = PeekByte();
    if (c != '[') throw EArrayReadError(FormatMessage("Error reading PDF array (%s)", OneByte(c)));
    ++FPosition;
    auto array = std::make_unique<TzpPDFArrayObject>();
    for (;;) {
        SkipWhitespace();
        // Stops at ']', and also when ReadObject gives no object at another closer such as '>' or
        // ')'.
        if (PeekByte() == ']') break;
        TzpPDFObjectPtr element = ReadObject();
        if (!element) break;
        array->Add(std::move(element));
    }
    // Consumes whichever closer stopped the loop; at the end of data Skip leaves the position
    // unchanged.
    Skip(1);
    return array;
}

std::unique_ptr<TzpPDFDictObject> TzpPDFStreamReader::ReadDictionary() {
    const DepthGuard guard(FDepth);
    SkipWhitespace();
    const std::string_view open = PeekBytes(2);
    if (open.size() < 2 || open[0] != '<' || open[1] != '<') {
        // Reports the first byte if it is not '<', otherwise the second.
        const int bad = open.empty() ? -1 : static_cast<unsigned char>(open[0] != '<' ? open[0] : open.size() > 1 ? open[1] : 0);
        throw EDictionaryReadError(FormatMessage("Error reading PDF dictionary (%s)", OneByte(bad)));
    }
    Skip(2);
    auto dict = std::make_unique<TzpPDFDictObject>();
    for (;;) {
        SkipWhitespace();
        // Any '>' is taken as the close and two bytes are skipped, so a lone '>' also ends the
        // dictionary.
        if (PeekByte() == '>') {
            Skip(2);
            break;
        }
        const int c = PeekByte();
        if (c < 0) break;  // the data ended inside the dictionary
        if (c != '/') {
            // A dictionary never closed ends at the object's keywords; any
            // other stray value or token in place of a key is passed over.
            const std::string_view word = PeekToken();
            if (word == "endobj" || word == "stream" || word == "endstream") break;
            // Bracketed values are parsed and discarded, so their contents cannot be read as keys;
            // other stray tokens are skipped whole.
            if (c == '(' || c == '<' || c == '[')
                ReadObject();
            else
                ScanToken();
            continue;
        }
        // ReadObject gives no object at a closing byte, so Add can receive null for a key without
        // a value.
        std::string key = ReadNameText();
        TzpPDFObjectPtr value = ReadObject();
        dict->Add(std::move(key), std::move(value));
    }
    return dict;
}

// Example: "a\101b" becomes "aAb". Up to three octal digits are read, so "\0123" gives byte 10
// then '3', and "\777" is masked to 255.
std::string UnescapeLiteral(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A lone backslash at the end is kept as it is.
        if (c != '\\' || i + 1 >= bytes.size()) {
            out.push_back(c);
            continue;
        }
        const char e = bytes[i + 1];
        switch (e) {
            case 'n': out.push_back('\n'); ++i; break;
            case 'r': out.push_back('\r'); ++i; break;
            case 't': out.push_back('\t'); ++i; break;
            case 'b': out.push_back('\b'); ++i; break;
            case 'f': out.push_back('\f'); ++i; break;
            case '(':
            case ')':
            case '\\': out.push_back(e); ++i; break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = 0;
                    std::size_t j = i + 1;
                    for (int n = 0; n < 3 && j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '7'; ++n, ++j)
                        value = value * 8 + (bytes[j] - '0');
                    out.push_back(static_cast<char>(value & 0xFF));
                    // Sets i to the last digit read, so the loop's increment continues after it.
                    i = j - 1;
                } else {
                    out.push_back(c);  // the backslash stays; the next byte is read normally
                }
        }
    }
    return out;
}

std::unique_ptr<TzpPDFStringObject> TzpPDFStreamReader::ReadString() {
    SkipWhitespace();
    const int open = ReadByte();
    if (open != '(' && open != '<')
        throw EStringReadError(FormatMessage("Error reading PDF string (%s)", OneByte(open)));
    const bool hex = open == '<';
    const std::uint8_t close = hex ? '>' : ')';

    std::string text;
    // Counts unescaped nested delimiters, so "(a(b)c)" keeps its inner pair. Hex strings count '<'
    // and '>' the same way.
    int depth = 1;
    while (FPosition < FSize) {
        const std::uint8_t c = FData[FPosition++];
        // Escapes are kept for UnescapeLiteral, except that a backslash before a line break is
        // dropped with that byte as a continuation. For CR LF only the CR goes, and the LF stays
        // in the text.
        if (c == '\\') {
            if (FPosition >= FSize) {
                text.push_back('\\');
                break;
            }
            const std::uint8_t next = FData[FPosition++];
            if (next != '\r' && next != '\n') {
                text.push_back('\\');
                text.push_back(static_cast<char>(next));
            }
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            break;
        }
        text.push_back(static_cast<char>(c));
    }

    // Hex strings keep their digits here.
    if (!hex) text = UnescapeLiteral(text);
    bool isHex = hex;
    // Decryption works on raw bytes, so hex digits are decoded first and the result is stored in
    // literal form. An empty string is left as it is.
    if (Decryptor && Decryptor->DecryptsStrings()) {
        // A string read outside an "n g obj" header has no key, so it raises.
        if (CurrentObjectNumber == -1 && CurrentGeneration == -1) throw EInvalidObjectNo("Invalid object number");
        if (!text.empty()) {
            if (hex) text = HexToBytes(text);
            isHex = false;
            Decryptor->DecryptBytes(text, CurrentObjectNumber, CurrentGeneration);
        }
    }
    // The stored value carries its delimiters, for example "(abc)" or "<616263>".
    std::string value;
    value.reserve(text.size() + 2);
    value.push_back(isHex ? '<' : '(');
    value += text;
    value.push_back(isHex ? '>' : ')');
    return std::make_unique<TzpPDFStringObject>(std::move(value), isHex);
}

const std::vector<std::size_t>& TzpPDFStreamReader::EndstreamPositions() {
    // The source is scanned only once. Positions come out ascending, which the binary searches in
    // ReadStreamData rely on.
    if (!FEndstreamsIndexed) {
        FEndstreamsIndexed = true;
        const char* base = reinterpret_cast<const char*>(FData);
        std::string_view rest(base, FSize);
        for (std::size_t at = rest.find(kEndstream); at != std::string_view::npos;
             at = rest.find(kEndstream, at + 1))
            FEndstreams.push_back(at);
    }
    return FEndstreams;
}

std::unique_ptr<TzpMemoryStream> TzpPDFStreamReader::ReadStreamData(std::int64_t length, std::int32_t objectNumber,
                                                                    std::int32_t generation,
                                                                    std::optional<TzpCryptMethod> crypt) {
    SkipWhitespace();
    // The caller must leave the reader at the "stream" keyword after the dictionary.
    if (ReadBytes(6) != "stream") throw EStreamReadError("Error reading PDF stream");

    auto data = std::make_unique<TzpMemoryStream>();
    // A zero length reads no data and returns an empty stream; only a following "endstream" is
    // consumed.
    if (length != 0) {
        while (FPosition < FSize && (FData[FPosition] == ' ' || FData[FPosition] == '\t')) ++FPosition;
        if (FPosition < FSize && FData[FPosition] == '\r') ++FPosition;
        if (FPosition < FSize && FData[FPosition] == '\n') ++FPosition;
        const std::int64_t d = static_cast<std::int64_t>(FPosition);
        const std::int64_t size = static_cast<std::int64_t>(FSize);

        // Does the keyword follow the data as the length says?
        bool stands = false;
        // /Length is trusted only when it fits in the source and "endstream" follows it after
        // whitespace.
        if (length > 0 && length <= size - d) {
            Seek(static_cast<std::size_t>(d + length));
            SkipWhitespace();
            stands = PeekBytes(kEndstream.size()) == kEndstream;
        }
        if (!stands) {
            // The keyword nearest before the declared end (ending after the
            // data starts), else the first one after it.
            const auto& marks = EndstreamPositions();
            // Clamped so that an absurd /Length cannot overflow; past the
            // end of the data every length finds the same keyword.
            const std::int64_t declaredEnd = d + std::clamp<std::int64_t>(length, -1, size - d + 1);
            // Keywords past the object's "endobj" belong to later objects:
            // a stream that lost its own must not run into them.
            const std::size_t endobjAt = Bytes().find("endobj", static_cast<std::size_t>(d));
            // usable is the first keyword at or after the next "endobj"; only keywords before it
            // are searched.
            const auto usable = std::lower_bound(marks.begin(), marks.end(),
                                                 endobjAt == std::string_view::npos ? FSize : endobjAt);
            // after is the first keyword starting at or after declaredEnd, so the one before it
            // starts before the declared end.
            auto after = std::upper_bound(marks.begin(), usable, declaredEnd - 1,
                                          [](std::int64_t v, std::size_t p) { return v < static_cast<std::int64_t>(p); });
            // Takes that earlier keyword if it ends after the data starts and lies at most 8 bytes
            // before d. Example: d = 100, /Length 50, keyword at 120 gives length 20. A keyword
            // just before d gives a negative length, raised to 0 below.
            if (after != marks.begin() && static_cast<std::int64_t>(*std::prev(after)) + 9 > d &&
                static_cast<std::int64_t>(*std::prev(after)) >= d - 8 && length > 0) {
                length = static_cast<std::int64_t>(*std::prev(after)) - d;
                stands = true;
            } else {
                // Otherwise the first keyword at or after declaredEnd + 1, or after d, is used.
                // Example: d = 100, /Length 10, keyword at 130: none lies before 110, so length
                // becomes 30.
                const std::int64_t from = std::max(d, declaredEnd + 1);
                auto next = std::lower_bound(marks.begin(), usable, static_cast<std::size_t>(std::min(from, size)));
                if (next != usable) {
                    length = static_cast<std::int64_t>(*next) - d;
                    stands = true;
                }
            }
        }
        if (!stands) {
            // No keyword after the data at all (a truncated file): the
            // declared length where it fits, else up to "endobj" or the end.
            const std::size_t endobj = Bytes().find("endobj", static_cast<std::size_t>(d));
            // Example: d = 100, "endobj" at 400, /Length 1000: room is 300, so 300 bytes are read.
            const std::int64_t room = endobj == std::string_view::npos ? size - d : static_cast<std::int64_t>(endobj) - d;
            if (length <= 0 || length > room) length = room;
        }
        {
            Seek(static_cast<std::size_t>(d));
            if (length < 0) length = 0;
            // A length of 0 or 1 directly before "endstream" reads nothing, so an empty stream
            // does not take a byte of the keyword.
            if (!(length < 2 && MatchesAt(FPosition, kEndstream))) {
                const std::string_view bytes = ReadBytes(static_cast<std::size_t>(length));
                data->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
                data->Seek(0);
            }
            // An explicit crypt method overrides the decryptor's stream method; without a
            // decryptor nothing is decrypted.
            const TzpCryptMethod method =
                Decryptor ? crypt.value_or(Decryptor->StreamMethod()) : TzpCryptMethod::None;
            if (method != TzpCryptMethod::None) {
                // Needs an object header read first, as strings do; the key itself uses the
                // objectNumber and generation passed in.
                if (CurrentObjectNumber == -1 || CurrentGeneration == -1) throw EInvalidObjectNo("Invalid object number");
                Decryptor->DecryptStreamData(*data, objectNumber, generation, method);
                data->Seek(0);
            }
        }
    }
    SkipWhitespace();
    // A missing keyword ends the data all the same.
    if (PeekBytes(kEndstream.size()) == kEndstream) Skip(kEndstream.size());
    return data;
}

TzpPDFVersion TzpPDFStreamReader::ReadHeader() {
    // Readers accept some junk (a mail or HTTP header) before the marker.
    constexpr std::size_t kMaxJunkBeforeHeader = 1024;
    // Searches the first 1029 bytes, so a marker starting within the first 1024 bytes is found
    // whole. Without one, reading starts at 0 and the prefix check raises.
    const std::size_t at = Bytes().substr(0, kMaxJunkBeforeHeader + 5).find("%PDF-");
    Seek(at == std::string_view::npos ? 0 : at);
    const std::string_view token = ReadToken();
    const std::string_view prefix = token.substr(0, 7);
    const bool v2 = prefix == "%PDF-2.";
    if (prefix != "%PDF-1." && !v2) throw EInvalidHeader(FormatMessage("Invalid PDF Header (%s)", prefix));
    // The eighth byte is the minor version: "%PDF-1.4" gives 4, which is cast directly to
    // TzpPDFVersion. For 2.x only 2.0 is accepted.
    const int digit = StrToInt(token.substr(7, 1));
    if (v2) {
        if (digit == 0) return TzpPDFVersion::pvPDF20;
    } else if (digit >= 0 && digit <= 7) {
        return static_cast<TzpPDFVersion>(digit);
    }
    throw EUnsupportedVersion(FormatMessage("Unsupported PDF Version (%s)", token));
}

std::int64_t TzpPDFStreamReader::FindStartXRef() {
    constexpr std::string_view keyword = "startxref";
    if (FSize < keyword.size()) throw Exception("Invalid PDF File");
    // Scans backward from the last possible start, so the final "startxref" in the file is used,
    // as incremental updates append new ones.
    for (std::size_t at = FSize - keyword.size() + 1; at-- > 0;) {
        if (!SameTextAscii(std::string_view(reinterpret_cast<const char*>(FData) + at, keyword.size()), keyword))
            continue;
        // Matches only where the keyword is not part of a longer alphanumeric word.
        if (at > 0 && IsAlnum(FData[at - 1])) continue;
        const std::size_t end = at + keyword.size();
        if (end < FSize && IsAlnum(FData[end])) continue;
        std::size_t p = end;
        while (p < FSize && !IsDigit(FData[p])) ++p;
        const std::size_t digits = p;
        while (p < FSize && IsDigit(FData[p])) ++p;
        const auto offset =
            TryStrToInt64(std::string_view(reinterpret_cast<const char*>(FData) + digits, p - digits));
        if (!offset) throw EOffsetError("Error reading document. Unable to read offset");
        return *offset;
    }
    throw Exception("Invalid PDF File");
}

std::unique_ptr<TzpPDFDictObject> TzpPDFStreamReader::ReadTrailer() {
    // Scans forward from the current position to the first 't'. That 't' must begin "trailer" or
    // the call raises, so the caller must position the reader past any other 't'.
    int c;
    do {
        c = ReadByte();
    } while (c >= 0 && c != 't');
    if (c < 0 || ReadBytes(6) != "railer") throw ETrailerError("Error reading PDF trailer");
    TzpPDFObjectPtr trailer = ReadObject();
    // Anything but a dictionary after the keyword raises, as a missing object does.
    if (!trailer || !trailer->IsDictionary()) throw ETrailerError("Error reading PDF trailer");
    return std::unique_ptr<TzpPDFDictObject>(static_cast<TzpPDFDictObject*>(trailer.release()));
}

}  // namespace tolvane
