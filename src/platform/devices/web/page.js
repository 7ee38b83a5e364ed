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
  var showKeys = document.getElementById('show-keys');
  var said = document.getElementById('said');
  var dialogSaid = document.getElementById('dialog-said');
  var valuesSaid = document.getElementById('values-said');

  // What the page shows of the run, read by people and by the browser test.
  var curvana = {
    loadedAt: Date.now(),
    state: 'loading', // loading, running, ended, failed
    status: null, // the exit status of the run that ended
    tones: [], // [hz, ms] of every tone of this run, in order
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

  function playTone(hz) {
    if (!audio || audio.state !== 'running') {
      return null;
    }
    var t0 = audio.currentTime + LEAD;
    var osc = audio.createOscillator();
    var gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = hz;
    gain.gain.setValueAtTime(0, t0);
    gain.gain.linearRampToValueAtTime(LEVEL, t0 + RAMP);
    osc.connect(gain);
    gain.connect(audio.destination);
    osc.start(t0);
    return { osc: osc, gain: gain, t0: t0 };
  }

  function stopTone(voice, ms) {
    var end = Math.max(voice.t0 + ms / 1000, audio.currentTime);
    voice.gain.gain.setValueAtTime(LEVEL, end);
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

  // Downloads the screen, 640 x 480 whatever the canvas's size, as
  // curvana-YYYYMMDD-HHMMSS.png.
  function savePicture() {
    var d = new Date();
    var name =
      'curvana-' +
      d.getFullYear() +
      twoDigits(d.getMonth() + 1) +
      twoDigits(d.getDate()) +
      '-' +
      twoDigits(d.getHours()) +
      twoDigits(d.getMinutes()) +
      twoDigits(d.getSeconds()) +
      '.png';
    var source = curvana.page && curvana.page.source ? curvana.page.source : canvas;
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
    page.toneStart = function (hz) {
      page.toneHz = hz;
      page.voice = playTone(hz);
    };
    page.toneEnd = function (ms) {
      curvana.tones.push([page.toneHz, Math.round(ms)]);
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
      var entry = page.keyTable[e.key];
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
  }

  // A touch key gives the program what its real key gives; it acts on the
  // press and keeps the focus where it was, so the keyboard goes on working.
  // An activation without a pointer (a screen reader, the keyboard on the
  // button) acts on the click.
  function pressTouchKey(button) {
    var key = button.getAttribute('data-key');
    takeKey({ key: key, code: '', ctrlKey: false, altKey: false, metaKey: false, repeat: false });
  }

  function setUpTouchKeys() {
    Array.prototype.forEach.call(keys.querySelectorAll('button[data-key]'), function (button) {
      button.addEventListener('pointerdown', function (e) {
        // The key is all the press does: a key that ends the run must not
        // also count as the click that starts the next one.
        e.preventDefault();
        e.stopPropagation();
        pressTouchKey(button);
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

  function onExit(status) {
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
          onExit(1);
        },
      })
      .then(function () {
        if (curvana.state === 'loading') {
          curvana.state = 'running';
        }
        keepForOffline();
      }, function (e) {
        curvana.state = 'failed';
        showFailure([String(e)]);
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
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  setUpTouchKeys();
  setUpFocus();
  watchCanvasSize();

  if (typeof WebAssembly !== 'object' || typeof window.createCurvana !== 'function') {
    curvana.state = 'failed';
    showFailure([
      'This browser cannot run WebAssembly.',
      "Graphics error: Graphics not initialized (use 'initgraph')",
    ]);
  } else {
    run();
  }
})();
