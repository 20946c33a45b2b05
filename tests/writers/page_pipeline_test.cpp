/*
 * These tests check TzpPagePipeline. Queue takes an encoder that receives a slot number and
 * returns the page's bytes, plus a callback that receives those bytes. Delivery follows queue
 * order even when encoders finish out of order, and an encoder's exception is rethrown where its
 * page would have been delivered. Flush waits for all queued pages, and no two pages in flight
 * share a slot. Jobs is limited to between 1 and kMaxPipelineJobs, and with one job everything
 * runs inside Queue on the caller's thread.
 */
#include "writers/zpPagePipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

// Each page's number is carried as its single byte, so the delivery callbacks can read the order
// back with at(0).
Bytes PageBytes(int page) { return Bytes{static_cast<std::uint8_t>(page)}; }

TEST(PagePipeline, DeliversInPageOrderWhenALaterPageFinishesFirst) {
    TzpPagePipeline pipeline(3);
    std::promise<void> secondDone;
    std::shared_future<void> secondFinished = secondDone.get_future().share();
    std::vector<int> delivered;
    auto deliver = [&delivered](Bytes&& bytes) { delivered.push_back(bytes.at(0)); };
    // Page 1 cannot finish before page 2 has.
    pipeline.Queue([secondFinished](std::size_t) { secondFinished.wait(); return PageBytes(1); }, deliver);
    pipeline.Queue([&secondDone](std::size_t) { secondDone.set_value(); return PageBytes(2); }, deliver);
    pipeline.Queue([](std::size_t) { return PageBytes(3); }, deliver);
    pipeline.Flush();
    EXPECT_EQ(delivered, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(pipeline.Empty());
}

TEST(PagePipeline, AFailedEncodingComesOutWhereItsPageWouldBeDelivered) {
    TzpPagePipeline pipeline(3);
    std::vector<int> delivered;
    auto deliver = [&delivered](Bytes&& bytes) { delivered.push_back(bytes.at(0)); };
    pipeline.Queue([](std::size_t) { return PageBytes(1); }, deliver);
    pipeline.Queue([](std::size_t) -> Bytes { throw std::runtime_error("page 2 failed"); }, deliver);
    // Page 2's failure comes out of the next call that delivers: queueing
    // page 3 when page 2 is done by then, else the flush.
    bool failed = false;
    try {
        pipeline.Queue([](std::size_t) { return PageBytes(3); }, deliver);
        pipeline.Flush();
    } catch (const std::runtime_error&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    // Page 1 was delivered before the failure, and no page after the failed one is delivered.
    EXPECT_EQ(delivered, (std::vector<int>{1}));
    // Page 3 may still be in flight; dropping the pipeline waits for it and
    // delivers nothing more.
}

TEST(PagePipeline, NoTwoPagesInFlightShareASlot) {
    constexpr int kJobs = 3;
    TzpPagePipeline pipeline(kJobs);
    std::array<std::atomic<int>, kJobs> busy{};
    std::atomic<bool> shared{false};
    std::atomic<int> inFlight{0}, mostInFlight{0};
    int delivered = 0;
    for (int page = 0; page < 60; ++page) {
        pipeline.Queue(
            [&, page](std::size_t slot) {
                // If a second page enters a slot that is still busy, the shared flag is raised.
                if (busy.at(slot).fetch_add(1) != 0) shared = true;
                const int now = inFlight.fetch_add(1) + 1;
                int most = mostInFlight.load();
                // The compare-exchange loop retries until the maximum reflects the current count
                // or a higher one.
                while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {}
                // Sleeps of 0 to 600 microseconds, varying with page % 4, make pages finish out of
                // order.
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (page % 4)));
                inFlight.fetch_sub(1);
                busy.at(slot).fetch_sub(1);
                return PageBytes(page);
            },
            [&delivered](Bytes&& bytes) { EXPECT_EQ(bytes.at(0), delivered++); });
    }
    pipeline.Flush();
    EXPECT_EQ(delivered, 60);
    EXPECT_FALSE(shared);
    EXPECT_LE(mostInFlight.load(), kJobs);
}

TEST(PagePipeline, OneJobEncodesAndDeliversOnTheCallersThread) {
    TzpPagePipeline pipeline(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id encoder;
    bool delivered = false;
    pipeline.Queue([&encoder](std::size_t slot) {
        encoder = std::this_thread::get_id();
        EXPECT_EQ(slot, 0u);
        return PageBytes(1);
    }, [&delivered](Bytes&&) { delivered = true; });
    // With one job, the page has already been encoded in slot 0 and delivered before Queue
    // returns.
    EXPECT_TRUE(delivered);
    EXPECT_EQ(encoder, caller);
    // A request of 0 jobs is raised to 1, and a request of 1000 is capped at kMaxPipelineJobs.
    EXPECT_EQ(TzpPagePipeline(0).Jobs(), 1);
    EXPECT_EQ(TzpPagePipeline(1000).Jobs(), kMaxPipelineJobs);
}

}  // namespace
}  // namespace tolvane
