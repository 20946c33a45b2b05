// libFuzzer target for the security handler. The input builds an encryption
// dictionary (revision, version, key size, crypt filters, O, U, OE, UE, P),
// an /ID, a password and some data; the decryptor checks the password and
// decrypts the data as a string and as a stream. RC4 must keep the length,
// AES may only shrink it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pdf/zpPDFCrypt.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjects.h"

namespace {

using namespace tolvane;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    // A length byte, then up to that many bytes.
    std::string Field() {
        const std::size_t wanted = Byte();
        const std::size_t n = std::min(wanted, FSize - FAt);
        std::string out(reinterpret_cast<const char*>(FData + FAt), n);
        FAt += n;
        return out;
    }
    std::string Rest() {
        std::string out(reinterpret_cast<const char*>(FData + FAt), FSize - FAt);
        FAt = FSize;
        return out;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

TzpPDFObjectPtr Key(const std::string& bytes, bool hex) {
    if (!hex) return std::make_unique<TzpPDFStringObject>("(" + bytes + ")");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    for (const char c : bytes) {
        digits.push_back(kDigits[static_cast<std::uint8_t>(c) >> 4]);
        digits.push_back(kDigits[static_cast<std::uint8_t>(c) & 15]);
    }
    return std::make_unique<TzpPDFStringObject>("<" + digits + ">", true);
}

constexpr const char* kMethods[] = {"/V2", "/AESV2", "/AESV3", "/None", "/Other"};
constexpr const char* kFilterNames[] = {"/StdCF", "/Identity", "/Missing"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t revision = in.Byte();
    const std::uint8_t version = in.Byte();
    const std::uint8_t length = in.Byte();
    const std::uint8_t filters = in.Byte();
    const std::uint8_t flags = in.Byte();
    const std::int32_t p = static_cast<std::int32_t>(in.Byte()) << 8 | in.Byte();

    TzpPDFDictObject dict;
    if (revision & 0x80) dict.AddInteger("/R", revision & 7);
    if (version & 0x80) dict.AddInteger("/V", version & 7);
    if (length & 0x80) dict.AddInteger("/Length", (length & 0x7F) * 4 - 64);
    if (flags & 1) {
        dict.AddInt64("/P", static_cast<std::int64_t>(static_cast<std::uint32_t>(p - 65536)));
    } else if (!(flags & 2)) {
        dict.AddInteger("/P", p - 65536);
    }
    const bool hex = flags & 4;
    if (!(flags & 8)) dict.Add("/O", Key(in.Field(), hex));
    if (!(flags & 16)) dict.Add("/U", Key(in.Field(), hex));
    dict.Add("/OE", Key(in.Field(), true));
    dict.Add("/UE", Key(in.Field(), true));
    if (flags & 32) dict.Add("/EncryptMetadata", std::make_unique<TzpPDFBooleanObject>(false));
    if (filters & 0x80) {
        auto filter = std::make_unique<TzpPDFDictObject>();
        filter->AddName("/CFM", kMethods[(filters & 7) % 5]);
        filter->AddInteger("/Length", (filters >> 3) & 15);
        auto cf = std::make_unique<TzpPDFDictObject>();
        cf->Add("/StdCF", std::move(filter));
        dict.Add("/CF", std::move(cf));
        dict.AddName("/StmF", kFilterNames[((filters >> 3) & 3) % 3]);
        dict.AddName("/StrF", kFilterNames[((filters >> 5) & 3) % 3]);
    }
    TzpPDFArrayObject id;
    id.Add(Key(in.Field(), flags & 64));
    const std::string password = in.Field();
    const std::string payload = in.Rest();

    std::unique_ptr<TzpPDFDecrypt> decrypt;
    try {
        decrypt = TzpPDFDecrypt::FromEncryptDict(dict, (flags & 128) ? &id : nullptr);
    } catch (const Exception&) {
        return 0;
    }
    TzpPDFEncryptionSettings settings;
    if (!decrypt->CheckPassword(settings, password)) decrypt->CheckPassword(settings, "");

    std::string bytes = payload;
    decrypt->DecryptBytes(bytes, p, revision);
    TzpMemoryStream stream(payload);
    decrypt->DecryptStreamData(stream, p, revision);
    const auto check = [&](TzpCryptMethod method, std::size_t out) {
        const bool rc4 = method == TzpCryptMethod::RC4 || method == TzpCryptMethod::None;
        if (rc4 ? out != payload.size() : out > payload.size()) std::abort();
    };
    check(decrypt->StringMethod(), bytes.size());
    check(decrypt->StreamMethod(), stream.Size());
    return 0;
}
