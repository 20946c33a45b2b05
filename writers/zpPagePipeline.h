// Pages in flight: the raster engines hand each finished page picture to a
// worker thread for encoding (filtering, compressing) and go on with the
// next page, whose content the interpreter draws meanwhile. The encoded
// pages come back in page order, on the engine's thread, where they are
// written and announced; at most Jobs() pages are in flight, so memory is
// bounded by a few page pictures.
//
// With one job there are no threads: each page is encoded and delivered
// when it is queued, as a sequential engine would.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <future>

#include "base/zpPDFUtils.h"

namespace tolvane {

// More jobs than this only hold more page pictures in memory.
inline constexpr int kMaxPipelineJobs = 64;

class TzpPagePipeline {
public:
    // Encodes a page on a worker. The slot (0 to Jobs() - 1) is not used by
    // another page in flight: state kept per slot (a compressor) needs no lock.
    using TzpEncode = std::function<Bytes(std::size_t slot)>;
    // Takes an encoded page, on the engine's thread.
    using TzpDeliver = std::function<void(Bytes&& encoded)>;

    explicit TzpPagePipeline(int jobs);
    // Waits for the pages in flight and drops them undelivered.
    ~TzpPagePipeline();
    TzpPagePipeline(const TzpPagePipeline&) = delete;
    TzpPagePipeline& operator=(const TzpPagePipeline&) = delete;

    int Jobs() const { return FJobs; }
    bool Empty() const { return FPages.empty(); }

    // Delivers the pages already encoded, waits for the oldest while Jobs()
    // pages are in flight, then starts this one. An encoding's exception
    // comes out of the call that would have delivered its page.
    void Queue(TzpEncode encode, TzpDeliver deliver);
    // Delivers every page in flight, in order.
    void Flush();

    // The number of jobs when none is asked for: the machine's cores.
    static int DefaultJobs();

private:
    struct TzpInFlight {
        std::future<Bytes> Encoded;
        TzpDeliver Deliver;
    };
    void DeliverFront();
    void DeliverFinished();

    int FJobs;
    std::size_t FNextSlot = 0;
    std::deque<TzpInFlight> FPages;
};

}  // namespace tolvane
