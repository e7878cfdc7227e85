#!/usr/bin/env node
// The WebAssembly build's figures, from the repository root:
//
//     node bench/web_bench.js
//
// after cmake --build --preset wasm, a native build with its tests
// (build/tests/lorvex_at_level) and npm ci in tests/web. Prints:
//
// 1. the page against the native program at its SSE2 level: lorvex -q on
//    the realistic 256 MiB input of bench/run.sh, picked in the page in
//    headless chromium (the page opened from disk), and the native program
//    in the same round, the order turning each round; the page's time is
//    the worker's, from the file handed to it to the Blob of the result;
//    the ratio is the median of each round's;
// 2. the SIMD module against the scalar one under Node (build-wasm/lorvex-simd
//    and lorvex-scalar -q, interleaved in the same way);
// 3. the module's memory and the peak of its heap (how far the heap grew
//    from where it began) for inputs of 16 MiB, 256 MiB and 1 GiB, under
//    Node and in the page.
//
//   --rounds N        rounds of 1 and 2 (default 5)
//   --sizes 16,256    the inputs of 3, in MiB (default 16,256,1024)
//   --skip-page       leave out the page (1 and its part of 3)
//
// The inputs are written into bench/out/ once (realistic-MiB.tim, by
// bench/gen_timing.py with bench/run.sh's options) and kept; the 1 GiB one
// needs 1 GiB there, its output under Node 1.8 GiB more while it runs.
'use strict';
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const out = path.join(root, 'bench', 'out');
const wasm = path.join(root, 'build-wasm');
const sse2 = path.join(root, 'build', 'tests', 'lorvex_at_level');
const chromium = process.env.LORVEX_CHROMIUM || '/usr/bin/chromium';
const { runModule, nodeHost } = require(path.join(root, 'web', 'node_run.js'));

function options() {
  const o = { rounds: 5, sizes: [16, 256, 1024], page: true };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--rounds') o.rounds = Number(argv[++i]);
    else if (argv[i] === '--sizes') o.sizes = argv[++i].split(',').map(Number);
    else if (argv[i] === '--skip-page') o.page = false;
    else throw new Error('unknown option ' + argv[i] + ' (see the comment at the top of bench/web_bench.js)');
  }
  return o;
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const mib = (bytes) => (bytes / (1 << 20)).toFixed(2) + ' MiB';

// The realistic input of that size, written once, as bench/run.sh does.
function realistic(sizeMib) {
  const seed = { 16: 4, 256: 1 }[sizeMib] || 5;
  const opts = ['--seed', String(seed), '--values', '8-64'];
  const file = path.join(out, 'realistic-' + sizeMib + '.tim');
  const gen = path.join(root, 'bench', 'gen_timing.py');
  const sum = crypto.createHash('sha256').update(fs.readFileSync(gen)).digest('hex').slice(0, 16);
  const stamp = sizeMib + ' ' + opts.join(' ') + ' ' + sum + '\n';
  const stampFile = file + '.stamp';
  if (!fs.existsSync(file) || !fs.existsSync(stampFile) || fs.readFileSync(stampFile, 'utf8') !== stamp) {
    process.stdout.write('   writing ' + path.basename(file) + '\n');
    childProcess.execFileSync('python3', [gen, '--mib', String(sizeMib), ...opts, file]);
    fs.writeFileSync(stampFile, stamp);
  }
  return file;
}

// Wall time of one run of a command, in seconds; its output removed.
function timed(command, args) {
  const target = path.join(out, 'out-web.txt');
  const started = process.hrtime.bigint();
  const r = childProcess.spawnSync(command, [...args, target], { stdio: ['ignore', 'ignore', 'inherit'] });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  fs.rmSync(target, { force: true });
  if (r.status !== 0) throw new Error(command + ' ' + args.join(' ') + ' ended with ' + r.status);
  return seconds;
}

// The page, opened from disk in headless chromium.
async function openBrowser() {
  const puppeteer = require(path.join(root, 'tests', 'web', 'node_modules', 'puppeteer-core'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lorvex-bench-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  // One conversion with -q in a new page: the worker's seconds, its memory.
  const convert = async (file) => {
    const page = await browser.newPage();
    await page.goto('file://' + path.join(wasm, 'page', 'index.html'));
    await page.waitForSelector('body[data-ready]', { timeout: 30000 });
    await page.click('#quiet');
    await (await page.$('#files')).uploadFile(file);
    await page.waitForSelector('.run[data-state="done"], .run[data-state="failed"]', { timeout: 1800000 });
    const run = await page.$eval('.run', (box) => ({ ...box.dataset }));
    await page.close();
    if (run.state !== 'done' || run.status !== '0') throw new Error('the page did not convert ' + file + ': ' + JSON.stringify(run));
    return { seconds: Number(run.seconds), heapPeak: Number(run.heapPeak), memory: Number(run.memory),
             build: run.build };
  };
  const build = async () => {
    const page = await browser.newPage();
    await page.goto('file://' + path.join(wasm, 'page', 'index.html'));
    await page.waitForSelector('body[data-ready]', { timeout: 30000 });
    const b = await page.$eval('body', (body) => body.dataset.build);
    await page.close();
    return b;
  };
  return { convert, build, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// Times a and b in as many rounds, which first turning each round, and prints
// each round and the medians with the median of the ratios a / b.
async function paired(rounds, nameA, a, nameB, b, target) {
  const timesA = [];
  const timesB = [];
  const ratios = [];
  for (let round = 0; round < rounds; ++round) {
    let x;
    let y;
    if (round % 2 === 0) {
      x = await a();
      y = await b();
    } else {
      y = await b();
      x = await a();
    }
    timesA.push(x);
    timesB.push(y);
    ratios.push(x / y);
    console.log('   round ' + (round + 1) + ': ' + nameA + ' ' + x.toFixed(3) + ' s, ' + nameB + ' ' + y.toFixed(3) +
                ' s, ' + (x / y).toFixed(2));
  }
  console.log('   median: ' + nameA + ' ' + median(timesA).toFixed(3) + ' s, ' + nameB + ' ' + median(timesB).toFixed(3) +
              ' s; ' + nameA + ' / ' + nameB + ' ' + median(ratios).toFixed(2) + ' (target: ' + target + ')');
}

async function main() {
  const o = options();
  fs.mkdirSync(out, { recursive: true });
  for (const f of [path.join(wasm, 'lorvex-simd.js'), path.join(wasm, 'page', 'index.html'), sse2]) {
    if (!fs.existsSync(f)) throw new Error('missing ' + f + ' (see the comment at the top of bench/web_bench.js)');
  }
  console.log('== inputs in ' + out);
  const input256 = realistic(256);
  const inputs = Object.fromEntries(o.sizes.map((s) => [s, realistic(s)]));
  console.log('== machine');
  console.log('   ' + new Date().toISOString().slice(0, 16).replace('T', ' ') + ' UTC, ' + os.cpus().length + ' cores, ' +
              os.cpus()[0].model + ', Node ' + process.version);
  const browser = o.page ? await openBrowser() : null;
  if (browser) console.log('   ' + childProcess.execFileSync(chromium, ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] })
                             .toString().trim() +
                           ', the page runs the ' + (await browser.build()) + ' module');

  if (browser) {
    console.log('\n== the page against native SSE2: lorvex -q, realistic 256 MiB, ' + o.rounds + ' rounds');
    await browser.convert(input256);  // the input in the page cache, the browser warm
    await paired(o.rounds, 'page', async () => (await browser.convert(input256)).seconds,
                 'native SSE2', () => timed(sse2, ['sse2', '-q', input256]), 'at most 3');
  }

  console.log('\n== SIMD against scalar module under Node: lorvex -q, realistic 256 MiB, ' + o.rounds + ' rounds');
  const simdCommand = path.join(wasm, 'lorvex-simd');
  const scalarCommand = path.join(wasm, 'lorvex-scalar');
  await paired(o.rounds, 'SIMD', () => timed(simdCommand, ['-q', input256]),
               'scalar', () => timed(scalarCommand, ['-q', input256]), 'at most 0.7');

  console.log('\n== memory of the module: lorvex -q, SIMD module');
  // Under Node in this process, its console (the start line) to the null device.
  const host = { ...nodeHost(), standardOutput: fs.openSync('/dev/null', 'w') };
  console.log('   | input | Node: memory | Node: heap peak | Node: time | page: memory | page: heap peak | page: time |');
  console.log('   |---|---|---|---|---|---|---|');
  for (const size of o.sizes) {
    const target = path.join(out, 'out-web.txt');
    const started = process.hrtime.bigint();
    const r = runModule(path.join(wasm, 'lorvex-simd.js'), ['-q', inputs[size], target], host);
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    fs.rmSync(target, { force: true });
    if (r.status !== 0) throw new Error('exit status ' + r.status + ' under Node');
    let pageColumns = '| | |';
    if (browser) {
      const p = await browser.convert(inputs[size]);
      pageColumns = '| ' + mib(p.memory) + ' | ' + mib(p.heapPeak) + ' | ' + p.seconds.toFixed(2) + ' s |';
    }
    console.log('   | ' + size + ' MiB | ' + mib(r.memory) + ' | ' + mib(r.heapPeak) + ' | ' + seconds.toFixed(2) +
                ' s ' + pageColumns);
  }
  if (browser) await browser.close();
}

main().catch((e) => {
  console.error('web_bench: ' + (e && e.message ? e.message : e));
  process.exit(1);
});
