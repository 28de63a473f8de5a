// The Czech texts and their conversions from Windows-1250.
#include "texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#ifndef MIRABUZ_AUTHOR
#error "the test needs the author that the title was built with"
#endif

namespace {

unsigned decodeUtf8(const char* text)
{
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    if (b[0] < 0x80)
        return b[0];
    if (b[0] < 0xE0)
        return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
}

std::string utf8(const char* text)
{
    char out[textCapacity];
    utf8FromCp1250(text, out, sizeof out);
    return out;
}

TEST(TextsTest, EveryTextReadsAsTheCzechItStandsFor)
{
    struct Case {
        const char* text;
        const char* czech;
    };
    const Case cases[] = {
        {windowTitle, "Q417 - Zápočet, 2000 jaro, " MIRABUZ_AUTHOR ", " MIRABUZ_EMAIL},
        {chaseMenuLabel, "Ne/pronásledování konvičky zákeřné"},
        {chaseOnMessage, "Sledování konvičky divoké, neposedné..."},
        {chaseOffMessage, "Už se mi točí hlava. Dost pronásledování..."},
        {messageCaption, "Mirabuz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(c.text), c.czech);
}

TEST(TextsTest, MenuLabelKeepsLatin1LettersAndFallsBackToBaseLetters)
{
    char latin1[textCapacity];
    latin1FromCp1250(chaseMenuLabel, latin1, sizeof latin1);
    EXPECT_STREQ(latin1, "Ne/pron\xe1sledov\xe1n\xed konvicky z\xe1kern\xe9");
}

TEST(TextsTest, GlutGetsTheTitleInLatin1AndTheMenuLabelAsItsMenusDrawIt)
{
    char title[textCapacity];
    glutTitleFromCp1250(windowTitle, title, sizeof title);
    EXPECT_EQ(std::string(title).rfind("Q417 - Z\xe1pocet, 2000 jaro, ", 0), 0u);

    char label[textCapacity];
    glutMenuLabelFromCp1250(chaseMenuLabel, label, sizeof label);
#if MIRABUZ_UTF8_MENU_LABELS
    // Every letter as it is written, for a GLUT that draws UTF-8 (ours).
    EXPECT_STREQ(label, "Ne/pronásledování konvičky zákeřné");
#else
    // Latin-1, with "c" and "r" standing in for the letters it lacks.
    EXPECT_STREQ(label, "Ne/pron\xe1sledov\xe1n\xed konvicky z\xe1kern\xe9");
#endif
}

TEST(TextsTest, CzechAndSlovakLettersMissingFromLatin1BecomeTheirBaseLetters)
{
    struct Case {
        const char* czech; // as Windows-1250
        const char* latin1;
    };
    // Every Czech and Slovak letter that Latin-1 lacks, small and capital.
    const Case cases[] = {
        {"\xe8\xc8", "cC"}, // č Č
        {"\xef\xcf", "dD"}, // ď Ď
        {"\xec\xcc", "eE"}, // ě Ě
        {"\xbe\xbc", "lL"}, // ľ Ľ
        {"\xe5\xc5", "lL"}, // ĺ Ĺ
        {"\xf2\xd2", "nN"}, // ň Ň
        {"\xe0\xc0", "rR"}, // ŕ Ŕ
        {"\xf8\xd8", "rR"}, // ř Ř
        {"\x9a\x8a", "sS"}, // š Š
        {"\x9d\x8d", "tT"}, // ť Ť
        {"\xf9\xd9", "uU"}, // ů Ů
        {"\x9e\x8e", "zZ"}, // ž Ž
    };
    for (const Case& c : cases) {
        char latin1[8];
        latin1FromCp1250(c.czech, latin1, sizeof latin1);
        EXPECT_STREQ(latin1, c.latin1) << utf8(c.czech);
    }
    // Those Latin-1 has stay as they are: á é í ó ú ý ä ô and capitals.
    const char kept[] = "\xe1\xe9\xed\xf3\xfa\xfd\xe4\xf4\xc1\xc9\xcd\xd3\xda\xdd\xc4\xd4";
    char latin1[sizeof kept];
    latin1FromCp1250(kept, latin1, sizeof latin1);
    EXPECT_STREQ(latin1, kept);
}

TEST(TextsTest, CodePageMatchesTheSystemsConverterForEveryByte)
{
    iconv_t converter = iconv_open("UTF-8", "CP1250");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int byte = 1; byte < 256; ++byte) {
        const char text[2] = {char(byte), '\0'};
        char in[2] = {char(byte), '\0'};
        char expected[8] = {};
        char* inAt = in;
        char* outAt = expected;
        std::size_t inLeft = 1, outLeft = sizeof expected - 1;
        const bool defined = iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != std::size_t(-1);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        SCOPED_TRACE("byte " + std::to_string(byte));
        EXPECT_EQ(utf8(text), defined ? expected : "\xef\xbf\xbd");

        // Latin-1 keeps what it has and puts printable ASCII for the rest.
        char latin1[2];
        latin1FromCp1250(text, latin1, sizeof latin1);
        const auto out = static_cast<unsigned char>(latin1[0]);
        const unsigned codePoint = defined ? decodeUtf8(expected) : 0xFFFD;
        if (codePoint <= 0xFF)
            EXPECT_EQ(out, codePoint);
        else
            EXPECT_TRUE(out >= 0x20 && out < 0x7F) << "got " << unsigned(out);
    }
    iconv_close(converter);
}

TEST(TextsTest, ConversionsCutAtAWholeCharacterAndAlwaysTerminate)
{
    struct Case {
        std::size_t size;
        const char* expected;
    };
    // "Už" in UTF-8 is 'U' and two bytes for "ž".
    const Case cases[] = {{1, ""}, {2, "U"}, {3, "U"}, {4, "U\xc5\xbe"}, {5, "U\xc5\xbe "}};
    for (const Case& c : cases) {
        char out[8];
        std::memset(out, 'x', sizeof out);
        utf8FromCp1250(chaseOffMessage, out, c.size);
        EXPECT_STREQ(out, c.expected) << "size " << c.size;
        EXPECT_EQ(out[c.size], 'x') << "nothing written past the end";
    }
    char16_t wide[3];
    utf16FromCp1250(chaseOffMessage, wide, 3);
    EXPECT_EQ(std::u16string(wide), u"U\u017e");
    char latin1[1] = {'x'};
    latin1FromCp1250(chaseOffMessage, latin1, 1);
    EXPECT_EQ(latin1[0], '\0');
    utf8FromCp1250(chaseOffMessage, nullptr, 0); // no room at all: writes nothing
}

} // namespace
