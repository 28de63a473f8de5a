// The desktop layer in a web browser (see desktop.h): the page's title, and the modal
// message as the page's <dialog>, which the program waits for (ASYNCIFY)
// while GLUT holds frames and input. The page (web/page.html) holds the
// dialog and says so when no WebGL context could be had.
#include "desktop.h"

#include "glut_web.h"
#include "texts.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace {

EM_JS(void, setDocumentTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(int, hasGlContext, (), { return Module['ctx'] ? 1 : 0; });

EM_JS(void, sayNoWebGl, (), { document.body.classList.add('no-webgl'); });

// Shows the dialog with its caption and text, its OK button focused, in the
// middle of the canvas as a desktop's message is in the middle of its window
// (kept there if the page is resized, and within the page), and returns once
// it is closed, by OK, Return (on OK) or Escape, the keyboard back on the
// canvas.
EM_ASYNC_JS(void, awaitMessage, (const char* caption, const char* text), {
    const dialog = document.getElementById('message');
    document.getElementById('message-caption').textContent = UTF8ToString(caption);
    document.getElementById('message-text').textContent = UTF8ToString(text);
    // Measured at the page's top left corner first: where it stood, the room
    // left to its right may have narrowed it (after a resize), and its own
    // size is wanted.
    const centre = function()
    {
        dialog.style.left = dialog.style.top = '0px';
        const canvas = Module['canvas'].getBoundingClientRect();
        const room = document.documentElement;
        const left = canvas.left + (canvas.width - dialog.offsetWidth) / 2;
        const top = canvas.top + (canvas.height - dialog.offsetHeight) / 2;
        dialog.style.left = Math.max(0, Math.min(left, room.clientWidth - dialog.offsetWidth)) + 'px';
        dialog.style.top = Math.max(0, Math.min(top, room.clientHeight - dialog.offsetHeight)) + 'px';
    };
    const closed = new Promise(function(resolve) { dialog.addEventListener('close', resolve, {once : true}); });
    dialog.showModal();
    dialog.style.right = dialog.style.bottom = 'auto';
    centre();
    window.addEventListener('resize', centre);
    document.getElementById('message-ok').focus();
    // The one wait with no deadline: the answer is the user's to give, as
    // on the desktop. The dialog's close event comes whichever way it is
    // answered (OK's form, Return on OK, Escape's cancel).
    await closed;
    window.removeEventListener('resize', centre);
    Module['canvas'].focus({preventScroll : true});
});

} // namespace

namespace desktop {

void prepareDisplay(int /*argc*/, char** /*argv*/)
{
    // Nothing to do: the page is the display.
}

void showWindowTitle(const char* title)
{
    char utf8[textCapacity];
    utf8FromCp1250(title, utf8, sizeof utf8);
    setDocumentTitle(utf8);
}

void requireRenderer()
{
    if (hasGlContext())
        return;
    // The page says it in plain words instead of the scene.
    sayNoWebGl();
    std::exit(1);
}

void identifyWindow()
{
    // Nothing to do: the page carries the program's name and icon.
}

void sizeWindowForDisplay()
{
    // Nothing to do: GLUT sizes the canvas in CSS pixels and draws it in the
    // display's pixels.
}

void scaleWindowToDisplay()
{
    // Nothing to do: GLUT sizes the canvas in CSS pixels and draws it in the
    // display's pixels.
}

int logicalPixels(int pixels)
{
    // GLUT gives the mouse in CSS pixels already, the page's logical ones.
    return pixels;
}

void keepCoveredContents()
{
    // Nothing to do: the browser composes the page, menu and dialog included.
}

void syncSwapsToRefresh()
{
    // Nothing to do: frames come from the browser's animation frames, which
    // follow the display's refresh.
}

void showMessage(const char* caption, const char* text)
{
    char utf8Caption[textCapacity];
    char utf8Text[textCapacity];
    utf8FromCp1250(caption, utf8Caption, sizeof utf8Caption);
    utf8FromCp1250(text, utf8Text, sizeof utf8Text);
    webGlutHold(1);
    awaitMessage(utf8Caption, utf8Text);
    webGlutHold(0);
}

} // namespace desktop
