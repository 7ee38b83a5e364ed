// The page side of the web device, linked into the program's module. It
// works on Module.page, the page object that page.js hands to each run: the
// canvas, the key queue, the audio and the list of tones played.

mergeInto(LibraryManager.library, {
  web_open: function () {
    if (!Module.page.open()) {
      return 0;
    }
    // The page tells the device when the canvas changes size.
    Module.page.resized = function () {
      Module['_web_canvas_resized']();
    };
    // Alt+C and the page's button switch high contrast.
    Module.page.contrast = function () {
      Module['_web_high_contrast']();
    };
    return 1;
  },

  web_close: function () {
    Module.page.close();
  },

  web_key_entry: function (key, byte, scancode) {
    Module.page.keyTable[UTF8ToString(key)] = [byte, scancode];
  },

  web_ctrl_base: function (byte) {
    Module.page.ctrlBase = byte;
  },

  web_upload: function (rgba, first, count) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, count * 640 * 4);
    Module.page.sourceContext.putImageData(new ImageData(bytes, 640, count), 0, first);
  },

  web_canvas_size: function (size) {
    var canvas = Module.page.context.canvas;
    HEAP32[size >> 2] = canvas.width;
    HEAP32[(size >> 2) + 1] = canvas.height;
  },

  // Only the rows y to y + h - 1 of the picture are handed over, and of
  // them only the rectangle is drawn.
  web_canvas_put: function (rgba, width, x, y, w, h) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba + y * width * 4, h * width * 4);
    Module.page.context.putImageData(new ImageData(bytes, width, h), 0, y, x, 0, w, h);
  },

  web_key_count: function () {
    return Module.page.keys.length;
  },

  web_pop_key: function () {
    return Module.page.keys.shift();
  },

  web_now_ms: function () {
    return performance.now();
  },

  web_day_ms: function () {
    return Date.now();
  },

  web_time_of_day: function (fields) {
    var d = new Date();
    HEAP32[fields >> 2] = d.getHours();
    HEAP32[(fields >> 2) + 1] = d.getMinutes();
    HEAP32[(fields >> 2) + 2] = d.getSeconds();
    HEAP32[(fields >> 2) + 3] = Math.floor(d.getMilliseconds() / 10);
  },

  // The program goes on inside the wake-up; callUserCallback takes its end
  // (exit) as the end of this run.
  web_wait_key__deps: ['$callUserCallback'],
  web_wait_key: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.waitKey(ms, function () {
        callUserCallback(wakeUp);
      });
    });
  },

  web_sleep__deps: ['$callUserCallback'],
  web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(function () {
        callUserCallback(wakeUp);
      }, ms);
    });
  },

  web_tone_start: function (hz, pan) {
    Module.page.toneStart(hz, pan);
  },

  web_tone_end: function (ms) {
    Module.page.toneEnd(ms);
  },

  web_announce: function (text) {
    Module.page.announce(UTF8ToString(text));
  },

  web_describe_dialog: function (text) {
    Module.page.describeDialog(UTF8ToString(text));
  },

  web_describe_values: function (rows) {
    Module.page.describeValues(UTF8ToString(rows));
  },

  web_start_link: function (out, size) {
    var link = Module.page.startLink;
    if (link === null) {
      return -1;
    }
    stringToUTF8(link, out, size);
    return lengthBytesUTF8(link);
  },

  web_keep_link: function (fragment) {
    Module.page.keepLink(UTF8ToString(fragment));
  },

  web_link_left_out: function (line) {
    Module.page.linkLeftOut(UTF8ToString(line));
  },

  web_paper_colours: function (screen, paper) {
    var map = {};
    for (var c = 0; c < 16; c++) {
      map[HEAPU32[(screen >> 2) + c]] = HEAPU32[(paper >> 2) + c];
    }
    Module.page.paperColours = map;
    var palette = [];
    for (var n = 0; n < 16; n++) {
      palette.push(HEAPU32[(paper >> 2) + n]);
    }
    Module.page.paperPalette = palette;
    // The normal mode's picture as colour numbers, whichever mode is shown.
    Module.page.paperPixels = function () {
      var at = Module['_web_paper_pixels']();
      return HEAPU8.subarray(at, at + 640 * 480);
    };
  },
});
