// The display's scale, as the desktop layers of X11 and Windows take it: in
// dots per inch, 96 being 100 %. The window is sized in the display's
// pixels at that scale, and the middle button's point is taken back to the
// window's logical pixels, those of a display at 100 %, so that the same
// place in the window aims the same at any scale.
#pragma once

namespace desktop {

constexpr int unscaledDpi = 96;

// A scale as a desktop gives it, as the program takes it: whole dots per
// inch, from 100 % (no window smaller than it was made for) to 500 % (the
// largest Windows offers); 100 % for what is not a number.
int usableDpi(double dpi);

// A length at 100 % in the display's pixels at `dpi` (as usableDpi gives
// it), rounded to the nearest (640 is 960 at 150 %), and no longer than a
// window can be.
int inDisplayPixels(int logical, int dpi);

// A position in the display's pixels at `dpi` (as usableDpi gives it, so
// never below 96) in logical pixels, rounded toward minus infinity: each
// physical pixel falls in the logical pixel it is part of, left of and
// above the window too (a release outside it).
int inLogicalPixels(int physical, int dpi);

} // namespace desktop
