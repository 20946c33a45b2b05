// `tolvane info FILE [--password PW]`: page count, version, encryption and
// the size and rotation of every page.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/cli_common.h"

namespace tolvane::cli {

namespace {

// The enum's integer value becomes the minor digit, so a value of 7 prints "1.7"; only pvPDF20 is
// spelled out, as "2.0".
std::string VersionText(TzpPDFVersion version) {
    if (version == TzpPDFVersion::pvPDF20) return "2.0";
    return "1." + std::to_string(static_cast<int>(version));
}

// An unencrypted document, or one without a decryptor object, reports "no". The two AES levels are
// named, and every other level prints as RC4 with its key length times eight, so a key length of
// 16 gives "RC4 128-bit".
std::string EncryptionText(const TzpPDFDocument& document) {
    const TzpPDFDecrypt* decryptor = document.Decryptor();
    if (!document.IsEncrypted() || !decryptor) return "no";
    switch (decryptor->Level()) {
        case TzpPDFEncryptionLevel::elAES128: return "AES 128-bit";
        case TzpPDFEncryptionLevel::elAES256: return "AES 256-bit";
        default: return "RC4 " + std::to_string(decryptor->KeyLength() * 8) + "-bit";
    }
}

// Up to three decimals, trailing zeros dropped.
std::string Number(double value) {
    char text[64];
    // Three fixed decimals, then trailing zeros and a bare point are stripped: 612.0 becomes "612"
    // and 12.5 becomes "12.5". A tiny negative such as -0.0004 formats as "-0.000" and strips to
    // "-0", which is replaced by "0".
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out(text);
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    std::string file;
    OpenOptions options;
    // An option that takes a value consumes the next argument, so in "--password-file -" the dash
    // is read as the file name rather than rejected as an unknown option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" || args[i] == "--password-file") {
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
            options.password = args[i] == "--password" ? args[i + 1] : ReadPasswordFile(args[i + 1]);
            ++i;
        } else if (args[i] == "--quiet") {
            options.quiet = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            throw UsageError("unknown option " + args[i]);
        } else if (file.empty()) {
            file = args[i];
        } else {
            throw UsageError("more than one input file");
        }
    }
    if (file.empty()) throw UsageError("info needs a PDF file");

    const auto document = OpenDocument(file, options);
    std::string out;
    out += "Pages: " + std::to_string(document->PageCount()) + "\n";
    out += "PDF version: " + VersionText(document->PDFVersion()) + "\n";
    out += "Encrypted: " + EncryptionText(*document) + "\n";
    if (document->IsEncrypted()) out += std::string("Owner: ") + (document->IsOwner() ? "yes" : "no") + "\n";
    for (int page = 1; page <= document->PageCount(); ++page) {
        const auto size = document->GetPageSize(page, TzpMeasurementUnit::muPoints);
        // Brings any rotation, negatives included, into 0..359: -90 % 360 is -90, plus 360 is 270,
        // and 270 % 360 stays 270.
        const int rotate = ((document->GetRotation(page) % 360) + 360) % 360;
        // Absolute values, so negative width or height values print as positive sizes.
        out += "Page " + std::to_string(page) + ": " + Number(std::fabs(size[0])) + " x " + Number(std::fabs(size[1])) +
               " pt, rotate " + std::to_string(rotate) + "\n";
    }
    std::cout << out;
    return kExitOk;
}

}  // namespace tolvane::cli
