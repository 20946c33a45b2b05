// SASLprep (RFC 4013) of revision 6 passwords, over ICU's string preparation.
#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "pdf/zpPDFCrypt.h"

namespace tolvane::crypt {

namespace {

struct ProfileCloser {
    void operator()(UStringPrepProfile* profile) const { usprep_close(profile); }
};

std::vector<UChar> ToUtf16(std::string_view utf8, UErrorCode& status) {
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
    std::vector<UChar> out(static_cast<std::size_t>(length) + 1);
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

std::string SaslPrep(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UStringPrepProfile, ProfileCloser> profile(usprep_openByType(USPREP_RFC4013_SASLPREP, &status));
    std::vector<UChar> source = ToUtf16(utf8, status);
    if (U_FAILURE(status)) return std::string(utf8);
    // Preparation maps one code point to at most a few (NFKC).
    std::vector<UChar> prepared(source.size() * 4 + 16);
    const int32_t length = usprep_prepare(profile.get(), source.data(), static_cast<int32_t>(source.size()),
                                          prepared.data(), static_cast<int32_t>(prepared.size()), USPREP_ALLOW_UNASSIGNED,
                                          nullptr, &status);
    if (U_FAILURE(status)) return std::string(utf8);  // prohibited characters: the password as given
    std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
    int32_t written = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, prepared.data(), length, &status);
    if (U_FAILURE(status)) return std::string(utf8);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

}  // namespace tolvane::crypt
