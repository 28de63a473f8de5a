// Every text the program shows, held as 8-bit Windows-1250, and the
// conversions the platforms need.
#pragma once

#include <cstddef>

extern const char windowTitle[];
extern const char chaseMenuLabel[];
extern const char chaseOnMessage[];
extern const char chaseOffMessage[];
extern const char messageCaption[];

// Room for any converted text; longer input is cut at a whole character.
constexpr std::size_t textCapacity = 512;

// The conversions always terminate the output, cutting it if it does not fit.
void utf8FromCp1250(const char* text, char* out, std::size_t outSize);
void utf16FromCp1250(const char* text, char16_t* out, std::size_t outSize);
// Letters missing from Latin-1 become their base letters ("č" becomes "c").
void latin1FromCp1250(const char* text, char* out, std::size_t outSize);

// Texts as this build's GLUT takes them. A window title goes as Latin-1,
// which every GLUT takes (the desktop layer then shows the exact one); a
// menu label as UTF-8 where GLUT draws every letter of it, Latin-1 elsewhere.
void glutTitleFromCp1250(const char* text, char* out, std::size_t outSize);
void glutMenuLabelFromCp1250(const char* text, char* out, std::size_t outSize);
