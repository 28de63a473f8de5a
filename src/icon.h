// The program's icon for its window, made by the build from
// packaging/mirabuz.svg: square pictures of 8-bit RGBA pixels, row by row.
#pragma once

struct IconPicture {
    int size;
    const unsigned char* rgba;
};

extern const IconPicture iconPictures[];
extern const int iconPictureCount;
