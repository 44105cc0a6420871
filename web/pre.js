// Runs inside the game's module before it starts (emscripten --pre-js): mounts the user's data folder
// on the browser's storage and reads it back, tells the game where its files are, and gives the page
// the automation driver.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The packed data file holds the assets and the scene data under /workshop.
  ENV.WORKSHOP_ASSETS = '/workshop';
  // Deployment settings (telemetry and configuration addresses) come from the page that embeds the
  // game, as window.workshopDeploy; without them those features stay quiet.
  FS.mkdirTree('/config');
  ENV.WORKSHOP_CONFIG_DIR = '/config';
  if (typeof window === 'object' && window.workshopDeploy && typeof window.workshopDeploy === 'object') {
    FS.writeFile('/config/deploy.json', JSON.stringify(window.workshopDeploy));
  }
  Module.workshopStorage.mount();
});

Module.workshopStorage = (function () {
  const dir = '/data';
  const minGapMs = 250;
  let mounted = false;
  let busy = false;      // a write-out is running
  let again = false;     // a change came while it ran
  let timer = 0;         // a write-out waiting for the gap
  let lastEnd = 0;
  let written = '';      // what the folder looked like at the last write-out
  let failures = 0;
  // The store's small settings committed since the last finished write-out, by key (Base64):
  // {s: sequence number, k: kind (-1 removed, 0 integer, 1 text), v: value}. Local storage is written at
  // once, while a write-out still running when the page goes away (a reload right after a payment) is
  // lost; the game reads these back when it opens its store (engine/platform/web/browser_storage.h).
  const journalName = 'workshop-settings-journal';
  let journal = {};
  let sequence = 0;
  let journalFailures = 0;

  function saveJournal() {
    try {
      if (Object.keys(journal).length === 0) localStorage.removeItem(journalName);
      else localStorage.setItem(journalName, JSON.stringify({sequence: sequence, keys: journal}));
      journalFailures = 0;
    } catch (error) {
      if (journalFailures++ === 0) console.error('storage: cannot keep the latest settings in local storage: ' + error);
    }
  }

  function loadJournal() {
    try {
      const kept = JSON.parse(localStorage.getItem(journalName) || 'null');
      if (kept && typeof kept.keys === 'object' && kept.keys !== null) {
        journal = kept.keys;
        sequence = Number(kept.sequence) || 0;
      }
    } catch (error) {
      console.error('storage: the settings kept in local storage do not read: ' + error);
    }
  }

  function journalEntry(key, kind, value) {
    if (kind === -2) delete journal[key];  // a value too big to keep here: the file alone has it
    else journal[key] = {s: ++sequence, k: kind, v: value};
    saveJournal();
  }

  // Paths, sizes and change times of every file in the folder: what a write-out would store.
  function signature() {
    const parts = [];
    const walk = (path) => {
      for (const name of FS.readdir(path)) {
        if (name === '.' || name === '..') continue;
        const child = path + '/' + name;
        const node = FS.lookupPath(child).node;
        if (FS.isDir(node.mode)) walk(child);
        else parts.push(child + ':' + (node.usedBytes || 0) + ':' + node.timestamp);
      }
    };
    walk(dir);
    return parts.join('|');
  }

  function start() {
    timer = 0;
    if (busy) { again = true; return; }
    const now = signature();
    if (now === written) return;
    busy = true;
    // Everything journalled so far was committed to the files this write-out takes.
    const upTo = sequence;
    FS.syncfs(false, function (error) {
      busy = false;
      lastEnd = performance.now();
      if (error) {
        // Storage full or refused: the game goes on in memory and the next change tries again.
        if (failures++ === 0) console.error('storage: cannot write the saved game to the browser: ' + error);
      } else {
        failures = 0;
        written = now;
        let dropped = false;
        for (const key of Object.keys(journal)) {
          const e = journal[key];
          if (!(e && e.s > upTo)) { delete journal[key]; dropped = true; }
        }
        if (dropped) saveJournal();
      }
      if (again) { again = false; persist(false); }
    });
  }

  function persist(now) {
    if (!mounted) return;
    if (busy) { again = true; return; }
    if (timer) { if (!now) return; clearTimeout(timer); timer = 0; }
    const wait = now ? 0 : Math.max(0, lastEnd + minGapMs - performance.now());
    if (wait > 0) { timer = setTimeout(start, wait); return; }
    start();
  }

  function mount() {
    if (typeof localStorage === 'object') loadJournal();
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    addRunDependency('workshop-storage');
    FS.syncfs(true, function (error) {
      if (error) console.error('storage: cannot read the saved game from the browser: ' + error);
      mounted = true;
      written = signature();
      removeRunDependency('workshop-storage');
    });
    if (typeof document === 'object') {
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') persist(true);
      });
      window.addEventListener('pagehide', function () { persist(true); });
    }
  }

  return {
    mount: mount,
    persist: persist,
    journal: journalEntry,
    journalEntries: function () {
      const out = {};
      for (const key of Object.keys(journal)) {
        const e = journal[key] || {};
        out[key] = {k: e.k, v: e.v};
      }
      return JSON.stringify(out);
    },
    // True when everything the game wrote has reached the browser's storage.
    idle: function () { return mounted && !busy && !timer && !again && signature() === written; },
  };
})();

// The game's log lines, at their level (0 debug, 1 info, 2 warning, 3 error).
Module.workshopLog = function (level, text) {
  if (level >= 3) console.error(text);
  else if (level === 2) console.warn(text);
  else console.log(text);
};

// Calls the page's handler of that name, if it has one.
Module.workshopCall = function (name, argument) {
  if (typeof Module[name] === 'function') Module[name](argument);
};

// How many game steps the animation frames took and how many draw calls they made (web/main.cpp).
Module.frameTally = function () {
  return JSON.parse(Module.ccall('workshop_frame_tally', 'string', [], []));
};

// The automation driver: one JSON command line in, one JSON answer line out (see docs/automation.md).
Module.drive = function (line) {
  return Module.ccall('workshop_drive', 'string', ['string'], [typeof line === 'string' ? line : JSON.stringify(line)]);
};
