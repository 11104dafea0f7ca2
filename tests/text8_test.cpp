#include "text8.h"

#include <gtest/gtest.h>

namespace {

TEST(Text8, EveryLatin1CharacterRoundTrips)
{
    std::u16string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char16_t>(c));
    const std::string bytes = ToLatin1(all);
    ASSERT_EQ(bytes.size(), 256u);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(static_cast<unsigned char>(bytes[c]), c);
    EXPECT_EQ(FromLatin1(bytes), all);
}

TEST(Text8, CharactersOutsideLatin1BecomeOneQuestionMarkEach)
{
    EXPECT_EQ(ToLatin1(u"A\u4E2D\u6587B"), "A??B");
    // A character outside the basic plane is one character, not two.
    EXPECT_EQ(ToLatin1(u"x\U0001F3B5y"), "x?y");
    // A lone surrogate is one character too.
    EXPECT_EQ(ToLatin1(std::u16string{u'a', char16_t(0xD800), u'b'}), "a?b");
}

TEST(Text8, FixedFieldsPadAndCutByCharacter)
{
    const auto name = ToFixedField<8>(u"Sub\u4E2D", '\0');
    EXPECT_EQ(std::string(name.data(), 8), std::string("Sub?\0\0\0\0", 8));
    const auto preset = ToFixedField<14>(u"\U0001F3B5 Main stage show", ' ');
    EXPECT_EQ(std::string(preset.data(), 14), "? Main stage s");
    EXPECT_EQ(std::string(ToFixedField<14>(u"", ' ').data(), 14), std::string(14, ' '));
}

} // namespace
