// Helpers shared by the tests: a builder of small PDF files with correct
// offsets, loading from memory, and a canonical text form of objects.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/zpPDFDoc.h"

namespace tolvane::test {

// Writes PDF files whose objects are given as text. Offsets and the
// cross-reference section are computed.
class PdfBuilder {
public:
    explicit PdfBuilder(std::string header = "%PDF-1.4") : FHeader(std::move(header)) {}

    // Sets object `number` (generation 0) to the given body (the text
    // between "obj" and "endobj").
    void Object(int number, std::string body) { FObjects[number] = std::move(body); }
    // A stream object with its dictionary entries (without /Length) and data.
    void Stream(int number, const std::string& dictEntries, const std::string& data);

    // The file with a classic cross-reference section and the trailer entries.
    std::string Build(const std::string& trailerEntries = "/Root 1 0 R") const;
    // The file with a cross-reference stream (object `xrefNumber`, no filter,
    // /W [1 4 2]) instead; `compressed` maps object numbers to (object stream, index).
    std::string BuildWithXRefStream(int xrefNumber, const std::string& trailerEntries = "/Root 1 0 R",
                                    const std::map<int, std::pair<int, int>>& compressed = {}) const;

    // An incremental update appended to `base`: the objects set on this
    // builder, a classic section and a trailer with /Prev.
    std::string AppendUpdate(const std::string& base, const std::string& trailerEntries = "/Root 1 0 R") const;

private:
    std::string FHeader;
    std::map<int, std::string> FObjects;
};

// A minimal page tree: catalog 1, pages 2, one page 3 with the given entries.
PdfBuilder OnePageBuilder(const std::string& pageEntries = "/MediaBox [0 0 612 792]");

// An object stream body holding the given objects ("N 0 obj" not written).
std::string ObjectStreamData(const std::vector<std::pair<int, std::string>>& members, int& first);

std::string Deflate(const std::string& data);

std::unique_ptr<TzpMemoryStream> MemoryStream(const std::string& data);

// Loads a document from the bytes; warnings are collected into `warnings`.
std::unique_ptr<TzpPDFDocument> LoadPdf(const std::string& data, std::vector<std::string>* warnings = nullptr,
                                        const std::string& password = "");

// A canonical text of an object: 5, 1.5, (text), <hex>, /Name, [..], <<..>>,
// 3 0 R, null, true.
std::string Dump(const TzpPDFObject* object);

std::string ReadFile(const std::string& path);
std::string FixturePath(const std::string& name);

// A folder of its own for one test (the prefix, the process and the test's
// name), removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A shell command's exit status (-1 when it did not exit) and what it
// printed, standard output and standard error together.
struct CliRun {
    int status;
    std::string output;
};
CliRun Shell(const std::string& command);
// The program under test: `tolvane ARGS`.
CliRun Tolvane(const std::string& args);
// True when the shell finds the program (a reader a test runs on our output).
bool HaveTool(const std::string& name);

}  // namespace tolvane::test
