// The page: chooses the module that this browser runs (with SIMD or
// without), loads it and makes the worker from it, then converts the
// picked or dropped files one after another, each with its own result.
'use strict';

(function () {
  // The smallest module that uses a SIMD instruction: a browser that
  // validates it runs the SIMD build (the other would not even load).
  const simdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
  ]);

  const $ = (id) => document.getElementById(id);
  const runs = [];      // every run shown, in order
  const waiting = [];   // runs not yet handed to the worker
  let worker = null;
  let workerReady = false;
  let workerSource = null;
  let current = null;   // the run the worker is on
  let nextId = 1;

  function chosenBuild() {
    if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') return null;
    // ?build=scalar takes the build without SIMD on any browser.
    if (new URLSearchParams(location.search).get('build') === 'scalar') return 'scalar';
    return WebAssembly.validate(simdProbe) ? 'simd' : 'scalar';
  }

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function showProblem(text) {
    const build = $('build');
    build.textContent = text;
    build.className = 'problem';
  }

  // The result of file.tim is file.txt; of file.txt, file.txt.txt.
  function outputNameOf(name) {
    const dot = name.lastIndexOf('.');
    const renamed = (dot > 0 ? name.slice(0, dot) : name) + '.txt';
    return renamed === name ? name + '.txt' : renamed;
  }

  function bytesText(n) {
    return n.toLocaleString('en') + (n === 1 ? ' byte' : ' bytes');
  }

  // Console text as a person reads it: CR LF as a line end, the zero byte
  // that the trace writes for a blank line as a visible mark.
  function readable(text) {
    return text.replace(/\r\n/g, '\n').replace(/\0/g, '\u2400');
  }

  function consoleText(view) {
    if (view.omitted === 0) return view.head + view.tail;
    return view.head + '\n[\u2026 ' + bytesText(view.omitted) + ' of console output not shown \u2026]\n' + view.tail;
  }

  // A run's part of the page.
  function addRun(file) {
    const run = { id: nextId++, file, outputName: outputNameOf(file.name), url: null };
    const box = element('article', 'run');
    box.dataset.state = 'waiting';
    box.append(element('h2', '', file.name));
    const progressLine = element('p', 'progress');
    run.progress = element('progress');
    run.progress.max = Math.max(file.size, 1);
    run.progress.value = 0;
    run.readText = element('span', 'read', 'waiting');
    progressLine.append(run.progress, ' ', run.readText);
    run.startLine = element('pre', 'start-line');
    run.messages = element('pre', 'messages');
    run.status = element('p', 'status');
    run.link = element('p', 'result');
    run.headTitle = element('h3', '', 'First lines of the result');
    run.headTitle.hidden = true;
    run.resultHead = element('pre', 'result-head');
    const consoleBox = element('details', 'console');
    run.consoleSummary = element('summary', '', 'Console output');
    run.consoleText = element('pre', 'console-text');
    consoleBox.append(run.consoleSummary, run.consoleText);
    box.append(progressLine, run.startLine, run.messages, run.status, run.link, run.headTitle, run.resultHead,
               consoleBox);
    run.box = box;
    $('runs').append(box);
    runs.push(run);
    return run;
  }

  function clearResult(run) {
    if (run.url) URL.revokeObjectURL(run.url);
    run.url = null;
    run.box.dataset.state = 'waiting';
    run.progress.value = 0;
    run.readText.textContent = 'waiting';
    for (const e of [run.startLine, run.messages, run.status, run.link, run.resultHead, run.consoleText]) {
      e.textContent = '';
    }
    run.consoleSummary.textContent = 'Console output';
    run.headTitle.hidden = true;
  }

  function showConsole(run, view) {
    const text = readable(consoleText(view));
    const firstEnd = text.indexOf('\n');
    run.startLine.textContent = firstEnd < 0 ? text : text.slice(0, firstEnd);
    run.consoleText.textContent = text;
    run.consoleSummary.textContent = 'Console output, ' + bytesText(view.total) +
      (view.omitted > 0 ? ' (its first and last 64 KiB shown)' : '');
    return text;
  }

  function showProgress(run, bytesRead) {
    // An empty file is read whole at once.
    run.progress.value = bytesRead >= run.file.size ? run.progress.max : bytesRead;
    run.readText.textContent = bytesText(bytesRead) + ' of ' + bytesText(run.file.size) + ' read';
  }

  function showDone(run, message) {
    run.box.dataset.state = 'done';
    run.box.dataset.status = String(message.status);
    run.box.dataset.seconds = String(message.seconds);
    run.box.dataset.heapPeak = String(message.heapPeak);
    run.box.dataset.memory = String(message.memory);
    // The bar stays short of its end when the program stopped before the
    // end of the file (after 31 lines that are not records, or a failed read).
    showProgress(run, message.bytesRead);
    const text = showConsole(run, message.console);
    // The program's own messages: its lines that say what failed.
    const said = text.split('\n').filter((line) => line.startsWith('Can not '));
    run.messages.textContent = said.join('\n');
    run.status.textContent = 'Exit status ' + message.status;
    run.status.className = message.status === 0 ? 'status' : 'status failed';
    if (message.result) {
      run.url = URL.createObjectURL(message.result.blob);
      const a = element('a', '', run.outputName);
      a.href = run.url;
      a.download = run.outputName;
      run.link.append('Result: ', a, ' (' + bytesText(message.result.size) + ')');
      run.headTitle.hidden = false;
      run.resultHead.textContent = message.result.head.replace(/\r\n/g, '\n').split('\n').slice(0, 24).join('\n');
    } else {
      run.link.textContent = 'No result: the output was not written.';
    }
  }

  function showFailed(run, error) {
    run.box.dataset.state = 'failed';
    run.status.textContent = 'The converter stopped: ' + error;
    run.status.className = 'status failed';
  }

  function startNext() {
    if (current || !workerReady || waiting.length === 0) return;
    current = waiting.shift();
    current.box.dataset.state = 'running';
    current.readText.textContent = 'starting';
    const args = [];
    if ($('quiet').checked) args.push('-q');
    if ($('trailer').checked) args.push('-N');
    args.push(current.file.name, current.outputName);
    current.box.dataset.args = args.join(' ');
    worker.postMessage({ id: current.id, file: current.file, args, inputName: current.file.name,
                         outputName: current.outputName });
  }

  function convertFiles(files) {
    for (const file of files) waiting.push(addRun(file));
    $('again').disabled = !workerReady || runs.length === 0;
    startNext();
  }

  function convertAgain() {
    for (const run of runs) {
      if (run === current || waiting.includes(run)) continue;
      clearResult(run);
      waiting.push(run);
    }
    startNext();
  }

  function onWorkerMessage(event) {
    const message = event.data;
    if (message.type === 'ready') {
      const stamp = /lorvex \(([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}) ([0-9:]{8})\)/.exec(message.usage);
      $('build').textContent = 'Built ' + (stamp ? stamp[1].replace(/  /, ' ') + ' ' + stamp[2] : '(unknown)') +
        ', running WebAssembly ' + (workerSource === 'simd' ? 'with SIMD.' : 'without SIMD.');
      document.body.dataset.build = workerSource;
      if (stamp) document.body.dataset.buildStamp = stamp[1] + ' ' + stamp[2];
      document.body.dataset.ready = 'yes';
      workerReady = true;
      $('files').disabled = false;
      $('again').disabled = runs.length === 0;
      startNext();
      return;
    }
    const run = current;
    if (!run || message.id !== run.id) {
      if (message.type === 'failed') showProblem('The converter could not start: ' + message.error);
      return;
    }
    if (message.type === 'progress') {
      showProgress(run, message.bytesRead);
      showConsole(run, message.console);
      return;
    }
    if (message.type === 'done') showDone(run, message);
    else if (message.type === 'failed') showFailed(run, message.error);
    current = null;
    startNext();
  }

  function startWorker(build) {
    workerSource = build;
    workerReady = false;
    const url = URL.createObjectURL(new Blob([self.lorvexWorkerSources[build]], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = onWorkerMessage;
    // A worker that dies (out of memory, say) takes its run with it; the
    // next runs get a new one. One that dies before it is ready would only
    // die again.
    worker.onerror = (event) => {
      event.preventDefault();
      const wasReady = workerReady;
      if (current) {
        showFailed(current, event.message || 'the worker ended');
        current = null;
      }
      worker.terminate();
      worker = null;
      workerReady = false;
      if (wasReady) startWorker(build);
      else showProblem('The converter could not start: ' + (event.message || 'its worker ended'));
    };
  }

  function start() {
    const build = chosenBuild();
    if (!build) {
      showProblem('This browser runs no WebAssembly in a worker: the converter cannot start.');
      return;
    }
    // The module comes in a script: opened from disk, the page may load
    // scripts of its folder but fetch nothing.
    const script = document.createElement('script');
    script.src = 'module-' + build + '.js';
    script.onload = () => startWorker(build);
    script.onerror = () => showProblem('The converter (module-' + build + '.js) could not be loaded.');
    document.head.append(script);

    $('files').addEventListener('change', (event) => {
      convertFiles(Array.from(event.target.files));
      event.target.value = '';
    });
    $('again').addEventListener('click', convertAgain);
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      if (event.dataTransfer) convertFiles(Array.from(event.dataTransfer.files));
    });
  }

  start();
})();
