// Xlib's types, for headers that pass them on without Xlib's macros (None,
// Bool, Status...), which clash with GoogleTest's names.
#pragma once

typedef struct _XDisplay Display;
typedef unsigned long Window;
