// The comment that carries a text record's portable form: what is written
// reads back, and anything else (other comments, cut or inconsistent data)
// reads as nothing.
#include <gtest/gtest.h>

#include "platform/gdi/zpPortableTextComment.h"

namespace tolvane {
namespace {

const TzpPortableText kSample{u"\x01\x02\x03", {u"f", u"", u"\xFB01"}, "Liberation Serif",
                              TzpGenericFamily::gfSerif};

TEST(PortableTextComment, WhatIsWrittenReadsBack) {
    const auto data = EncodePortableText(kSample);
    ASSERT_TRUE(data);
    EXPECT_EQ(DecodePortableText(*data), kSample);
    const TzpPortableText empty{u"", {}, "", TzpGenericFamily::gfMonospace};
    EXPECT_EQ(DecodePortableText(*EncodePortableText(empty)), empty);
}

TEST(PortableTextComment, InconsistentTextIsNotWritten) {
    TzpPortableText text = kSample;
    text.Unicode.pop_back();
    EXPECT_FALSE(EncodePortableText(text));
}

TEST(PortableTextComment, AnythingElseReadsAsNothing) {
    const std::vector<std::uint8_t> data = *EncodePortableText(kSample);
    // Every cut, a byte too many, another comment, a generic family out of range, a huge count.
    for (std::size_t size = 0; size < data.size(); ++size)
        EXPECT_FALSE(DecodePortableText(std::span(data).first(size))) << size;
    std::vector<std::uint8_t> longer = data;
    longer.push_back(0);
    EXPECT_FALSE(DecodePortableText(longer));
    const std::string other = "EMF+ some other comment";
    EXPECT_FALSE(DecodePortableText(std::span(reinterpret_cast<const std::uint8_t*>(other.data()), other.size())));
    std::vector<std::uint8_t> generic = data;
    generic[kPortableTextTag.size()] = 7;
    EXPECT_FALSE(DecodePortableText(generic));
    std::vector<std::uint8_t> count = data;
    const std::size_t countAt = kPortableTextTag.size() + 3 + kSample.Family.size();
    count[countAt + 3] = 0xFF;
    EXPECT_FALSE(DecodePortableText(count));
}

}  // namespace
}  // namespace tolvane
