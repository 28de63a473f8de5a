/*
 * GLUT for the web edition: the calls the program makes, on the page's
 * canvas, in place of emscripten's GLUT (which is not linked). Ours differs
 * where the program needs it to:
 * - the canvas is sized in CSS pixels and drawn in device pixels, so it is
 *   sharp on high-density displays, while mouse positions stay in CSS
 *   pixels, as window pixels on a desktop at 100 %;
 * - menus: an accessible HTML pop-up on the button they are attached to,
 *   which that button's events never reach the program through;
 * - a button pressed in the canvas is reported released wherever it is
 *   released, as GLUT's implicit grab does;
 * - frames and input can be held while the page waits for the user (the
 *   modal message), and an exit() from the program ends it for real.
 */
var LibraryWebGlut = {
  $WebGlut__deps: ['$Browser'],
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
    // Whether the last press in the canvas came from a mouse (whose right
    // button opens the menu by itself) rather than a finger (whose long
    // press reaches us only as the browser's context-menu event).
    lastPressByMouse: false,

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
      if (Module['onExit']) Module['onExit'](status);
    },

    // The canvas keeps its size in CSS pixels and is drawn in device pixels.
    sizeCanvas: function() {
      var canvas = WebGlut.canvas;
      var ratio = window.devicePixelRatio || 1;
      canvas.style.width = WebGlut.initWidth + 'px';
      canvas.style.height = WebGlut.initHeight + 'px';
      var width = Math.round(WebGlut.initWidth * ratio);
      var height = Math.round(WebGlut.initHeight * ratio);
      if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
        WebGlut.reshapePending = true;
        WebGlut.requestFrame();
      }
      // A change of the pixel ratio (browser zoom, another display) is a
      // resize of the drawing buffer.
      matchMedia('(resolution: ' + ratio + 'dppx)').addEventListener('change', WebGlut.sizeCanvas, {once: true});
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

    // Mouse positions in CSS pixels from the canvas's top left corner.
    positionOf: function(event) {
      var box = WebGlut.canvas.getBoundingClientRect();
      return [Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top)];
    },

    giveMouse: function(button, state, event) {
      var at = WebGlut.positionOf(event);
      WebGlut.mouseX = at[0];
      WebGlut.mouseY = at[1];
      if (!WebGlut.mouse) return;
      WebGlut.call(function() { {{{ makeDynCall('viiii', 'WebGlut.mouse') }}}(button, state, at[0], at[1]); });
    },

    onMouseDown: function(event) {
      // The page never scrolls by the middle button or selects on a press
      // in the canvas.
      event.preventDefault();
      WebGlut.lastPressByMouse = true;
      if (WebGlut.held || WebGlut.ended) return;
      // A press outside an open menu closes it and goes no further.
      if (WebGlut.openMenu) {
        WebGlut.closeMenu();
        return;
      }
      var menu = WebGlut.attachedMenus[event.button];
      if (menu) {
        WebGlut.showMenu(menu, event.clientX, event.clientY);
        return;
      }
      WebGlut.pressed |= 1 << event.button;
      WebGlut.giveMouse(event.button, 0 /* GLUT_DOWN */, event);
    },

    onMouseUp: function(event) {
      var bit = 1 << event.button;
      if (!(WebGlut.pressed & bit)) return;
      WebGlut.pressed &= ~bit;
      if (WebGlut.held || WebGlut.ended) return;
      WebGlut.giveMouse(event.button, 1 /* GLUT_UP */, event);
    },

    onPointerDown: function(event) {
      if (event.pointerType != 'mouse') WebGlut.lastPressByMouse = false;
    },

    // The browser's own context menu never shows over the canvas. A long
    // press on a touch screen arrives only as this event: it opens the menu
    // of the right button, as a right press does.
    onContextMenu: function(event) {
      event.preventDefault();
      if (WebGlut.lastPressByMouse || WebGlut.held || WebGlut.ended || WebGlut.openMenu) return;
      var menu = WebGlut.attachedMenus[2 /* GLUT_RIGHT_BUTTON */];
      if (menu) WebGlut.showMenu(menu, event.clientX, event.clientY);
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

    onKeyDown: function(event) {
      if (WebGlut.held || WebGlut.ended) return;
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
    // top left corner at the pointer, over the page.
    showMenu: function(menuId, clientX, clientY) {
      var menu = WebGlut.menus[menuId];
      var element = document.createElement('div');
      element.className = 'glut-menu';
      element.setAttribute('role', 'menu');
      element.style.left = (clientX + window.scrollX) + 'px';
      element.style.top = (clientY + window.scrollY) + 'px';
      menu.entries.forEach(function(entry) {
        var item = document.createElement('div');
        item.setAttribute('role', 'menuitem');
        item.tabIndex = -1;
        item.textContent = entry.label;
        // Released on it after a press and drag, or clicked, or tapped.
        item.addEventListener('mouseup', function(event) {
          event.stopPropagation();
          WebGlut.choose(menu, entry.value);
        });
        item.addEventListener('mousedown', function(event) { event.preventDefault(); });
        item.addEventListener('mouseenter', function() { item.focus(); });
        element.appendChild(item);
      });
      element.addEventListener('contextmenu', function(event) { event.preventDefault(); });
      document.body.appendChild(element);
      WebGlut.openMenu = element;
      element.firstChild.focus();
    },

    closeMenu: function() {
      if (!WebGlut.openMenu) return;
      WebGlut.openMenu.remove();
      WebGlut.openMenu = null;
    },

    onMenuKey: function(event) {
      var items = Array.from(WebGlut.openMenu.children);
      var at = items.indexOf(document.activeElement);
      if (event.key == 'Escape') {
        WebGlut.closeMenu();
      } else if (event.key == 'ArrowDown' || event.key == 'ArrowUp') {
        var step = event.key == 'ArrowDown' ? 1 : items.length - 1;
        items[(Math.max(at, 0) + step) % items.length].focus();
      } else if ((event.key == 'Enter' || event.key == ' ') && at >= 0) {
        items[at].dispatchEvent(new MouseEvent('mouseup'));
      } else {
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
    canvas.addEventListener('mousedown', WebGlut.onMouseDown);
    canvas.addEventListener('pointerdown', WebGlut.onPointerDown);
    canvas.addEventListener('contextmenu', WebGlut.onContextMenu);
    var mode = WebGlut.displayMode;
    Module.ctx = Browser.createContext(canvas, true, true, {
      depth: (mode & 0x0010 /* GLUT_DEPTH */) != 0,
      stencil: (mode & 0x0020 /* GLUT_STENCIL */) != 0,
      alpha: (mode & 0x0008 /* GLUT_ALPHA */) != 0,
      antialias: (mode & 0x0080 /* GLUT_MULTISAMPLE */) != 0,
    });
    return Module.ctx ? 1 : 0;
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
