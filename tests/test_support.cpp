/*
 * Builds PDF files as text for the tests and loads and inspects them. PdfBuilder collects numbered
 * object bodies: Build writes them behind a header with a classic cross-reference table and
 * trailer, AppendUpdate appends them to an existing file as an incremental update chained by
 * /Prev, and BuildWithXRefStream indexes them with a binary cross-reference stream instead.
 * LoadPdf loads such bytes through a memory stream and answers warnings and password requests
 * through callbacks. Dump turns an object tree into compact text for comparisons. The remaining
 * helpers read files, give each test a temporary directory, and run shell commands or the program
 * named by TOLVANE_BINARY, capturing output and exit status.
 */
#include "tests/test_support.h"

#include <zlib.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvane::test {

// /Length is the exact byte count of data, and data sits between "stream\n" and "\nendstream".
void PdfBuilder::Stream(int number, const std::string& dictEntries, const std::string& data) {
    Object(number, "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                       "\nendstream");
}

namespace {

// A classic entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
// the type, then CR LF. For example, offset 15 becomes "0000000015 00000 n\r\n". The buffer's 21st
// byte takes the terminator snprintf writes.
std::string XRefEntry(std::size_t offset, int generation, char type) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu %05d %c\r\n", offset, generation, type);
    return std::string(line, 20);
}

std::string WriteObjects(std::string out, const std::map<int, std::string>& objects,
                         std::map<int, std::size_t>& offsets) {
    for (const auto& [number, body] : objects) {
        // Offsets are taken after whatever out already holds, so they stay absolute when out
        // starts with a header or a whole base file. Objects come out in ascending number order,
        // all with generation 0.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    return out;
}

std::string ClassicSection(const std::map<int, std::size_t>& offsets, bool withFreeHead) {
    // One subsection per run of consecutive numbers.
    std::string out = "xref\n";
    // Object 0 is written as the head of the free list with generation 65535.
    if (withFreeHead) out += "0 1\n" + XRefEntry(0, 65535, 'f');
    auto it = offsets.begin();
    while (it != offsets.end()) {
        auto end = it;
        int expected = it->first;
        while (end != offsets.end() && end->first == expected) {
            ++end;
            ++expected;
        }
        // For example, numbers {1, 2, 3, 5} produce the subsection "1 3" with three entries, then
        // "5 1" with one.
        out += std::to_string(it->first) + " " + std::to_string(expected - it->first) + "\n";
        for (auto e = it; e != end; ++e) out += XRefEntry(e->second, 0, 'n');
        it = end;
    }
    return out;
}

}  // namespace

std::string PdfBuilder::Build(const std::string& trailerEntries) const {
    std::map<int, std::size_t> offsets;
    std::string out = WriteObjects(FHeader + "\n%\xE2\xE3\xCF\xD3\n", FObjects, offsets);
    const std::size_t xref = out.size();
    // /Size is one past the highest object number, or 1 with no objects, so it also counts numbers
    // skipped in between.
    const int size = FObjects.empty() ? 1 : FObjects.rbegin()->first + 1;
    out += ClassicSection(offsets, true);
    out += "trailer\n<< /Size " + std::to_string(size) + " " + trailerEntries + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string PdfBuilder::AppendUpdate(const std::string& base, const std::string& trailerEntries) const {
    // The previous cross-reference offset is parsed after "startxref\n". The new objects, section
    // and trailer are appended after the base, and /Prev chains to the old section.
    const std::size_t prevAt = base.rfind("startxref");
    const std::string prev = std::to_string(std::stoul(base.substr(prevAt + 10)));
    std::map<int, std::size_t> offsets;
    std::string out = WriteObjects(base, FObjects, offsets);
    const std::size_t xref = out.size();
    out += ClassicSection(offsets, false);
    out += "trailer\n<< /Size 100 " + trailerEntries + " /Prev " + prev + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string PdfBuilder::BuildWithXRefStream(int xrefNumber, const std::string& trailerEntries,
                                            const std::map<int, std::pair<int, int>>& compressed) const {
    std::map<int, std::size_t> offsets;
    std::string out = WriteObjects(FHeader + "\n", FObjects, offsets);
    const std::size_t xref = out.size();
    // The size must cover the stream's own number and every written or compressed number. Numbers
    // in neither set get free entries.
    int size = xrefNumber + 1;
    for (const auto& [n, o] : offsets) size = std::max(size, n + 1);
    for (const auto& [n, c] : compressed) size = std::max(size, n + 1);
    std::string data;
    // Each entry is 7 bytes to match /W [1 4 2]: a type byte, a 4-byte big-endian second field and
    // a 2-byte third field. For example, entry(1, 300, 0) gives 01 00 00 01 2C 00 00.
    auto entry = [&](int type, std::uint32_t field2, std::uint16_t field3) {
        data.push_back(static_cast<char>(type));
        for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>((field2 >> shift) & 0xFF));
        data.push_back(static_cast<char>(field3 >> 8));
        data.push_back(static_cast<char>(field3 & 0xFF));
    };
    for (int n = 0; n < size; ++n) {
        // The stream's own entry points at the offset where its object is written below. Type 2
        // entries take their two fields from the compressed map, and object 0 is free with
        // generation 65535.
        if (n == xrefNumber) entry(1, static_cast<std::uint32_t>(xref), 0);
        else if (auto o = offsets.find(n); o != offsets.end()) entry(1, static_cast<std::uint32_t>(o->second), 0);
        else if (auto c = compressed.find(n); c != compressed.end())
            entry(2, static_cast<std::uint32_t>(c->second.first), static_cast<std::uint16_t>(c->second.second));
        else entry(0, 0, n == 0 ? 65535 : 0);
    }
    // The entry data is written raw with no /Filter, and startxref points at the stream object
    // itself.
    out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
           " /W [1 4 2] " + trailerEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Objects 1 to 3 are the catalog, the page tree and its single page, with pageEntries spliced into
// the page dictionary. Callers number their own objects from 4 on.
PdfBuilder OnePageBuilder(const std::string& pageEntries) {
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>");
    return b;
}

// Each header pair is "number offset", with the offset counted from the start of the body. first
// receives the header length for /First. For example, members (4, "<<>>") and (5, "1") give the
// header "4 0 5 5 ", the body "<<>>\n1\n" and first 8.
std::string ObjectStreamData(const std::vector<std::pair<int, std::string>>& members, int& first) {
    std::string header, body;
    for (const auto& [number, text] : members) {
        header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    first = static_cast<int>(header.size());
    return header + body;
}

std::string Deflate(const std::string& data) {
    // The buffer is sized by compressBound, compressed with zlib at level 9, then shrunk to the
    // length compress2 reports. Any failure throws.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::unique_ptr<TzpMemoryStream> MemoryStream(const std::string& data) {
    return std::make_unique<TzpMemoryStream>(std::string_view(data));
}

std::unique_ptr<TzpPDFDocument> LoadPdf(const std::string& data, std::vector<std::string>* warnings,
                                        const std::string& password) {
    auto doc = std::make_unique<TzpPDFDocument>();
    // The callback keeps the pointer, so warnings raised after loading, for instance while
    // rendering, are still pushed into the vector. The vector must therefore outlive the document,
    // or the callback must be replaced.
    if (warnings)
        doc->OnWarning = [warnings](TzpCustomPDFDocument&, const std::string& w) { warnings->push_back(w); };
    // The same password is offered on every request, and any request after the first stops the
    // retries. The document is returned even if loading failed, so callers check IsLoaded.
    doc->OnPassword = [password](TzpCustomPDFDocument&, std::string& pw, bool& doContinue, int tries) {
        if (tries > 0) doContinue = false;
        pw = password;
    };
    doc->LoadFromData(MemoryStream(data));
    return doc;
}

std::string Dump(const TzpPDFObject* object) {
    // Integers print bare, 64-bit integers with "L", reals with "r", strings and names as their
    // values, and a null pointer as "none". Streams print as "stream" plus the dictionary and the
    // data in braces.
    if (!object) return "none";
    switch (object->ObjectType()) {
        case TzpPDFObjectType::Boolean: return static_cast<const TzpPDFBooleanObject*>(object)->Value ? "true" : "false";
        case TzpPDFObjectType::Integer: return std::to_string(static_cast<const TzpPDFIntegerObject*>(object)->Value);
        case TzpPDFObjectType::Int64: return std::to_string(static_cast<const TzpPDFInt64Object*>(object)->Value) + "L";
        case TzpPDFObjectType::Real: {
            std::ostringstream s;
            s << static_cast<const TzpPDFRealObject*>(object)->Value;
            return s.str() + "r";
        }
        case TzpPDFObjectType::String: return static_cast<const TzpPDFStringObject*>(object)->Value;
        case TzpPDFObjectType::Name: return static_cast<const TzpPDFNameObject*>(object)->Value;
        case TzpPDFObjectType::Null: return "null";
        case TzpPDFObjectType::Array: {
            const auto* a = static_cast<const TzpPDFArrayObject*>(object);
            std::string out = "[";
            for (int i = 0; i < a->Count(); ++i) out += (i ? " " : "") + Dump(a->Item(i));
            return out + "]";
        }
        case TzpPDFObjectType::Dictionary: {
            const auto* d = static_cast<const TzpPDFDictObject*>(object);
            std::string out = "<<";
            for (int i = 0; i < d->Count(); ++i) out += d->Key(i)->Value + " " + Dump(d->Value(i)) + (i + 1 < d->Count() ? " " : "");
            return out + ">>";
        }
        case TzpPDFObjectType::Stream: {
            const auto* s = static_cast<const TzpPDFStreamObject*>(object);
            return "stream" + Dump(s->Dict.get()) + (s->Data ? "{" + std::string(s->Data->View()) + "}" : "{}");
        }
        case TzpPDFObjectType::IndirectReference: {
            const auto* r = static_cast<const TzpPDFIndirectReference*>(object);
            return std::to_string(r->ObjectNumber) + " " + std::to_string(r->Generation) + " R";
        }
        case TzpPDFObjectType::IndirectObject: {
            const auto* o = static_cast<const TzpPDFIndirectObject*>(object);
            return std::to_string(o->ObjectNumber) + " " + std::to_string(o->Generation) + " obj " + Dump(o->Value.get());
        }
    }
    // Reached only when ObjectType returns a value outside the listed cases.
    return "?";
}

// The whole file is read in binary mode, and an unopenable path throws.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string FixturePath(const std::string& name) { return std::string(TOLVANE_FIXTURES) + "/" + name; }

// The name combines the prefix, the process id and the current test's name, so separate processes
// and separate tests get separate directories. It reads current_test_info, so it must be
// constructed while a test is running.
TempDir::TempDir(const std::string& prefix) {
    FPath = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FPath);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Removal errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(FPath, ignored);
}

CliRun Shell(const std::string& command) {
    // "2>&1" merges stderr into the captured output. The loop reads until end of file before
    // pclose waits for the command.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    std::string out;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // The exit code is returned, or -1 when the command did not exit normally, for example when
    // killed by a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Relies on the shell's "command -v" exiting with 0 only when the name is found.
bool HaveTool(const std::string& name) { return Shell("command -v " + name).status == 0; }

// args are appended unquoted, so callers must quote anything the shell would split or expand.
CliRun Tolvane(const std::string& args) { return Shell(std::string(TOLVANE_BINARY) + " " + args); }

}  // namespace tolvane::test
