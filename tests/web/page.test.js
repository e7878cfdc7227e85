// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Files are picked through the page's file input (or
// dropped on it), converted by its worker, and the bytes of each download
// are compared with what the native program writes for the same input,
// names and switches; only the build stamps and the run line's time stamp
// are masked. The page is opened from a local server and from disk.
//
//   LORVEX_PAGE=build-wasm/page LORVEX_REFERENCE_BIN=build/lorvex node tests/web/page.test.js
//
// LORVEX_CHROMIUM names the browser (default: chromium on the PATH). With
// LORVEX_WEB_ZIP (cpack's lorvex-VERSION-web.zip), the page is opened from
// disk as that zip unpacks, which must hold the page's files.
// Exits with 77, skipped, when puppeteer-core (npm ci in tests/web), the
// browser, the page or the native program is missing.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const SKIP = 77;
const pageDir = path.resolve(process.env.LORVEX_PAGE || 'build-wasm/page');
const webZip = process.env.LORVEX_WEB_ZIP ? path.resolve(process.env.LORVEX_WEB_ZIP) : null;
const nativeBin = path.resolve(process.env.LORVEX_REFERENCE_BIN || 'build/lorvex');
const chromium = process.env.LORVEX_CHROMIUM || 'chromium';
const repo = path.resolve(__dirname, '..', '..');

function skip(reason) {
  console.log('skipped: ' + reason);
  process.exit(SKIP);
}

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  skip('puppeteer-core is not installed (npm ci in tests/web)');
}
if (!fs.existsSync(path.join(pageDir, 'index.html'))) skip('no page in ' + pageDir + ' (cmake --build --preset wasm)');
if (!fs.existsSync(nativeBin)) skip('no native lorvex at ' + nativeBin);
const chromiumPath = chromium.includes('/') ? chromium :
  (childProcess.spawnSync('sh', ['-c', 'command -v "$0"', chromium], { encoding: 'utf8' }).stdout || '').trim();
if (!chromiumPath) skip('no browser: ' + chromium + ' (apt-get install chromium)');

// ---------------------------------------------------------------------------
// Inputs and the native program's results

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lorvex-page-'));
const inputs = path.join(work, 'inputs');
fs.mkdirSync(inputs);

function input(name, bytes) {
  fs.writeFileSync(path.join(inputs, name), bytes);
  return path.join(inputs, name);
}

for (const name of ['logger-run.tim', 'clean.tim', 'sd-noise.tim']) {
  fs.copyFileSync(path.join(repo, 'samples', name), path.join(inputs, name));
}
// Past the program's 128 KiB reads, the page's 16 MiB slices of the File
// and its 32 MiB batches of output.
childProcess.execFileSync('python3', [path.join(repo, 'bench', 'gen_timing.py'), '--mib', '20', '--seed', '7',
                                      '--values', '8-64', path.join(inputs, 'large.tim')]);
input('empty.tim', '');
input('no-records.tim', 'logger 7, card A\r\n\r\nnothing recorded\r\n');

const runStamp = /# run on [A-Z][a-z]{2} [A-Z][a-z]{2} [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}(\r?\n)/g;
const buildStampPattern = /lorvex \(([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9:]{8})\)/;

function nativeStamp() {
  const usage = childProcess.spawnSync(nativeBin, [], { encoding: 'latin1' }).stdout;
  const m = buildStampPattern.exec(usage);
  assert.ok(m, 'no build stamp in the native usage text');
  return m[1];
}
const stamps = [nativeStamp()];

// Text with the stamps of both builds and the run line's time stamp
// masked; bytes are taken as latin1 text, one character a byte.
function masked(text) {
  if (typeof text !== 'string') text = Buffer.from(text).toString('latin1');
  for (const stamp of stamps) text = text.split(stamp).join('<build>');
  return text.replace(runStamp, '# run on <stamp>$1');
}

// The native program in the inputs folder, with the names the page gives.
function native(args, outputName) {
  const outputPath = path.join(inputs, outputName);
  fs.rmSync(outputPath, { force: true });
  const r = childProcess.spawnSync(nativeBin, args, { cwd: inputs, stdio: ['ignore', 'pipe', 'pipe'],
                                                     maxBuffer: 1 << 30 });
  const output = fs.existsSync(outputPath) ? fs.readFileSync(outputPath) : null;
  fs.rmSync(outputPath, { force: true });
  return { status: (r.status << 24) >> 24, console: r.stdout, output };
}

// What a person reads in the page's console view: CR LF as LF, the zero
// byte as a mark.
function readable(bytes) {
  return Buffer.from(bytes).toString('utf8').replace(/\r\n/g, '\n').replace(/\0/g, '\u2400');
}

// ---------------------------------------------------------------------------
// A local static server that records every request

const served = [];
const server = http.createServer((req, res) => {
  served.push(req.url);
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const file = path.join(pageDir, name);
  if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  res.writeHead(200, { 'Content-Type': (types[path.extname(file)] || 'application/octet-stream') + '; charset=utf-8' });
  res.end(fs.readFileSync(file));
});
let origin;

// ---------------------------------------------------------------------------
// The browser

let browser;
let downloads;  // guid -> { name, done: Promise }

before(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = 'http://127.0.0.1:' + server.address().port;
  browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  downloads = new Map();
  const session = await browser.target().createCDPSession();
  const downloadDir = path.join(work, 'downloads');
  fs.mkdirSync(downloadDir);
  await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloadDir,
                                                        eventsEnabled: true });
  session.on('Browser.downloadWillBegin', (e) => {
    let finish;
    const done = new Promise((resolve, reject) => { finish = { resolve, reject }; });
    downloads.set(e.guid, { name: e.suggestedFilename, done, finish, file: path.join(downloadDir, e.guid) });
  });
  session.on('Browser.downloadProgress', (e) => {
    const d = downloads.get(e.guid);
    if (!d) return;
    if (e.state === 'completed') d.finish.resolve();
    if (e.state === 'canceled') d.finish.reject(new Error('download canceled'));
  });
});

after(async () => {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Opens the page and waits for its worker. Records every request the page
// makes. withoutSimd: as a browser that has no WebAssembly SIMD, whose
// validation refuses every module with a SIMD instruction (prefix 0xFD).
async function openPage(base, { withoutSimd = false } = {}) {
  const page = await browser.newPage();
  const requests = [];
  const problems = [];
  if (withoutSimd) {
    await page.evaluateOnNewDocument(() => {
      const validate = WebAssembly.validate;
      WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
    });
  }
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(base + '/index.html');
  await page.waitForSelector('body[data-ready]', { timeout: 20000 });
  const stamp = await page.$eval('body', (b) => b.dataset.buildStamp);
  if (stamp && !stamps.includes(stamp)) stamps.push(stamp);
  return { page, requests, problems };
}

async function setSwitches(page, switches) {
  for (const [id, flag] of [['quiet', '-q'], ['trailer', '-N']]) {
    const checked = await page.$eval('#' + id, (e) => e.checked);
    if (checked !== switches.includes(flag)) await page.click('#' + id);
  }
}

async function pick(page, names) {
  const fileInput = await page.$('#files');
  await fileInput.uploadFile(...names.map((n) => path.join(inputs, n)));
}

// Waits until count runs are over, and returns what the page shows of each.
async function runsWhenDone(page, count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('.run[data-state="done"], .run[data-state="failed"]').length === n,
    { timeout: 120000, polling: 100 }, count);
  return page.$$eval('.run', (boxes) => boxes.map((box) => ({
    name: box.querySelector('h2').textContent,
    state: box.dataset.state,
    args: box.dataset.args,
    status: box.dataset.status,
    memory: Number(box.dataset.memory),
    heapPeak: Number(box.dataset.heapPeak),
    progress: { value: box.querySelector('progress').value, max: box.querySelector('progress').max },
    readText: box.querySelector('.read').textContent,
    startLine: box.querySelector('.start-line').textContent,
    messages: box.querySelector('.messages').textContent,
    statusText: box.querySelector('.status').textContent,
    link: box.querySelector('.result a') ? box.querySelector('.result a').download : null,
    resultHead: box.querySelector('.result-head').textContent,
    console: box.querySelector('.console-text').textContent,
  })));
}

// Clicks the result link of the index-th run and returns the bytes saved.
async function download(page, index) {
  const before = new Set(downloads.keys());
  const links = await page.$$('.run');
  const link = await links[index].$('.result a');
  await link.click();
  const started = Date.now();
  let guid;
  while (!(guid = [...downloads.keys()].find((g) => !before.has(g)))) {
    if (Date.now() - started > 30000) throw new Error('no download began');
    await new Promise((r) => setTimeout(r, 50));
  }
  const d = downloads.get(guid);
  await d.done;
  return { name: d.name, bytes: fs.readFileSync(d.file) };
}

function outputNameOf(name) {
  return name.replace(/\.[^.]*$/, '') + '.txt';
}

// One conversion checked against the native program: exit status, start
// line, messages, the first lines of the result and its downloaded bytes.
async function checkRun(page, shown, index, switches) {
  const name = shown.name;
  const outputName = outputNameOf(name);
  const expected = native([...switches, name, outputName], outputName);
  assert.equal(shown.args, [...switches, name, outputName].join(' '));
  assert.equal(shown.status, String(expected.status), name + ': exit status');
  assert.equal(shown.statusText, 'Exit status ' + expected.status);
  const consoleLines = readable(expected.console).split('\n');
  assert.equal(masked(shown.startLine), masked(consoleLines[0]));
  assert.equal(shown.messages, consoleLines.filter((l) => l.startsWith('Can not ')).join('\n'));
  if (expected.output === null) {
    assert.equal(shown.link, null, name + ': a result link, where the native program wrote nothing');
    return;
  }
  assert.equal(shown.link, outputName);
  const got = await download(page, index);
  assert.equal(got.name, outputName);
  assert.equal(masked(got.bytes), masked(expected.output), name + ': the downloaded bytes differ');
  const firstLines = masked(readable(expected.output)).split('\n').slice(0, 24).join('\n');
  assert.equal(masked(shown.resultHead), firstLines);
}

// ---------------------------------------------------------------------------

describe('the page from a local server', () => {
  it('converts a sample with its trace: the same bytes, start line and console as the native program', async () => {
    const { page, problems } = await openPage(origin);
    assert.equal(await page.$eval('body', (b) => b.dataset.build), 'simd', 'Chromium runs the SIMD build');
    await pick(page, ['logger-run.tim']);
    const [shown] = await runsWhenDone(page, 1);
    await checkRun(page, shown, 0, []);
    const expected = native(['logger-run.tim', 'logger-run.txt'], 'logger-run.txt');
    assert.equal(masked(shown.console), masked(readable(expected.console)));
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('converts several files picked at once, one after another, each with its own result', async () => {
    const { page } = await openPage(origin);
    await setSwitches(page, ['-N']);
    await pick(page, ['clean.tim', 'sd-noise.tim', 'logger-run.tim']);
    const shown = await runsWhenDone(page, 3);
    assert.deepEqual(shown.map((s) => s.name), ['clean.tim', 'sd-noise.tim', 'logger-run.tim']);
    for (let i = 0; i < shown.length; ++i) await checkRun(page, shown[i], i, ['-N']);
    await page.close();
  });

  it('converts a file of many reads to the end of its progress bar, in a fixed memory', async () => {
    const { page } = await openPage(origin);
    await setSwitches(page, ['-q', '-N']);
    await pick(page, ['large.tim', 'logger-run.tim']);
    const [large, small] = await runsWhenDone(page, 2);
    await checkRun(page, large, 0, ['-q', '-N']);
    const size = fs.statSync(path.join(inputs, 'large.tim')).size;
    assert.deepEqual(large.progress, { value: size, max: size });
    assert.equal(large.readText, size.toLocaleString('en') + ' bytes of ' + size.toLocaleString('en') + ' bytes read');
    assert.equal(large.console.replace(/\n$/, ''), large.startLine, 'with -q the console holds the start line');
    assert.ok(large.memory <= 64 << 20, 'module memory ' + large.memory);
    assert.equal(large.heapPeak, small.heapPeak, 'the heap does not grow with the input');
    await page.close();
  });

  it('shows a long trace in a bounded view: its first and last 64 KiB, the rest counted', async () => {
    const { page } = await openPage(origin);
    await pick(page, ['large.tim']);
    const [shown] = await runsWhenDone(page, 1);
    const expected = native(['large.tim', 'large.txt'], 'large.txt').console;
    const kept = 64 * 1024;
    assert.ok(expected.length > 4 * kept);
    const view = masked(readable(expected.subarray(0, kept))) + '\n[\u2026 ' +
      (expected.length - 2 * kept).toLocaleString('en') + ' bytes of console output not shown \u2026]\n' +
      masked(readable(expected.subarray(expected.length - kept)));
    assert.equal(masked(shown.console), view);
    await page.close();
  });

  it('shows what the program says about an empty file, a file without records and one it can no longer read',
     async () => {
    const gone = input('gone.tim', fs.readFileSync(path.join(inputs, 'clean.tim')));
    const { page } = await openPage(origin);
    await pick(page, ['empty.tim', 'no-records.tim', 'gone.tim']);
    let shown = await runsWhenDone(page, 3);
    await checkRun(page, shown[0], 0, []);
    await checkRun(page, shown[1], 1, []);
    assert.equal(shown[2].status, '0');
    // Removed after it was picked: the browser can no longer read it.
    fs.rmSync(gone);
    await setSwitches(page, ['-q']);
    await page.click('#again');
    await page.waitForFunction(() => document.querySelectorAll('.run[data-state="waiting"]').length === 0 &&
                                     !document.querySelector('.run[data-state="running"]'));
    shown = await runsWhenDone(page, 3);
    assert.equal(shown[2].status, '-1');
    assert.equal(shown[2].messages, 'Can not read gone.tim');
    assert.equal(shown[2].link, null);
    // As the native program says of a file it cannot read.
    await checkRun(page, shown[2], 2, ['-q']);
    await checkRun(page, shown[0], 0, ['-q']);
    await page.close();
  });

  it('converts dropped files', async () => {
    const { page } = await openPage(origin);
    const session = await page.createCDPSession();
    const files = ['clean.tim', 'logger-run.tim'].map((n) => path.join(inputs, n));
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await session.send('Input.dispatchDragEvent',
                         { type, x: 100, y: 100, data: { items: [], files, dragOperationsMask: 1 } });
    }
    const shown = await runsWhenDone(page, 2);
    await checkRun(page, shown[0], 0, []);
    await checkRun(page, shown[1], 1, []);
    await page.close();
  });

  it('loads the build without SIMD, and never the other, in a browser without SIMD', async () => {
    const { page, requests } = await openPage(origin, { withoutSimd: true });
    assert.equal(await page.$eval('body', (b) => b.dataset.build), 'scalar');
    assert.ok(requests.includes(origin + '/module-scalar.js'));
    assert.ok(!requests.includes(origin + '/module-simd.js'));
    await setSwitches(page, ['-N']);
    await pick(page, ['sd-noise.tim']);
    const [shown] = await runsWhenDone(page, 1);
    await checkRun(page, shown, 0, ['-N']);
    await page.close();
  });

  it('sends no request beyond its own files, and its policy blocks any connection', async () => {
    served.length = 0;
    const { page, requests } = await openPage(origin);
    await pick(page, ['clean.tim']);
    await runsWhenDone(page, 1);
    const probe = async (context, url) => context.evaluate(
      (u) => fetch(u).then(() => 'fetched', () => 'blocked'), url);
    assert.equal(await probe(page, origin + '/probe-page'), 'blocked');
    assert.equal(await probe(page, 'http://127.0.0.2:9/'), 'blocked');
    const [worker] = page.workers();
    assert.ok(worker, 'the page has its worker');
    assert.equal(await probe(worker, origin + '/probe-worker'), 'blocked');
    assert.deepEqual(served.sort(), ['/index.html', '/module-simd.js', '/page.css', '/page.js']);
    for (const url of requests) {
      assert.ok(url.startsWith(origin + '/') || url.startsWith('blob:' + origin + '/') || url.startsWith('data:'),
                'a request that leaves the page\'s origin: ' + url);
    }
    await page.close();
  });
});

describe('the page opened from disk', () => {
  // The folder that users unpack, where there is one.
  let diskDir = pageDir;
  if (webZip) {
    it('is the folder that the zip holds', () => {
      const unpacked = path.join(work, 'unpacked');
      childProcess.execFileSync('python3', ['-m', 'zipfile', '-e', webZip, unpacked]);
      const [folder, ...others] = fs.readdirSync(unpacked);
      assert.deepEqual(others, []);
      assert.equal(folder + '.zip', path.basename(webZip));
      diskDir = path.join(unpacked, folder);
      for (const name of fs.readdirSync(pageDir)) {
        assert.ok(fs.readFileSync(path.join(pageDir, name)).equals(fs.readFileSync(path.join(diskDir, name))),
                  name + ' in the zip is not the one built');
      }
    });
  }

  it('converts picked files, with the same bytes, and asks only for its own files', async () => {
    const base = 'file://' + diskDir;
    const { page, requests, problems } = await openPage(base);
    assert.equal(await page.$eval('body', (b) => b.dataset.build), 'simd');
    await setSwitches(page, ['-q']);
    await pick(page, ['logger-run.tim', 'sd-noise.tim']);
    const shown = await runsWhenDone(page, 2);
    await checkRun(page, shown[0], 0, ['-q']);
    await checkRun(page, shown[1], 1, ['-q']);
    for (const url of requests) {
      assert.ok(url.startsWith(base + '/') || url.startsWith('blob:null/') || url.startsWith('data:'),
                'a request outside the page\'s folder: ' + url);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});
