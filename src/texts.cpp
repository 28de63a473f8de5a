// The program's texts are Czech, held as Windows-1250 bytes as they were
// written; this is the one place that knows that code page.
#include "texts.h"

#ifndef MIRABUZ_AUTHOR
#define MIRABUZ_AUTHOR "Mirabuz authors"
#endif
#ifndef MIRABUZ_EMAIL
#define MIRABUZ_EMAIL "mirabuz@example.org"
#endif
// Set by the build where GLUT draws menu labels given in UTF-8 with every
// Czech letter (our freeglut); a stock freeglut reads them as Latin-1.
#ifndef MIRABUZ_UTF8_MENU_LABELS
#define MIRABUZ_UTF8_MENU_LABELS 0
#endif

// \xe1 is "á", \xe8 "č", \xe9 "é", \xed "í", \xf8 "ř" and \x9e "ž".
const char windowTitle[] = "Q417 - Z\xe1po\xe8"
                           "et, 2000 jaro, " MIRABUZ_AUTHOR ", " MIRABUZ_EMAIL;
const char chaseMenuLabel[] = "Ne/pron\xe1sledov\xe1n\xed konvi\xe8ky z\xe1ke\xf8n\xe9";
const char chaseOnMessage[] = "Sledov\xe1n\xed konvi\xe8ky divok\xe9, neposedn\xe9...";
const char chaseOffMessage[] = "U\x9e se mi to\xe8\xed hlava. Dost pron\xe1sledov\xe1n\xed...";
const char messageCaption[] = "Mirabuz";

namespace {

// Unicode for the bytes 0x80 to 0xFF; the lower half is ASCII. The five
// bytes that the code page leaves undefined read as U+FFFD.
constexpr char16_t upperHalf[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// What stands in Latin-1 for the characters it lacks: the base letter, or
// the nearest ASCII sign. Zero where the character is in Latin-1 itself.
constexpr char latin1StandIn[128] = {
    'E', '?',  ',',  '?', '"', '.', '+', '+', '?', '%', 'S', '<', 'S', 'T', 'Z', 'Z', // 0x80
    '?', '\'', '\'', '"', '"', '.', '-', '-', '?', 'T', 's', '>', 's', 't', 'z', 'z', // 0x90
    0,   '^',  '^',  'L', 0,   'A', 0,   0,   0,   0,   'S', 0,   0,   0,   0,   'Z', // 0xA0
    0,   0,    ',',  'l', 0,   0,   0,   0,   0,   'a', 's', 0,   'L', '"', 'l', 'z', // 0xB0
    'R', 0,    0,    'A', 0,   'L', 'C', 0,   'C', 0,   'E', 0,   'E', 0,   0,   'D', // 0xC0
    'D', 'N',  'N',  0,   0,   'O', 0,   0,   'R', 'U', 0,   'U', 0,   0,   'T', 0,   // 0xD0
    'r', 0,    0,    'a', 0,   'l', 'c', 0,   'c', 0,   'e', 0,   'e', 0,   0,   'd', // 0xE0
    'd', 'n',  'n',  0,   0,   'o', 0,   0,   'r', 'u', 0,   'u', 0,   0,   't', '.', // 0xF0
};

constexpr bool glutMenusTakeUtf8 = MIRABUZ_UTF8_MENU_LABELS;

char16_t unicodeOf(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 ? char16_t(byte) : upperHalf[byte - 0x80];
}

} // namespace

void utf8FromCp1250(const char* text, char* out, std::size_t outSize)
{
    if (outSize == 0)
        return;
    std::size_t n = 0;
    for (; *text; ++text) {
        const char16_t u = unicodeOf(*text);
        const std::size_t length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (n + length >= outSize)
            break;
        if (length == 1) {
            out[n++] = char(u);
        } else if (length == 2) {
            out[n++] = char(0xC0 | (u >> 6));
            out[n++] = char(0x80 | (u & 0x3F));
        } else {
            out[n++] = char(0xE0 | (u >> 12));
            out[n++] = char(0x80 | ((u >> 6) & 0x3F));
            out[n++] = char(0x80 | (u & 0x3F));
        }
    }
    out[n] = '\0';
}

void utf16FromCp1250(const char* text, char16_t* out, std::size_t outSize)
{
    if (outSize == 0)
        return;
    std::size_t n = 0;
    for (; *text && n + 1 < outSize; ++text)
        out[n++] = unicodeOf(*text);
    out[n] = u'\0';
}

void latin1FromCp1250(const char* text, char* out, std::size_t outSize)
{
    if (outSize == 0)
        return;
    std::size_t n = 0;
    for (; *text && n + 1 < outSize; ++text) {
        const char16_t u = unicodeOf(*text);
        out[n++] = u <= 0xFF ? char(u) : latin1StandIn[static_cast<unsigned char>(*text) - 0x80];
    }
    out[n] = '\0';
}

void glutTitleFromCp1250(const char* text, char* out, std::size_t outSize) { latin1FromCp1250(text, out, outSize); }

void glutMenuLabelFromCp1250(const char* text, char* out, std::size_t outSize)
{
    if (glutMenusTakeUtf8)
        utf8FromCp1250(text, out, outSize);
    else
        latin1FromCp1250(text, out, outSize);
}
