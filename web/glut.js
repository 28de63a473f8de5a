/*
 * GLUT for the web edition: the calls the program makes, on the page's
 * canvas, in place of emscripten's GLUT (which is not linked). Ours differs
 * where the program needs it to:
 * - the window is the canvas: 640 x 480 CSS pixels where the page has room,
 *   scaled down to fit where it has not (a phone, a small window), always
 *   drawn in device pixels, so sharp; positions are given in the window's
 *   own pixels, so a place in the picture means what it means at full size;
 * - menus: an accessible HTML pop-up on the button they are attached to,
 *   which that button's events never reach the program through, opened
 *   also by a long press and by the keyboard's menu key or Shift+F10;
 * - a touch is the middle button, the one that acts on a place, and a
 *   long press the right button's menu;
 * - a button pressed in the canvas is reported released wherever it is
 *   released, as GLUT's implicit grab does;
 * - frames and input can be held while the page waits for the user (the
 *   modal message), and an exit() from the program ends it for real.
 */
var LibraryWebGlut = {
  $WebGlut__deps: ['$WebGl'],
  $WebGlut: {
    initWidth: 300,
    initHeight: 300,
    displayMode: 0,
    canvas: null,
    // The program's handlers, as table indices; 0 when none.
    display: 0,
    reshape: 0,
    keyboard: 0,
    mouse: 0,
    redisplayPosted: false,
    reshapePending: true,
    frameRequested: false,
    held: false,
    ended: false,
    // Buttons pressed in the canvas, whose release the program is owed.
    pressed: 0,
    mouseX: 0,
    mouseY: 0,
    menus: [null],
    currentMenu: 0,
    attachedMenus: {},
    openMenu: null,
    // Whether the mouse press under way was taken by the menu (it opened
    // or closed it): the browser's context menu for that press is not
    // shown, whether the browser asks on the press or on the release.
    menuTookPress: false,
    // The finger (or pen) on the canvas: where it came down, where it is,
    // and whether it is still `pending` (maybe a long press), a `drag` of
    // the middle button, or a long press that opened the `menu`.
    touch: null,
    // A long press: held this long without moving further than this.
    longPressMs: 500,
    touchSlop: 8,

    // Calls into the program; an exit() there ends the program for good.
    call: function(run) {
      if (WebGlut.ended) return;
      try {
        run();
      } catch (e) {
        if (e instanceof ExitStatus) WebGlut.end(e.status);
        else if (e !== 'unwind') throw e;
      }
    },

    end: function(status) {
      WebGlut.ended = true;
      WebGlut.closeMenu();
      window.removeEventListener('keydown', WebGlut.onKeyDown);
      window.removeEventListener('mouseup', WebGlut.onMouseUp, true);
      window.removeEventListener('mousedown', WebGlut.onPagePress, true);
      window.removeEventListener('pointerdown', WebGlut.onPagePress, true);
      window.removeEventListener('contextmenu', WebGlut.onPageContextMenu, true);
      window.removeEventListener('resize', WebGlut.sizeCanvas);
      if (Module['onExit']) Module['onExit'](status);
    },

    // The canvas shows the window at its size in CSS pixels where the page
    // has room and scaled down to fit where it has not, keeping its shape;
    // either way it is drawn in device pixels. A change of its drawing
    // buffer is a reshape.
    sizeCanvas: function() {
      var canvas = WebGlut.canvas;
      var ratio = window.devicePixelRatio || 1;
      var room = WebGlut.roomOnPage();
      var fit = Math.min(1, room[0] / WebGlut.initWidth, room[1] / WebGlut.initHeight);
      var width, height;
      if (fit >= 1 || !(fit > 0)) {
        width = Math.round(WebGlut.initWidth * ratio);
        height = Math.round(WebGlut.initHeight * ratio);
        canvas.style.width = WebGlut.initWidth + 'px';
        canvas.style.height = WebGlut.initHeight + 'px';
      } else {
        // Whole device pixels that stay within the room, and a CSS size of
        // exactly those, so the picture is not resampled.
        width = Math.floor(WebGlut.initWidth * fit * ratio);
        height = Math.floor(WebGlut.initHeight * fit * ratio);
        canvas.style.width = width / ratio + 'px';
        canvas.style.height = height / ratio + 'px';
      }
      if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
        WebGlut.reshapePending = true;
        WebGlut.requestFrame();
      }
    },

    // The page's viewport in CSS pixels, without scroll bars, measured
    // without the canvas (a canvas too wide for it brings a scroll bar that
    // would take room away).
    roomOnPage: function() {
      var canvas = WebGlut.canvas;
      var root = document.documentElement;
      var shown = canvas.style.display;
      canvas.style.display = 'none';
      var room = [root.clientWidth, root.clientHeight];
      canvas.style.display = shown;
      return room;
    },

    // A change of the pixel ratio (the page zoomed, the window moved to
    // another display) changes the drawing buffer, as does a resize.
    watchPixelRatio: function() {
      var ratio = window.devicePixelRatio || 1;
      matchMedia('(resolution: ' + ratio + 'dppx)').addEventListener('change', function() {
        WebGlut.sizeCanvas();
        WebGlut.watchPixelRatio();
      }, {once: true});
    },

    requestFrame: function() {
      if (WebGlut.frameRequested || WebGlut.held || WebGlut.ended) return;
      WebGlut.frameRequested = true;
      requestAnimationFrame(WebGlut.onFrame);
    },

    onFrame: function() {
      WebGlut.frameRequested = false;
      if (WebGlut.held || WebGlut.ended) return;
      if (WebGlut.reshapePending && WebGlut.reshape) {
        WebGlut.reshapePending = false;
        var canvas = WebGlut.canvas;
        WebGlut.call(function() { {{{ makeDynCall('vii', 'WebGlut.reshape') }}}(canvas.width, canvas.height); });
      }
      if (WebGlut.redisplayPosted && WebGlut.display) {
        WebGlut.redisplayPosted = false;
        WebGlut.call(function() { {{{ makeDynCall('v', 'WebGlut.display') }}}(); });
      }
    },

    // Positions in the window's pixels from its top left corner: CSS pixels
    // from the canvas's corner, scaled back where the canvas is shown
    // smaller than the window.
    positionOf: function(clientX, clientY) {
      var box = WebGlut.canvas.getBoundingClientRect();
      return [Math.floor((clientX - box.left) * WebGlut.initWidth / box.width),
              Math.floor((clientY - box.top) * WebGlut.initHeight / box.height)];
    },

    // A button's press, or the release the program is owed for one.
    giveButton: function(button, state, clientX, clientY) {
      var bit = 1 << button;
      if (state == 0 /* GLUT_DOWN */) {
        if (WebGlut.held || WebGlut.ended) return;
        WebGlut.pressed |= bit;
      } else {
        if (!(WebGlut.pressed & bit)) return;
        WebGlut.pressed &= ~bit;
        if (WebGlut.held || WebGlut.ended) return;
      }
      var at = WebGlut.positionOf(clientX, clientY);
      WebGlut.mouseX = at[0];
      WebGlut.mouseY = at[1];
      if (!WebGlut.mouse) return;
      WebGlut.call(function() { {{{ makeDynCall('viiii', 'WebGlut.mouse') }}}(button, state, at[0], at[1]); });
    },

    // The mouse in the canvas. The page never scrolls by the middle button
    // or selects on a press in the canvas; the canvas takes the focus.
    onMouseDown: function(event) {
      event.preventDefault();
      WebGlut.canvas.focus({preventScroll: true});
      if (WebGlut.held || WebGlut.ended) return;
      var menu = WebGlut.attachedMenus[event.button];
      if (menu) {
        WebGlut.menuTookPress = true;
        WebGlut.showMenu(menu, event.clientX, event.clientY);
        return;
      }
      WebGlut.giveButton(event.button, 0 /* GLUT_DOWN */, event.clientX, event.clientY);
    },

    // Wherever the button is let go (listened for on the whole window).
    onMouseUp: function(event) {
      WebGlut.giveButton(event.button, 1 /* GLUT_UP */, event.clientX, event.clientY);
    },

    // While the menu is open it takes every press outside it, anywhere on
    // the page, which closes it and goes no further, as GLUT's menu does.
    // (Listened for on the whole window, before the canvas hears of it.)
    onPagePress: function(event) {
      if (event.type == 'mousedown') WebGlut.menuTookPress = false;
      else if (event.pointerType == 'mouse') return;
      if (!WebGlut.openMenu || WebGlut.openMenu.contains(event.target)) return;
      event.preventDefault();
      event.stopPropagation();
      WebGlut.menuTookPress = event.type == 'mousedown';
      WebGlut.closeMenu();
    },

    onPageContextMenu: function(event) {
      if (WebGlut.openMenu || WebGlut.menuTookPress) event.preventDefault();
    },

    // The browser's own context menu never shows over the canvas. A
    // browser may report a long press as this event before the page's own
    // timing of it has run out: the menu opens then.
    onContextMenu: function(event) {
      event.preventDefault();
      if (WebGlut.touch) WebGlut.openTouchMenu(WebGlut.touch);
    },

    // A finger or a pen on the canvas. Held still for a long press, it opens
    // the right button's menu where it is, timed here rather than left to
    // the browser's context-menu event, which some browsers never send for
    // a touch (Safari on iPhone and iPad). Anything else is the middle
    // button, the program's one that acts on a place: pressed where the
    // touch came down, released where it ended, so a tap aims there.
    onPointerDown: function(event) {
      if (event.pointerType == 'mouse') return;
      // No mouse events made from the touch, no selection, no callout.
      event.preventDefault();
      WebGlut.canvas.focus({preventScroll: true});
      if (!event.isPrimary || WebGlut.touch || WebGlut.held || WebGlut.ended) return;
      WebGlut.canvas.setPointerCapture(event.pointerId);
      var touch = WebGlut.touch = {id: event.pointerId, x: event.clientX, y: event.clientY,
                                   lastX: event.clientX, lastY: event.clientY, state: 'pending', timer: 0};
      if (WebGlut.attachedMenus[2 /* GLUT_RIGHT_BUTTON */])
        touch.timer = setTimeout(function() { WebGlut.openTouchMenu(touch); }, WebGlut.longPressMs);
    },

    onPointerMove: function(event) {
      var touch = WebGlut.touch;
      if (!touch || event.pointerId != touch.id) return;
      touch.lastX = event.clientX;
      touch.lastY = event.clientY;
      if (touch.state == 'pending' && Math.hypot(touch.lastX - touch.x, touch.lastY - touch.y) > WebGlut.touchSlop) {
        clearTimeout(touch.timer);
        touch.state = 'drag';
        WebGlut.giveButton(1 /* GLUT_MIDDLE_BUTTON */, 0 /* GLUT_DOWN */, touch.x, touch.y);
      }
    },

    // The touch's end: a tap's press and release, or a drag's release. A
    // cancelled touch (the browser took it over) ends a drag where the
    // finger last was, and is nothing otherwise.
    onPointerUp: function(event) {
      var touch = WebGlut.touch;
      if (!touch || event.pointerId != touch.id) return;
      clearTimeout(touch.timer);
      WebGlut.touch = null;
      var middle = 1 /* GLUT_MIDDLE_BUTTON */;
      if (event.type == 'pointercancel') {
        if (touch.state == 'drag') WebGlut.giveButton(middle, 1 /* GLUT_UP */, touch.lastX, touch.lastY);
        return;
      }
      if (touch.state == 'pending') WebGlut.giveButton(middle, 0 /* GLUT_DOWN */, touch.x, touch.y);
      if (touch.state != 'menu') WebGlut.giveButton(middle, 1 /* GLUT_UP */, event.clientX, event.clientY);
    },

    // A long press, by the page's timing or the browser's word: the menu,
    // once, at the finger, for a touch still held and still.
    openTouchMenu: function(touch) {
      if (touch !== WebGlut.touch || touch.state != 'pending') return;
      clearTimeout(touch.timer);
      touch.state = 'menu';
      var menu = WebGlut.attachedMenus[2 /* GLUT_RIGHT_BUTTON */];
      if (menu && !WebGlut.openMenu && !WebGlut.held && !WebGlut.ended) WebGlut.showMenu(menu, touch.x, touch.y);
    },

    // GLUT's keys: characters as their Latin-1 codes, with Ctrl the control
    // characters, as X11 gives them; keys without a character (arrows,
    // function keys) are GLUT's special keys, which the program does not ask
    // for.
    keyCodeOf: function(event) {
      var named = {'Escape': 27, 'Enter': 13, 'Tab': 9, 'Backspace': 8, 'Delete': 127};
      if (event.key in named) return named[event.key];
      if (event.key.length != 1) return null;
      var code = event.key.charCodeAt(0);
      if (code > 255) return null;
      if (event.ctrlKey && code >= 64 && code < 128) return code & 31;
      return code;
    },

    // The keyboard's way to a context menu, in every desktop and browser
    // (F10 alone is the menu bar's, not a context menu's).
    isMenuKey: function(event) {
      return event.key == 'ContextMenu' || (event.key == 'F10' && event.shiftKey);
    },

    onKeyDown: function(event) {
      if (WebGlut.held || WebGlut.ended) return;
      // The menu key opens the right button's menu at the canvas's middle
      // (once: with the menu open it is the open menu's); like the right
      // button, it never reaches the program.
      if (WebGlut.isMenuKey(event)) {
        event.preventDefault();
        var menu = WebGlut.attachedMenus[2 /* GLUT_RIGHT_BUTTON */];
        if (menu && !WebGlut.openMenu) {
          var box = WebGlut.canvas.getBoundingClientRect();
          WebGlut.showMenu(menu, box.left + box.width / 2, box.top + box.height / 2);
        }
        return;
      }
      // No key reaches the program while the menu is open.
      if (WebGlut.openMenu) {
        WebGlut.onMenuKey(event);
        return;
      }
      var key = WebGlut.keyCodeOf(event);
      if (key === null || !WebGlut.keyboard) return;
      WebGlut.call(function() {
        {{{ makeDynCall('viii', 'WebGlut.keyboard') }}}(key, WebGlut.mouseX, WebGlut.mouseY);
      });
    },

    // The menu: a list of entries with the roles and keys of a menu, its
    // top left corner at the pointer, over the page; where it would not
    // fit to the right or below, its other corner is there, as with
    // desktop menus; it is never wider than the page.
    showMenu: function(menuId, clientX, clientY) {
      var menu = WebGlut.menus[menuId];
      var element = document.createElement('div');
      element.className = 'glut-menu';
      element.setAttribute('role', 'menu');
      // Named as the scene it belongs to, within the page's landmark.
      element.setAttribute('aria-label', WebGlut.canvas.getAttribute('aria-label') || 'Mirabuz');
      menu.entries.forEach(function(entry) {
        var item = document.createElement('div');
        item.setAttribute('role', 'menuitem');
        item.tabIndex = -1;
        item.textContent = entry.label;
        item.chooseEntry = function() { WebGlut.choose(menu, entry.value); };
        // Released on it after a press and drag, or clicked, or tapped.
        item.addEventListener('mouseup', function(event) {
          event.stopPropagation();
          item.chooseEntry();
        });
        item.addEventListener('mousedown', function(event) { event.preventDefault(); });
        item.addEventListener('mouseenter', function() { item.focus(); });
        element.appendChild(item);
      });
      element.addEventListener('contextmenu', function(event) { event.preventDefault(); });
      WebGlut.canvas.parentNode.appendChild(element);
      // Its own width, measured at the page's left edge, kept wherever it goes.
      var room = document.documentElement;
      var width = Math.ceil(element.getBoundingClientRect().width);
      element.style.width = width + 'px';
      var height = element.offsetHeight;
      var x = clientX + width > room.clientWidth ? clientX - width : clientX;
      var y = clientY + height > room.clientHeight ? clientY - height : clientY;
      element.style.left = Math.max(0, x) + window.scrollX + 'px';
      element.style.top = Math.max(0, y) + window.scrollY + 'px';
      WebGlut.openMenu = element;
      WebGlut.canvas.setAttribute('aria-expanded', 'true');
      element.firstChild.focus();
    },

    // The keyboard comes back to the canvas.
    closeMenu: function() {
      if (!WebGlut.openMenu) return;
      WebGlut.openMenu.remove();
      WebGlut.openMenu = null;
      WebGlut.canvas.setAttribute('aria-expanded', 'false');
      if (!WebGlut.ended) WebGlut.canvas.focus({preventScroll: true});
    },

    // The open menu's keys, as a desktop's menu has them: Escape and Tab
    // close it (the keyboard back on the canvas), Return, Enter and Space
    // choose the highlighted entry, the arrows, Home and End move the
    // highlight. Nothing else reaches the program.
    onMenuKey: function(event) {
      var items = Array.from(WebGlut.openMenu.children);
      var at = items.indexOf(document.activeElement);
      if (event.key == 'Escape' || event.key == 'Tab') {
        WebGlut.closeMenu();
      } else if (event.key == 'ArrowDown' || event.key == 'ArrowUp') {
        var step = event.key == 'ArrowDown' ? 1 : items.length - 1;
        items[(Math.max(at, 0) + step) % items.length].focus();
      } else if (event.key == 'Home' || event.key == 'End') {
        items[event.key == 'Home' ? 0 : items.length - 1].focus();
      } else if ((event.key == 'Enter' || event.key == ' ') && at >= 0) {
        items[at].chooseEntry();
      } else {
        // The browser's own keys (reloading, zooming) stay the browser's.
        return;
      }
      event.preventDefault();
    },

    // The menu's handler may wait for the user (the modal message), which
    // a call into the program can do only through an exported function.
    choose: function(menu, value) {
      WebGlut.closeMenu();
      if (WebGlut.held || WebGlut.ended) return;
      WebGlut.call(function() { _webGlutCallMenu(menu.callback, value); });
    },
  },

  glutInit: function(argcp, argv) {
    // GLUT's options (-geometry, -display) mean nothing in a page.
    window.addEventListener('keydown', WebGlut.onKeyDown);
    window.addEventListener('mouseup', WebGlut.onMouseUp, true);
    window.addEventListener('mousedown', WebGlut.onPagePress, true);
    window.addEventListener('pointerdown', WebGlut.onPagePress, true);
    window.addEventListener('contextmenu', WebGlut.onPageContextMenu, true);
  },

  glutInitDisplayMode: function(mode) {
    WebGlut.displayMode = mode;
  },

  glutInitWindowSize: function(width, height) {
    WebGlut.initWidth = width;
    WebGlut.initHeight = height;
  },

  // The canvas stays where the page puts it.
  glutInitWindowPosition: function(x, y) {},

  // The page's canvas becomes the window, titled as GLUT titles windows:
  // from Latin-1.
  glutCreateWindow: function(title) {
    var canvas = WebGlut.canvas = Module['canvas'];
    var bytes = [];
    for (var at = title; HEAPU8[at]; ++at) bytes.push(HEAPU8[at]);
    document.title = String.fromCharCode.apply(null, bytes);
    WebGlut.sizeCanvas();
    WebGlut.watchPixelRatio();
    window.addEventListener('resize', WebGlut.sizeCanvas);
    canvas.addEventListener('mousedown', WebGlut.onMouseDown);
    canvas.addEventListener('pointerdown', WebGlut.onPointerDown);
    canvas.addEventListener('pointermove', WebGlut.onPointerMove);
    canvas.addEventListener('pointerup', WebGlut.onPointerUp);
    canvas.addEventListener('pointercancel', WebGlut.onPointerUp);
    canvas.addEventListener('contextmenu', WebGlut.onContextMenu);
    // The keyboard's place: the canvas, from the start.
    canvas.tabIndex = 0;
    canvas.focus({preventScroll: true});
    // A browser with WebGL turned off may not even name its context (Safari
    // and WebKitGTK).
    if (typeof WebGLRenderingContext == 'undefined') return 0;
    var mode = WebGlut.displayMode;
    Module['ctx'] = WebGl.create(canvas, {
      'depth': (mode & 0x0010 /* GLUT_DEPTH */) != 0,
      'stencil': (mode & 0x0020 /* GLUT_STENCIL */) != 0,
      'alpha': (mode & 0x0008 /* GLUT_ALPHA */) != 0,
      'antialias': (mode & 0x0080 /* GLUT_MULTISAMPLE */) != 0,
    });
    return Module['ctx'] ? 1 : 0;
  },

  glutDisplayFunc: function(func) { WebGlut.display = func; },
  glutReshapeFunc: function(func) { WebGlut.reshape = func; },
  glutKeyboardFunc: function(func) { WebGlut.keyboard = func; },
  glutMouseFunc: function(func) { WebGlut.mouse = func; },

  glutPostRedisplay: function() {
    WebGlut.redisplayPosted = true;
    WebGlut.requestFrame();
  },

  // The browser shows the drawing buffer when the frame's handler returns.
  glutSwapBuffers: function() {},

  glutCreateMenu: function(callback) {
    WebGlut.menus.push({callback: callback, entries: []});
    return WebGlut.currentMenu = WebGlut.menus.length - 1;
  },

  // Labels in UTF-8, as our freeglut takes them on the desktop.
  glutAddMenuEntry: function(label, value) {
    WebGlut.menus[WebGlut.currentMenu].entries.push({label: UTF8ToString(label), value: value});
  },

  glutAttachMenu: function(button) {
    WebGlut.attachedMenus[button] = WebGlut.currentMenu;
  },

  // Returns to the browser, which calls the handlers from then on; the
  // runtime stays alive for them.
  glutMainLoop__deps: ['$runtimeKeepalivePush'],
  glutMainLoop: function() {
    runtimeKeepalivePush();
    // The window's first showing: a reshape, then a display.
    WebGlut.reshapePending = true;
    WebGlut.redisplayPosted = true;
    WebGlut.requestFrame();
    throw 'unwind';
  },

  // While held (the modal message is up) no frame is drawn and no input
  // reaches the program; a frame posted meanwhile is drawn on release.
  webGlutHold: function(held) {
    WebGlut.held = !!held;
    WebGlut.pressed = 0;
    if (!held) WebGlut.requestFrame();
  },
};

autoAddDeps(LibraryWebGlut, '$WebGlut');
mergeInto(LibraryManager.library, LibraryWebGlut);
