#include "render/images/zpJbig2Decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"

// Last: the header defines `inline` away when nothing else has defined it.
#include <jbig2.h>
#undef inline

namespace tolvane {

namespace {

// What decoding one image may allocate: the page bitmap several times over
// (regions, symbol dictionaries, the page) and some room for tables.
constexpr std::size_t kMaxJbig2Memory = static_cast<std::size_t>(kMaxImagePixels / 8) * 6 + (std::size_t{64} << 20);

// An allocator that counts what jbig2dec holds and refuses more than the
// budget; each block carries its size in front of it.
struct TBudgetAllocator {
    Jbig2Allocator Base;  // first: jbig2dec hands back a pointer to it
    std::size_t Used = 0;
    bool Exceeded = false;
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(Jbig2Allocator* allocator, std::size_t size) {
    auto* budget = reinterpret_cast<TBudgetAllocator*>(allocator);
    if (size > kMaxJbig2Memory - std::min(budget->Used, kMaxJbig2Memory)) {
        budget->Exceeded = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->Used += size;
    return block + kHeader;
}

void Free(Jbig2Allocator* allocator, void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    reinterpret_cast<TBudgetAllocator*>(allocator)->Used -= size;
    std::free(block);
}

void* Reallocate(Jbig2Allocator* allocator, void* p, std::size_t size) {
    if (!p) return Allocate(allocator, size);
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    void* fresh = Allocate(allocator, size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, p, std::min(old, size));
    Free(allocator, p);
    return fresh;
}

// The first fatal error jbig2dec reports (warnings and notes are dropped).
void OnError(void* data, const char* message, Jbig2Severity severity, uint32_t) {
    auto* text = static_cast<std::string*>(data);
    if (severity == JBIG2_SEVERITY_FATAL && text->empty() && message) *text = message;
}

struct TContextFree {
    void operator()(Jbig2Ctx* ctx) const { jbig2_ctx_free(ctx); }
};
using TContext = std::unique_ptr<Jbig2Ctx, TContextFree>;

struct TGlobalFree {
    void operator()(Jbig2GlobalCtx* ctx) const { jbig2_global_ctx_free(ctx); }
};

[[noreturn]] void Fail(const TBudgetAllocator& budget, const std::string& error, const char* fallback) {
    if (budget.Exceeded) throw ELimitExceeded(LimitMessage("JBIG2 decoding bytes", static_cast<std::int64_t>(kMaxJbig2Memory)));
    throw EUnsupportedImageError("JBIG2 data: " + (error.empty() ? std::string(fallback) : error));
}

}  // namespace

Bytes DecodeJbig2(std::span<const std::uint8_t> data, std::span<const std::uint8_t> globals, int width, int height) {
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxImagePixels)
        throw ELimitExceeded(LimitMessage("image pixels", kMaxImagePixels));
    TBudgetAllocator budget{{Allocate, Free, Reallocate}};
    std::string error;

    std::unique_ptr<Jbig2GlobalCtx, TGlobalFree> global;
    if (!globals.empty()) {
        Jbig2Ctx* reader = jbig2_ctx_new(&budget.Base, JBIG2_OPTIONS_EMBEDDED, nullptr, OnError, &error);
        if (!reader) Fail(budget, error, "no decoder");
        if (jbig2_data_in(reader, globals.data(), globals.size()) < 0) {
            jbig2_ctx_free(reader);
            Fail(budget, error, "damaged /JBIG2Globals");
        }
        // The global context takes the reader over.
        global.reset(jbig2_make_global_ctx(reader));
    }
    // The page context ends before the globals it reads.
    Bytes samples;
    {
        const TContext ctx(jbig2_ctx_new(&budget.Base, JBIG2_OPTIONS_EMBEDDED, global.get(), OnError, &error));
        if (!ctx) Fail(budget, error, "no decoder");
        if (jbig2_data_in(ctx.get(), data.data(), data.size()) < 0) Fail(budget, error, "damaged data");
        jbig2_complete_page(ctx.get());
        Jbig2Image* page = jbig2_page_out(ctx.get());
        if (!page) Fail(budget, error, "no page in the data");

        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
        samples.assign(rowBytes * static_cast<std::size_t>(height), 0xFF);
        const std::size_t copyBytes = std::min<std::size_t>(rowBytes, page->stride);
        const int rows = static_cast<int>(std::min<std::uint32_t>(page->height, static_cast<std::uint32_t>(height)));
        const int spare = static_cast<int>(rowBytes * 8) - width;
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* in = page->data + static_cast<std::size_t>(y) * page->stride;
            std::uint8_t* out = samples.data() + static_cast<std::size_t>(y) * rowBytes;
            for (std::size_t i = 0; i < copyBytes; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
            // Bits past the page's own width are white.
            if (page->width < static_cast<std::uint32_t>(width)) {
                for (std::uint32_t x = page->width; x < static_cast<std::uint32_t>(width); ++x)
                    out[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
            if (spare > 0) out[rowBytes - 1] |= static_cast<std::uint8_t>((1u << spare) - 1);
        }
        jbig2_release_page(ctx.get(), page);
    }
    return samples;
}

}  // namespace tolvane
