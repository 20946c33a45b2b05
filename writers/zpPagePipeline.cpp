#include "writers/zpPagePipeline.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tolvane {

TzpPagePipeline::TzpPagePipeline(int jobs) : FJobs(std::clamp(jobs, 1, kMaxPipelineJobs)) {}

TzpPagePipeline::~TzpPagePipeline() {
    // A future of std::async waits for its thread when it is destroyed.
    FPages.clear();
}

int TzpPagePipeline::DefaultJobs() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxPipelineJobs);
}

void TzpPagePipeline::Queue(TzpEncode encode, TzpDeliver deliver) {
    const std::size_t slot = FNextSlot;
    FNextSlot = (FNextSlot + 1) % static_cast<std::size_t>(FJobs);
    if (FJobs == 1) {
        deliver(encode(slot));
        return;
    }
    DeliverFinished();
    while (FPages.size() >= static_cast<std::size_t>(FJobs)) DeliverFront();
    FPages.push_back({std::async(std::launch::async, std::move(encode), slot), std::move(deliver)});
}

void TzpPagePipeline::Flush() {
    while (!FPages.empty()) DeliverFront();
}

void TzpPagePipeline::DeliverFront() {
    // Taken off the queue first: a page whose encoding failed is not
    // delivered again by a later call.
    TzpInFlight page = std::move(FPages.front());
    FPages.pop_front();
    page.Deliver(page.Encoded.get());
}

void TzpPagePipeline::DeliverFinished() {
    while (!FPages.empty() &&
           FPages.front().Encoded.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        DeliverFront();
}

}  // namespace tolvane
