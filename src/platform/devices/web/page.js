// Curvana's page: runs the program's module in the canvas, turns keydown
// events into the program's key bytes, plays its tones, sizes the canvas
// to fill its frame and shows the end of a run. No framework and nothing fetched but the
// module's own files.
(function () {
  'use strict';

  var WIDTH = 640;
  var HEIGHT = 480;
  var RAMP = 0.002; // seconds of fade at both ends of a tone
  var LEVEL = 0.12; // loudness of the square wave
  var LEAD = 0.03; // seconds between asking for a tone and hearing it

  var frame = document.getElementById('frame');
  var canvas = document.getElementById('screen');
  var failure = document.getElementById('failure');
  var help = document.getElementById('help');
  var ended = document.getElementById('ended');
  var keys = document.getElementById('keys');
  var pad = document.getElementById('pad');
  var traceKeys = document.getElementById('trace-keys');
  var showKeys = document.getElementById('show-keys');
  var said = document.getElementById('said');
  var dialogSaid = document.getElementById('dialog-said');
  var valuesSaid = document.getElementById('values-said');
  var leftOut = document.getElementById('left-out');

  // What the page shows of the run, read by people and by the browser test.
  var curvana = {
    loadedAt: Date.now(),
    state: 'loading', // loading, running, ended, failed
    status: null, // the exit status of the run that ended
    tones: [], // [hz, ms, pan] of every tone of this run, in order
    prevented: 0, // keys kept from the browser
    output: [], // the program's standard output and error, by line
    page: null,
  };
  window.curvana = curvana;

  var audio = null;

  // Browsers allow sound only after a gesture: the first key or click
  // starts it; tones before that are silent.
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      try {
        audio = new Context();
      } catch (e) {
        audio = null;
      }
    }
    if (audio && audio.state === 'suspended') {
      audio.resume();
    }
  }

  // A tone panned from -100 (left) to 100 (right). A panned tone goes
  // through a stereo panner, which shares its power between the channels;
  // it is made louder by the square root of 2 so that near the middle it
  // has the level of a centred one, which reaches both channels whole. A
  // mono output plays every tone centred.
  function playTone(hz, pan) {
    if (!audio || audio.state !== 'running') {
      return null;
    }
    var t0 = audio.currentTime + LEAD;
    var osc = audio.createOscillator();
    var gain = audio.createGain();
    var level = LEVEL;
    osc.type = 'square';
    osc.frequency.value = hz;
    osc.connect(gain);
    if (pan !== 0 && audio.createStereoPanner && audio.destination.maxChannelCount >= 2) {
      var panner = audio.createStereoPanner();
      panner.pan.value = pan / 100;
      gain.connect(panner);
      panner.connect(audio.destination);
      level = LEVEL * Math.SQRT2;
    } else {
      gain.connect(audio.destination);
    }
    gain.gain.setValueAtTime(0, t0);
    gain.gain.linearRampToValueAtTime(level, t0 + RAMP);
    osc.start(t0);
    return { osc: osc, gain: gain, t0: t0, level: level };
  }

  function stopTone(voice, ms) {
    var end = Math.max(voice.t0 + ms / 1000, audio.currentTime);
    voice.gain.gain.setValueAtTime(voice.level, end);
    voice.gain.gain.linearRampToValueAtTime(0, end + RAMP);
    voice.osc.stop(end + 2 * RAMP);
  }

  // --- the canvas: it fills the frame, sized in the display's own pixels ---

  // The canvas's size in device pixels: as the browser lays it out where
  // it says so and agrees with the device pixel ratio (an emulated ratio
  // may not reach the layout), else its size times the ratio.
  function devicePixels(entry) {
    var ratio = window.devicePixelRatio || 1;
    var r = canvas.getBoundingClientRect();
    var w = Math.round(r.width * ratio);
    var h = Math.round(r.height * ratio);
    var box = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    if (box && Math.abs(box.inlineSize - w) <= 1 && Math.abs(box.blockSize - h) <= 1) {
      return [box.inlineSize, box.blockSize];
    }
    return [w, h];
  }

  // After a run has ended its module can no longer draw: the page's copy
  // of the last picture is enlarged into the middle of the canvas instead.
  function showLastPicture() {
    var page = curvana.page;
    var context = canvas.getContext ? canvas.getContext('2d', { alpha: false }) : null;
    if (!page || !page.source || !context) {
      return;
    }
    var w = canvas.width;
    var h = canvas.height;
    var pw = w * 3 <= h * 4 ? w : Math.floor((h * 4) / 3);
    var ph = w * 3 <= h * 4 ? Math.floor((w * 3) / 4) : h;
    context.imageSmoothingEnabled = false;
    context.drawImage(page.source, Math.floor((w - pw) / 2), Math.floor((h - ph) / 2), pw, ph);
  }

  // Gives the canvas as many pixels as the display shows of it; the
  // program's device then scales the screen into all of them.
  function fitCanvas(entry) {
    var size = devicePixels(entry);
    var w = Math.max(1, size[0]);
    var h = Math.max(1, size[1]);
    if (canvas.width === w && canvas.height === h) {
      return;
    }
    canvas.width = w;
    canvas.height = h;
    var page = curvana.page;
    if (page && page.opened && page.resized) {
      page.resized();
    } else {
      showLastPicture();
    }
  }

  function watchCanvasSize() {
    if (typeof ResizeObserver === 'function') {
      var observer = new ResizeObserver(function (entries) {
        fitCanvas(entries[entries.length - 1]);
      });
      try {
        observer.observe(canvas, { box: 'device-pixel-content-box' });
      } catch (e) {
        observer.observe(canvas);
      }
    } else {
      window.addEventListener('resize', function () {
        fitCanvas(null);
      });
    }
    watchPixelRatio();
    fitCanvas(null);
  }

  // A new device pixel ratio (the page zoomed, the window moved to another
  // screen) can leave the canvas's size in CSS pixels as it was.
  function watchPixelRatio() {
    if (!window.matchMedia) {
      return;
    }
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      query.removeEventListener('change', changed);
      fitCanvas(null);
      watchPixelRatio();
    };
    if (query.addEventListener) {
      query.addEventListener('change', changed);
    }
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (frame.requestFullscreen) {
      frame.requestFullscreen().catch(function () {});
    }
  }

  function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
  }

  // A picture's name by the local time: curvana-YYYYMMDD-HHMMSS.png.
  function pictureName() {
    var d = new Date();
    return (
      'curvana-' +
      d.getFullYear() +
      twoDigits(d.getMonth() + 1) +
      twoDigits(d.getDate()) +
      '-' +
      twoDigits(d.getHours()) +
      twoDigits(d.getMinutes()) +
      twoDigits(d.getSeconds()) +
      '.png'
    );
  }

  // Downloads a canvas as a PNG file of that name.
  function download(source, name) {
    source.toBlob(function (blob) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () {
        URL.revokeObjectURL(link.href);
      }, 1000);
    }, 'image/png');
  }

  // Downloads the screen, 640 x 480 whatever the canvas's size, as
  // curvana-YYYYMMDD-HHMMSS.png.
  function savePicture() {
    download(curvana.page && curvana.page.source ? curvana.page.source : canvas, pictureName());
  }

  // --- the graph in the address, its link and the picture for paper ---

  // The text after the address's '#', which holds the graph to start with;
  // null when there is no '#'.
  function addressLink() {
    var hash = window.location.hash;
    return hash ? hash.slice(1) : null;
  }

  // The program keeps the graph on show in the address, replacing the
  // history entry, so that a reload, the restart after Esc and a copied
  // link all start with it.
  function keepLink(fragment) {
    var base = window.location.pathname + window.location.search;
    var wanted = fragment ? '#' + fragment : '';
    if (window.location.hash !== wanted) {
      try {
        history.replaceState(history.state, '', base + wanted);
      } catch (e) {}
    }
  }

  // The one line under the picture that names what the address held and
  // the program left out; always set as text.
  function showLeftOut(line) {
    leftOut.textContent = line || '';
    leftOut.hidden = !line;
  }

  function copied(ok) {
    curvana.copiedLink = ok ? window.location.href : null;
    announce(
      ok ? 'Link copied to the clipboard.' : 'The link could not be copied: it is the address of this page.'
    );
  }

  // Copies the address, which holds the graph, to the clipboard.
  function copyLink() {
    var url = window.location.href;
    var fallback = function () {
      var area = document.createElement('textarea');
      area.value = url;
      area.setAttribute('readonly', '');
      area.className = 'unseen';
      document.body.appendChild(area);
      area.select();
      var ok = false;
      try {
        ok = document.execCommand('copy');
      } catch (e) {
        ok = false;
      }
      area.remove();
      copied(ok);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(url).then(function () {
        copied(true);
      }, fallback);
    } else {
      fallback();
    }
  }

  // The screen in the colours for paper at four times its size, each pixel
  // a sharp 4 x 4 block: a canvas of 2560 x 1920; null before the first run
  // has drawn.
  function paperCanvas() {
    var page = curvana.page;
    if (!page || !page.source || !page.paperColours) {
      return null;
    }
    var scale = 4;
    // The normal mode's colour numbers where the program gives them (in
    // high contrast the canvas shows other colours), else the canvas's.
    var numbers = page.paperPixels ? page.paperPixels() : null;
    var pixels = numbers ? null : page.sourceContext.getImageData(0, 0, WIDTH, HEIGHT).data;
    var out = document.createElement('canvas');
    out.width = WIDTH * scale;
    out.height = HEIGHT * scale;
    var context = out.getContext('2d', { alpha: false });
    var image = context.createImageData(out.width, out.height);
    var data = new Uint32Array(image.data.buffer);
    var cache = {};
    for (var y = 0; y < HEIGHT; y++) {
      for (var x = 0; x < WIDTH; x++) {
        var i = (y * WIDTH + x) * 4;
        var rgb = numbers ? -1 - numbers[y * WIDTH + x]
                          : (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
        var value = cache[rgb];
        if (value === undefined) {
          var paper = numbers ? page.paperPalette[-1 - rgb] : page.paperColours[rgb];
          paper = paper === undefined ? rgb : paper;
          // RGBA bytes in memory, read as one little-endian word.
          value = (0xff000000 | ((paper & 0xff) << 16) | (paper & 0xff00) | ((paper >> 16) & 0xff)) >>> 0;
          cache[rgb] = value;
        }
        var at = y * scale * out.width + x * scale;
        for (var dy = 0; dy < scale; dy++) {
          var row = at + dy * out.width;
          data[row] = data[row + 1] = data[row + 2] = data[row + 3] = value;
        }
      }
    }
    context.putImageData(image, 0, 0);
    return out;
  }
  curvana.paperCanvas = paperCanvas;

  function savePaperPicture() {
    var picture = paperCanvas();
    if (picture) {
      download(picture, pictureName());
    }
  }

  // The canvas's drawing options. A desynchronized canvas shows what is
  // drawn without waiting for the page's next frame, which halves what an
  // idle page costs while the menu blinks.
  function quietCanvas() {
    return { alpha: false, desynchronized: true };
  }

  // The page object of one run, which the module's device works on.
  function makePage() {
    var page = {
      keyTable: {}, // KeyboardEvent.key: [byte, scan code]
      ctrlBase: 1,
      keys: [],
      context: null,
      source: null, // the screen unscaled, 640 x 480: the picture saved
      sourceContext: null,
      resized: null, // set by the device: draws the picture at the canvas's new size
      opened: false,
      wake: null,
      timer: null,
      voice: null,
      toneHz: 0,
      tonePan: 0,
    };
    page.open = function () {
      page.context = canvas.getContext ? canvas.getContext('2d', quietCanvas()) : null;
      if (page.context) {
        page.source = document.createElement('canvas');
        page.source.width = WIDTH;
        page.source.height = HEIGHT;
        page.sourceContext = page.source.getContext('2d', { alpha: false });
      }
      page.opened = page.context !== null && page.sourceContext !== null;
      return page.opened;
    };
    page.close = function () {
      page.opened = false;
    };
    page.waitKey = function (ms, wake) {
      page.wake = wake;
      if (ms >= 0) {
        page.timer = setTimeout(page.wakeUp, ms);
      }
    };
    page.wakeUp = function () {
      var wake = page.wake;
      clearTimeout(page.timer);
      page.wake = null;
      page.timer = null;
      if (wake) {
        wake();
      }
    };
    page.toneStart = function (hz, pan) {
      page.toneHz = hz;
      page.tonePan = pan;
      page.voice = playTone(hz, pan);
    };
    page.toneEnd = function (ms) {
      curvana.tones.push([page.toneHz, Math.round(ms), page.tonePan]);
      if (page.voice) {
        stopTone(page.voice, ms);
        page.voice = null;
      }
    };
    // The bytes a key gives the program, or null for keys it never reads.
    // As in the window, the named keys count whatever modifiers are held,
    // Ctrl+letters give their control codes and AltGr types its character;
    // Alt with a character stays with the browser (its menus).
    page.bytesOf = function (e) {
      if (e.metaKey) {
        return null;
      }
      var entry = page.keyTable[e.key === 'Tab' && e.shiftKey ? 'Shift+Tab' : e.key];
      if (entry) {
        return entry[0] === 0 ? [0, entry[1]] : [entry[0]];
      }
      var altGr = e.getModifierState ? e.getModifierState('AltGraph') : false;
      if (e.ctrlKey && !e.altKey && !altGr) {
        var letter = /^Key([A-Z])$/.exec(e.code);
        return letter ? [page.ctrlBase + letter[1].charCodeAt(0) - 65] : null;
      }
      if (e.altKey && !altGr) {
        return null;
      }
      var c = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
      return c >= 32 && c < 127 ? [c] : null;
    };
    page.announce = announce;
    page.describeDialog = function (text) {
      dialogSaid.textContent = text;
    };
    page.describeValues = describeValues;
    page.startLink = addressLink();
    page.keepLink = keepLink;
    page.linkLeftOut = showLeftOut;
    page.paperColours = null; // screen colour: paper colour, both 0xRRGGBB
    // Every key is kept until the program reads it; a held key repeats only
    // into an empty queue, so it stops when it is let go.
    page.push = function (bytes, repeat) {
      if (!repeat || page.keys.length === 0) {
        page.keys.push.apply(page.keys, bytes);
      }
      page.wakeUp();
    };
    return page;
  }

  // The live region shows each message the program shows, in turn, each
  // for at least one frame of the page, so that messages shown one right
  // after the other ("Graphing...", "Plotting points...", a hint) all reach
  // a screen reader and the last one stays.
  var announcing = { queue: [], frame: 0 };
  var ANNOUNCE_QUEUE = 8; // messages kept while the page shows no frames

  function showNextMessage() {
    announcing.frame = 0;
    said.textContent = announcing.queue.shift();
    if (announcing.queue.length > 0) {
      announcing.frame = requestAnimationFrame(showNextMessage);
    }
  }

  function announce(text) {
    if (announcing.queue.length >= ANNOUNCE_QUEUE) {
      announcing.queue.shift();
    }
    announcing.queue.push(text);
    if (!announcing.frame) {
      announcing.frame = requestAnimationFrame(showNextMessage);
    }
  }

  // The values table's rows ("x<TAB>y" lines, top first) into the hidden
  // table that screen readers read; no rows hide it.
  function describeValues(rows) {
    var body = valuesSaid.tBodies[0];
    var lines = rows ? rows.replace(/\n$/, '').split('\n') : [];
    while (body.rows.length > lines.length) {
      body.deleteRow(-1);
    }
    while (body.rows.length < lines.length) {
      var row = body.insertRow(-1);
      row.insertCell(-1);
      row.insertCell(-1);
    }
    lines.forEach(function (line, i) {
      var cells = line.split('\t');
      body.rows[i].cells[0].textContent = cells[0];
      body.rows[i].cells[1].textContent = cells[1] || '';
    });
    valuesSaid.hidden = lines.length === 0;
  }

  // The touch keys show on a device whose main pointer is coarse and after
  // the first touch; the "Keys" button shows or hides them on any device.
  var touchKeys = {
    coarse: window.matchMedia ? window.matchMedia('(pointer: coarse)') : null,
    touched: false,
    chosen: null, // true or false once "Keys" was pressed
  };

  function showTouchKeys() {
    var wanted =
      touchKeys.chosen !== null
        ? touchKeys.chosen
        : touchKeys.touched || (touchKeys.coarse !== null && touchKeys.coarse.matches);
    if (keys.hidden === !wanted) {
      return;
    }
    keys.hidden = !wanted;
    showKeys.setAttribute('aria-pressed', wanted ? 'true' : 'false');
    layOutKeys();
  }

  // --- where the touch keys go: the picture as large as they leave it ---

  var KEY = 44; // the least width and height of a key, CSS pixels
  var KEY_WIDEST = 80;
  var KEY_TALLEST = 64;

  // The pad's areas: the number block with x, +, - and Backspace beside it
  // and Enter at its edge, Esc F1 F5 in a row, the arrows as an inverted T.
  // Seven columns beside the block, or four above and under it.
  var PAD_WIDE = ['n7 n8 n9 bk esc f1 f5', 'n4 n5 n6 xx . up .', 'n1 n2 n3 pl lf dn rt',
    'n0 n0 pt mi en en en'];
  var PAD_NARROW = ['esc f1 f5 .', 'n7 n8 n9 bk', 'n4 n5 n6 xx', 'n1 n2 n3 pl', 'n0 n0 pt mi',
    'en en en en', '. up . .', 'lf dn rt .'];

  function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v));
  }

  // The height of the lines under the picture, which span the page.
  function linesHeight() {
    var total = 0;
    Array.prototype.forEach.call(document.body.children, function (e) {
      if (e.tagName === 'P' && e.getClientRects().length > 0) {
        var style = getComputedStyle(e);
        total += e.getBoundingClientRect().height + parseFloat(style.marginTop) +
          parseFloat(style.marginBottom);
      }
    });
    return Math.ceil(total);
  }

  // How many rows Trace's keys wrap into at a width.
  function traceRows(width, gap) {
    traceKeys.style.width = width + 'px';
    traceKeys.style.setProperty('--trace-row', KEY + 'px');
    var h = traceKeys.getBoundingClientRect().height;
    return Math.max(1, Math.round((h + gap) / (KEY + gap)));
  }

  // The tracks of the pad and of Trace's row one under the other, a gap
  // apart, the height left shared above and under them. Every cell of the
  // grid is taken, so the lines under the picture come after them.
  function between(padH, traceH, gap) {
    return 'minmax(' + (padH + gap) + 'px, 1fr) minmax(' + (traceH + gap) + 'px, 1fr)';
  }

  // Rows of height h with gaps between them.
  function span(n, h, gap) {
    return n * h + (n - 1) * gap;
  }

  // Portrait: the picture the full width, the pad and then Trace's row
  // under it, in the height left.
  function portraitPlan(w, h, lines, gap) {
    var edge = clamp(Math.floor((w - 7 * KEY - 6 * gap) / 2), 0, 8);
    var col = clamp(Math.floor((w - 2 * edge - 6 * gap) / 7), KEY, KEY_WIDEST);
    var rows = traceRows(w - 2 * edge, gap);
    var full = Math.floor((w * 3) / 4);
    var room = h - lines - full - 2 * edge - 2 * gap - (3 + rows - 1) * gap;
    var row = clamp(Math.floor(room / (4 + rows)), KEY, KEY_TALLEST);
    var padH = span(4, row, gap);
    var traceH = span(rows, row, gap);
    var frameH = Math.min(full, h - lines - padH - traceH - 2 * edge - 2 * gap);
    return {
      areas: '"frame" "pad" "trace"',
      columns: 'minmax(0, 1fr)',
      rows: frameH + 'px ' + between(padH, traceH, gap),
      pad: PAD_WIDE, col: col, row: row, traceWidth: w - 2 * edge, traceRow: row,
      picture: Math.min(w, (frameH * 4) / 3),
      fits: true,
    };
  }

  // Landscape with the keys beside the picture: the wide pad on its right
  // and Trace's row across the page under both, for short screens.
  function besidePlan(w, h, lines, gap) {
    var edge = 4;
    var rows = traceRows(w - 2 * edge, gap);
    var traceH = span(rows, KEY, gap);
    var stage = h - lines - traceH - 2 * gap - edge;
    var row = clamp(Math.floor((stage - 2 * edge - 3 * gap) / 4), KEY, KEY_TALLEST);
    var fits = span(4, KEY, gap) + 2 * edge <= stage;
    var frameW = Math.max(0, Math.min(Math.floor((stage * 4) / 3), w - 7 * KEY - 6 * gap - 2 * edge));
    var col = clamp(Math.floor((w - frameW - 2 * edge - 6 * gap) / 7), KEY, KEY_WIDEST);
    return {
      areas: '"frame pad" "trace trace"',
      columns: frameW + 'px minmax(0, 1fr)',
      rows: stage + 'px ' + (traceH + 2 * gap) + 'px',
      pad: PAD_WIDE, col: col, row: row, traceWidth: w - 2 * edge, traceRow: KEY,
      padAlign: 'center',
      picture: Math.min(frameW, (stage * 4) / 3),
      fits: fits,
    };
  }

  // Landscape with every key in a column on the picture's right, for
  // screens tall enough.
  function columnPlan(w, h, lines, gap) {
    var edge = 4;
    var stage = h - lines;
    var rows = traceRows(4 * KEY + 3 * gap, gap);
    var fits = span(8 + rows, KEY, gap) + 2 * gap + 2 * edge <= stage;
    var frameW = Math.max(0, Math.min(Math.floor((stage * 4) / 3), w - 4 * KEY - 3 * gap - 2 * edge));
    var col = clamp(Math.floor((w - frameW - 2 * edge - 3 * gap) / 4), KEY, KEY_WIDEST);
    var width = 4 * col + 3 * gap;
    rows = traceRows(width, gap);
    var row = clamp(Math.floor((stage - 2 * edge - (8 + rows) * gap) / (8 + rows)), KEY, KEY_TALLEST);
    return {
      areas: '"frame pad" "frame trace"',
      columns: frameW + 'px minmax(0, 1fr)',
      rows: between(span(8, row, gap), span(rows, row, gap), gap),
      pad: PAD_NARROW, col: col, row: row, traceWidth: width, traceRow: row,
      picture: Math.min(frameW, (stage * 4) / 3),
      fits: fits,
    };
  }

  // Lays the page out for the viewport: with the touch keys shown, the
  // plan that leaves the picture largest; without them the style's own.
  function layOutKeys() {
    var body = document.body;
    var style = body.style;
    if (keys.hidden) {
      body.removeAttribute('data-keys');
      style.gridTemplateAreas = style.gridTemplateColumns = style.gridTemplateRows = '';
      return;
    }
    body.setAttribute('data-keys', '');
    var w = document.documentElement.clientWidth;
    var h = document.documentElement.clientHeight;
    var gap = w < 360 || h < 360 ? 2 : 4;
    var lines = linesHeight();
    var plan;
    if (h > w) {
      plan = portraitPlan(w, h, lines, gap);
    } else {
      var beside = besidePlan(w, h, lines, gap);
      var column = columnPlan(w, h, lines, gap);
      plan = column.fits && (!beside.fits || column.picture >= beside.picture) ? column : beside;
    }
    style.gridTemplateAreas = plan.areas;
    style.gridTemplateColumns = plan.columns;
    style.gridTemplateRows = plan.rows;
    style.setProperty('--gap', gap + 'px');
    var columns = plan.pad[0].split(' ').length;
    pad.style.alignSelf = plan.padAlign || '';
    pad.style.gridTemplateAreas = '"' + plan.pad.join('" "') + '"';
    pad.style.gridTemplateColumns = 'repeat(' + columns + ', ' + plan.col + 'px)';
    pad.style.gridTemplateRows = 'repeat(' + plan.pad.length + ', ' + plan.row + 'px)';
    traceKeys.style.width = plan.traceWidth + 'px';
    traceKeys.style.setProperty('--trace-row', plan.traceRow + 'px');
  }

  function watchLayout() {
    window.addEventListener('resize', layOutKeys);
    // A line under the picture shown, hidden or wrapped anew.
    if (typeof ResizeObserver === 'function') {
      var observer = new ResizeObserver(layOutKeys);
      Array.prototype.forEach.call(document.querySelectorAll('body > p'), function (p) {
        observer.observe(p);
      });
    }
  }

  // A touch key gives the program what its real key gives; it acts on the
  // press and keeps the focus where it was, so the keyboard goes on working.
  // An activation without a pointer (a screen reader, the keyboard on the
  // button) acts on the click.
  function pressTouchKey(button) {
    takeKey({
      key: button.getAttribute('data-key'),
      code: '',
      shiftKey: button.getAttribute('data-shift') === 'true',
      ctrlKey: false,
      altKey: false,
      metaKey: false,
      repeat: false,
    });
  }

  function setUpTouchKeys() {
    Array.prototype.forEach.call(keys.querySelectorAll('button[data-key]'), function (button) {
      button.addEventListener('pointerdown', function (e) {
        // The key is all the press does: a key that ends the run must not
        // also count as the click that starts the next one.
        e.preventDefault();
        e.stopPropagation();
        // Shown pressed until the finger lifts: :active can outlast the
        // touch once the press's default is prevented.
        button.classList.add('held');
        pressTouchKey(button);
      });
      ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
        button.addEventListener(type, function () {
          button.classList.remove('held');
        });
      });
      button.addEventListener('click', function (e) {
        if (e.detail === 0) {
          pressTouchKey(button);
        }
      });
    });
    showKeys.addEventListener('click', function () {
      touchKeys.chosen = keys.hidden;
      showTouchKeys();
    });
    document.addEventListener(
      'touchstart',
      function () {
        touchKeys.touched = true;
        showTouchKeys();
      },
      { passive: true, capture: true }
    );
    if (touchKeys.coarse !== null && touchKeys.coarse.addEventListener) {
      touchKeys.coarse.addEventListener('change', showTouchKeys);
    }
    watchLayout();
    showTouchKeys();
  }

  // Inside another page (an iframe) the program has the keys once the
  // picture is clicked; the outer page's keys stay with the outer page.
  function setUpFocus() {
    canvas.addEventListener('pointerdown', function () {
      canvas.focus({ preventScroll: true });
    });
  }

  // The page's files are kept for working offline once the module has
  // started, so that keeping them never slows the first frame.
  function keepForOffline() {
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    }
  }

  function showFailure(lines) {
    canvas.hidden = true;
    failure.textContent = lines.join('\n');
    failure.hidden = false;
  }

  // The program's own file that a loading failure's text names, or ''.
  function fileNamed(text) {
    var found = /curvana\.(js|wasm|data)/.exec(String(text)) || /\b(wasm)\b/.exec(String(text));
    return found ? 'curvana.' + found[1] : '';
  }

  // A file of the program that did not arrive (or not whole) leaves the
  // page without its module, or stops the module while it loads.
  function loadFailed(file) {
    curvana.state = 'failed';
    showFailure([
      'A file of the program' + (file ? ', ' + file + ',' : '') + ' failed to load.',
      'Reload the page to try again.',
    ]);
  }

  function onExit(status) {
    if (curvana.state === 'failed') {
      return; // a file that failed to load says so, whatever follows
    }
    curvana.status = status;
    var page = curvana.page;
    if (page) {
      page.opened = false;
      page.wakeUp = function () {};
    }
    if (status === 255) {
      curvana.state = 'failed';
      showFailure(curvana.output);
      return;
    }
    curvana.state = 'ended';
    help.hidden = true;
    ended.hidden = false;
  }

  function run() {
    curvana.state = 'loading';
    curvana.status = null;
    curvana.tones = [];
    curvana.output = [];
    curvana.page = makePage();
    showLeftOut('');
    ended.hidden = true;
    help.hidden = false;
    window
      .createCurvana({
        page: curvana.page,
        print: function (line) {
          curvana.output.push(line);
        },
        printErr: function (line) {
          curvana.output.push(line);
        },
        onExit: onExit,
        onAbort: function (what) {
          curvana.output.push(String(what));
          if (curvana.state === 'loading') {
            loadFailed(fileNamed(what));
          } else {
            onExit(1);
          }
        },
      })
      .then(function () {
        if (curvana.state === 'loading') {
          curvana.state = 'running';
        }
        keepForOffline();
      }, function (e) {
        curvana.output.push(String(e));
        loadFailed(fileNamed(e));
      });
  }

  // High contrast, switched by the device; the button says which is on.
  function switchContrast() {
    var page = curvana.page;
    if (page && page.opened && page.contrast) {
      page.contrast();
      var button = document.getElementById('contrast');
      button.setAttribute('aria-pressed', button.getAttribute('aria-pressed') === 'true' ? 'false' : 'true');
    }
  }

  // A key for the program, from the keyboard or a touch key: every key
  // goes through here. Returns whether the page took it from the browser.
  function takeKey(e) {
    startAudio();
    if (curvana.state === 'ended') {
      run();
      return true;
    }
    if (e.key === 'Enter' && e.altKey) {
      if (!e.repeat) {
        toggleFullscreen();
      }
      return true;
    }
    if (e.ctrlKey && !e.altKey && e.code === 'KeyS') {
      // The picture is the page's business; the program never sees the key.
      savePicture();
      return true;
    }
    if (e.altKey && !e.ctrlKey && e.code === 'KeyC') {
      if (!e.repeat) {
        switchContrast();
      }
      return true;
    }
    var page = curvana.page;
    var bytes = page && page.opened ? page.bytesOf(e) : null;
    if (bytes) {
      curvana.prevented += 1;
      page.push(bytes, e.repeat);
      return true;
    }
    return false;
  }

  document.addEventListener('keydown', function (e) {
    if (takeKey(e)) {
      e.preventDefault();
    }
  });

  document.addEventListener('pointerdown', function () {
    startAudio();
    if (curvana.state === 'ended') {
      run();
    }
  });
  // A touch allows sound only when it ends.
  document.addEventListener('pointerup', startAudio);

  document.getElementById('save').addEventListener('click', savePicture);
  document.getElementById('contrast').addEventListener('click', switchContrast);
  document.getElementById('copy-link').addEventListener('click', copyLink);
  document.getElementById('paper').addEventListener('click', savePaperPicture);
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  setUpTouchKeys();
  setUpFocus();
  watchCanvasSize();

  if (typeof WebAssembly !== 'object') {
    curvana.state = 'failed';
    showFailure([
      'This browser cannot run WebAssembly.',
      "Graphics error: Graphics not initialized (use 'initgraph')",
    ]);
  } else if (typeof window.createCurvana !== 'function') {
    loadFailed('curvana.js');
  } else {
    run();
  }
})();
