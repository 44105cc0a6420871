// Loads the game into the page: checks for WebGL 2 first, shows a loading bar while the game and its
// data file arrive, and a clear message when the game cannot run here. window.workshop is the page's
// handle on the game: drive(line) for the automation driver (with ?drive in the address), ready once
// the first frame is drawn, firstFrameMs the time from navigation to that frame.
(function () {
  'use strict';
  const overlay = document.getElementById('overlay');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  const canvas = document.getElementById('canvas');

  const workshop = window.workshop = {
    ready: false,
    failed: null,
    firstFrameMs: null,
    drive: function (line) { return window.Module.drive(line); },
    frameTally: function () { return window.Module.frameTally(); },
  };

  function fail(text) {
    workshop.failed = text;
    overlay.classList.add('failed');
    overlay.classList.remove('gone');
    message.textContent = text;
  }

  function progress(share) { fill.style.width = Math.round(Math.max(0, Math.min(1, share)) * 100) + '%'; }

  // A page without WebGL 2 learns why at once instead of loading megabytes first.
  const probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    fail('Controller Workshop needs WebGL 2, which this browser does not offer or has turned off. ' +
         'Please open it in a current version of Chrome, Edge, Firefox or Safari, with hardware acceleration on.');
    return;
  }
  const lose = probe.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();

  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    fail('The graphics context was lost (the device may be low on memory). Reload the page to go on; ' +
         'your coins are saved.');
  });

  const params = new URLSearchParams(window.location.search);
  window.Module = {
    canvas: canvas,
    arguments: params.has('drive') ? ['--drive'] : [],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The data file's loader reports "Downloading data... (loaded/total)".
    setStatus: function (text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m && Number(m[2]) > 0) {
        progress(0.1 + 0.85 * Number(m[1]) / Number(m[2]));
        message.textContent = 'Loading…';
      }
    },
    monitorRunDependencies: function (left) {
      if (left === 0) { progress(1); message.textContent = 'Starting…'; }
    },
    onAbort: function (what) { fail('The game stopped unexpectedly (' + what + '). Reload the page to try again.'); },
    workshopFailed: function (error) {
      fail('Controller Workshop could not start its graphics here: ' + error);
    },
    workshopFirstFrame: function () {
      workshop.firstFrameMs = performance.now();
      workshop.ready = true;
      overlay.classList.add('gone');
      canvas.focus();
    },
    workshopEnded: function () { fail('The game has ended. Reload the page to play again.'); },
  };

  progress(0.05);
  const script = document.createElement('script');
  script.src = 'workshop.js';
  script.async = true;
  script.onerror = function () { fail('The game could not be loaded. Check the connection and reload the page.'); };
  document.body.appendChild(script);
})();
