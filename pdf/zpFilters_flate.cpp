// The Flate decoder and compressor, over zlib.
#include <zlib.h>

#include <climits>
#include <string>

#include "pdf/zpFilters.h"
#include "pdf/zpFilters_internal.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

// zlib counts each call's input and output in 32 bits.
constexpr std::size_t kMaxZlibChunk = UINT_MAX;

uInt ChunkSize(std::size_t available) { return static_cast<uInt>(std::min(available, kMaxZlibChunk)); }

[[noreturn]] void ThrowZlibError(const z_stream& stream, int code) {
    throw EZlibError(stream.msg ? stream.msg : zError(code));
}

class TzpInflater {
public:
    // windowBits as zlib takes them: 15 for zlib data, -15 for raw deflate.
    explicit TzpInflater(int windowBits) {
        const int code = inflateInit2(&FStream, windowBits);
        if (code != Z_OK) ThrowZlibError(FStream, code);
    }
    ~TzpInflater() { inflateEnd(&FStream); }
    TzpInflater(const TzpInflater&) = delete;
    TzpInflater& operator=(const TzpInflater&) = delete;
    z_stream& Stream() { return FStream; }

private:
    z_stream FStream{};
};

// What one inflate run gave: the bytes that came out, and zlib's complaint
// about the data (empty when it had none).
struct InflateResult {
    Bytes Out;
    std::string Error;
    bool Ended = false;  // the compressed stream's end was reached
};

InflateResult Inflate(std::span<const std::uint8_t> data, int windowBits, std::size_t cap) {
    // One byte beyond the cap tells output that is too large from output that fits.
    const std::size_t limit = cap == SIZE_MAX ? cap : cap + 1;
    TzpInflater inflater(windowBits);
    z_stream& stream = inflater.Stream();

    InflateResult result;
    Bytes& out = result.Out;
    out.resize(std::max<std::size_t>(1, std::min(filters_detail::InitialOutputSize(data.size(), 4, cap), limit)));
    std::size_t produced = 0;
    const std::uint8_t* input = data.data();
    std::size_t inputLeft = data.size();

    for (;;) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = ChunkSize(inputLeft);
            input += stream.avail_in;
            inputLeft -= stream.avail_in;
        }
        if (produced == out.size()) {
            if (out.size() >= limit) filters_detail::ThrowDecodedSizeLimit(cap);
            out.resize(out.size() > limit - out.size() ? limit : out.size() * 2);
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = ChunkSize(out.size() - produced);
        const uInt room = stream.avail_out;
        const int code = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (produced > cap) filters_detail::ThrowDecodedSizeLimit(cap);

        if (code == Z_STREAM_END) {
            result.Ended = true;
            break;
        }
        const bool inputDone = stream.avail_in == 0 && inputLeft == 0;
        if (code == Z_BUF_ERROR || code == Z_OK) {
            // The data ended before the compressed stream did: keep what came out.
            if (inputDone && stream.avail_out > 0) break;
            continue;
        }
        if (code == Z_NEED_DICT) throw EZlibError(zError(code));
        if (code != Z_DATA_ERROR) ThrowZlibError(stream, code);
        result.Error = stream.msg ? stream.msg : zError(code);
        break;
    }
    out.resize(produced);
    if (out.capacity() - produced > produced / 4 + 4096) out.shrink_to_fit();
    return result;
}

class TzpDeflater {
public:
    explicit TzpDeflater(int level) {
        const int code = deflateInit(&FStream, level);
        if (code != Z_OK) ThrowZlibError(FStream, code);
    }
    ~TzpDeflater() { deflateEnd(&FStream); }
    TzpDeflater(const TzpDeflater&) = delete;
    TzpDeflater& operator=(const TzpDeflater&) = delete;
    z_stream& Stream() { return FStream; }

private:
    z_stream FStream{};
};

}  // namespace

Bytes TzpFlateFilter::DecodeBytes(std::span<const std::uint8_t> data) {
    const std::size_t cap = MaxDecodedSize();
    InflateResult zlib = Inflate(data, MAX_WBITS, cap);
    // Damage past the start (a wrong checksum, a corrupt block) keeps what
    // came out before it, as readers do.
    if (zlib.Error.empty() || !zlib.Out.empty()) return std::move(zlib.Out);
    // A broken zlib header, or raw deflate data without one: the deflate
    // data itself may be sound, after the two header bytes or from the start;
    // only a stream decoded to its end counts (noise rarely is one).
    for (const std::size_t skip : {std::size_t{2}, std::size_t{0}}) {
        if (data.size() <= skip) continue;
        InflateResult raw = Inflate(data.subspan(skip), -MAX_WBITS, cap);
        if (raw.Ended && !raw.Out.empty()) return std::move(raw.Out);
    }
    throw EZlibError(zlib.Error);
}

Bytes TzpFlateFilter::CompressBytes(std::span<const std::uint8_t> data, int level) {
    TzpDeflater deflater(level);
    z_stream& stream = deflater.Stream();
    Bytes out(deflateBound(&stream, static_cast<uLong>(std::min<std::size_t>(data.size(), ULONG_MAX))));
    std::size_t produced = 0;
    const std::uint8_t* input = data.data();
    std::size_t inputLeft = data.size();

    for (;;) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = ChunkSize(inputLeft);
            input += stream.avail_in;
            inputLeft -= stream.avail_in;
        }
        if (produced == out.size()) out.resize(out.size() * 2 + 64);
        stream.next_out = out.data() + produced;
        stream.avail_out = ChunkSize(out.size() - produced);
        const uInt room = stream.avail_out;
        const int code = deflate(&stream, inputLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (code == Z_STREAM_END) break;
        if (code != Z_OK && code != Z_BUF_ERROR) ThrowZlibError(stream, code);
    }
    out.resize(produced);
    return out;
}

std::unique_ptr<TzpMemoryStream> TzpFlateFilter::Compress(const TzpMemoryStream& data, int level) const {
    return std::make_unique<TzpMemoryStream>(CompressBytes(data.Data(), level));
}

std::string TzpFlateFilter::CompressString(std::string_view data, int level) const {
    const Bytes compressed =
        CompressBytes({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, level);
    return {reinterpret_cast<const char*>(compressed.data()), compressed.size()};
}

}  // namespace tolvane
