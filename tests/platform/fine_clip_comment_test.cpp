// The comment that carries a clip at the output's resolution: its round
// trip, and the data a reader must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/zpFineClipComment.h"

namespace tolvane {
namespace {

TEST(FineClipComment, RoundTripAndRefusals) {
    const TzpRegion region{{0, 0, 30, 4}, {-5, 4, 12, 9}};
    const std::vector<std::uint8_t> data = EncodeFineClip(3.125, region);
    const auto back = DecodeFineClip(data);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->Scale, 3.125);
    EXPECT_EQ(back->Region, region);

    const std::vector<std::uint8_t> cut(data.begin(), data.end() - 1);
    std::vector<std::uint8_t> other = data;
    other[0] = 'X';
    const std::vector<std::uint8_t> unscaled = EncodeFineClip(1, region);
    std::vector<std::uint8_t> huge = data;
    huge[kFineClipTag.size() + 7] = 0x7F;  // a count the data does not hold
    for (const auto& bad : {cut, other, unscaled, huge, std::vector<std::uint8_t>(kFineClipTag.begin(), kFineClipTag.end())})
        EXPECT_FALSE(DecodeFineClip(bad));
}

}  // namespace
}  // namespace tolvane
