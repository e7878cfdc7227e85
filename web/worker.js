// The conversion, in a Web Worker. The page makes the worker from a Blob
// that holds this file, then Emscripten's glue of one module (which
// defines createLorvex), then a call of startWorker with the module's
// bytes (web/bundle.js lays it out).
//
// Each message from the page is one run of the program on one File: a new
// instance of the module (a new process, as it were), whose input is read
// from the File a slice at a time and handed out in the program's own
// 128 KiB reads, never copied whole into the module; whose output is
// gathered into a Blob; and whose console output is kept in a bounded
// view, its first and last 64 KiB.
'use strict';

// Each read of a File, and each Blob made, costs a round trip to the
// browser: the File is read 16 MiB at a time and the program's reads are
// served from that slice, and the output goes into a Blob 32 MiB at a time
// (in 256 MiB of input, fewer round trips took a second less). With the
// 16 MiB of the module, a run takes some 64 MiB whatever the size of its
// file.
const readSlice = 16 * 1024 * 1024;
const blobBatch = 32 * 1024 * 1024;
const consoleKept = 64 * 1024;         // bytes of console output kept at its start, and at its end
const resultHeadKept = 16 * 1024;      // bytes of the result the page shows
const progressInterval = 100;          // milliseconds between progress messages

// The host's handles (os/os_wasm.js says what a host does).
const standardOutputHandle = 1;
const inputHandle = 3;
const outputHandle = 4;

let compiledModule = null;
let createModule = null;
const textDecoder = new TextDecoder('utf-8');

// The first `kept` bytes of a stream and its last `kept` bytes after them;
// what lies between is only counted.
class BoundedBytes {
  constructor(kept) {
    this.head = new Uint8Array(kept);
    this.headLength = 0;
    this.ring = new Uint8Array(kept);
    this.ringWritten = 0;  // bytes that went into the ring, over the whole stream
    this.total = 0;
  }

  add(bytes) {
    this.total += bytes.length;
    const toHead = Math.min(bytes.length, this.head.length - this.headLength);
    this.head.set(bytes.subarray(0, toHead), this.headLength);
    this.headLength += toHead;
    let rest = bytes.subarray(toHead);
    const restLength = rest.length;
    if (rest.length > this.ring.length) rest = rest.subarray(rest.length - this.ring.length);
    const at = (this.ringWritten + restLength - rest.length) % this.ring.length;
    const first = Math.min(rest.length, this.ring.length - at);
    this.ring.set(rest.subarray(0, first), at);
    this.ring.set(rest.subarray(first), 0);
    this.ringWritten += restLength;
  }

  // { head, omitted, tail }: the bytes kept as text, and the count of those
  // between them that were not.
  view() {
    const tailLength = Math.min(this.ringWritten, this.ring.length);
    const tail = new Uint8Array(tailLength);
    const start = (this.ringWritten - tailLength) % this.ring.length;
    const first = Math.min(tailLength, this.ring.length - start);
    tail.set(this.ring.subarray(start, start + first), 0);
    tail.set(this.ring.subarray(0, tailLength - first), first);
    return {
      head: textDecoder.decode(this.head.subarray(0, this.headLength)),
      omitted: this.total - this.headLength - tailLength,
      tail: textDecoder.decode(tail),
      total: this.total,
    };
  }
}

// The output file: the blocks the program writes, copied out of the
// module's memory into a batch that becomes a Blob each time it is full,
// so that the browser may keep them where it likes (on disk, for a large
// result) instead of in this worker.
class OutputBlob {
  constructor() {
    this.batches = [];
    this.batch = new Uint8Array(blobBatch);
    this.pending = 0;
    this.size = 0;
    this.head = new Uint8Array(resultHeadKept);
    this.headLength = 0;
    this.blob = null;
  }

  add(bytes) {
    try {
      const toHead = Math.min(bytes.length, this.head.length - this.headLength);
      this.head.set(bytes.subarray(0, toHead), this.headLength);
      this.headLength += toHead;
      this.size += bytes.length;
      for (let at = 0; at < bytes.length;) {
        const take = Math.min(bytes.length - at, this.batch.length - this.pending);
        this.batch.set(bytes.subarray(at, at + take), this.pending);
        this.pending += take;
        at += take;
        if (this.pending === this.batch.length) {
          this.batches.push(new Blob([this.batch]));
          this.pending = 0;
        }
      }
      return true;
    } catch (e) {
      return false;
    }
  }

  finish() {
    try {
      this.batches.push(new Blob([this.batch.subarray(0, this.pending)]));
      this.blob = new Blob(this.batches, { type: 'text/plain' });
      this.batches = [];
      this.batch = null;
      return true;
    } catch (e) {
      return false;
    }
  }
}

// The host of one run: job.file under the name job.inputName, an output
// under job.outputName, and standard output. Without a job (the run that
// prints the usage text) no file opens.
function makeHost(job, onRead) {
  const reader = new FileReaderSync();
  const consoleBytes = new BoundedBytes(consoleKept);
  // position: the bytes handed to the program; slice: the bytes of the
  // File from sliceStart on.
  const input = { open: false, position: 0, slice: null, sliceStart: 0 };
  let output = null;
  return {
    standardOutput: standardOutputHandle,
    consoleBytes,
    input,
    output: () => output,
    openInput(name) {
      if (!job || name !== job.inputName || input.open) return -1;
      input.open = true;
      input.position = 0;
      input.slice = null;
      return inputHandle;
    },
    openOutput(name) {
      if (!job || name !== job.outputName || output) return -1;
      output = new OutputBlob();
      return outputHandle;
    },
    isSameFile() {
      return false;  // the output is always a new Blob
    },
    isCharDevice() {
      return false;
    },
    read(handle, bytes) {
      if (handle !== inputHandle || !input.open) return -1;
      const file = job.file;
      if (input.position >= file.size) return 0;
      if (!input.slice || input.position >= input.sliceStart + input.slice.length) {
        try {
          // Throws when the browser can no longer read the file (it was
          // moved, removed or changed after it was picked).
          input.slice = new Uint8Array(reader.readAsArrayBuffer(file.slice(input.position, input.position + readSlice)));
        } catch (e) {
          return -1;
        }
        input.sliceStart = input.position;
        if (input.slice.length === 0) return 0;
      }
      const from = input.position - input.sliceStart;
      const got = input.slice.subarray(from, from + bytes.length);
      bytes.set(got);
      input.position += got.length;
      onRead(input.position);
      return got.length;
    },
    write(handle, bytes) {
      if (handle === standardOutputHandle) {
        consoleBytes.add(bytes);
        return true;
      }
      if (handle === outputHandle && output) return output.add(bytes);
      return false;
    },
    close(handle) {
      if (handle === inputHandle) {
        input.open = false;
        return true;
      }
      if (handle === outputHandle && output) return output.finish();
      return false;
    },
    isInteractive() {
      return false;
    },
  };
}

// One run of the program: a new instance of the compiled module, main with
// args. Returns its exit status and how much of the module's memory it took.
function runProgram(args, host) {
  const instance = {
    lorvexHost: host,
    noInitialRun: true,
    print() {},
    printErr() {},
    // Made at once from the module compiled when the worker started: the
    // glue is then ready as soon as createModule returns.
    instantiateWasm(imports, receive) {
      receive(new WebAssembly.Instance(compiledModule, imports));
      return {};
    },
  };
  createModule(instance);
  const heapStart = instance._sbrk(0) >>> 0;
  const status = instance.callMain(args);
  return { status, heapPeak: (instance._sbrk(0) >>> 0) - heapStart, memory: instance.HEAPU8.length };
}

function convert(job) {
  let lastProgress = 0;
  const host = makeHost(job, (bytesRead) => {
    const now = performance.now();
    if (now - lastProgress < progressInterval) return;
    lastProgress = now;
    postMessage({ type: 'progress', id: job.id, bytesRead, console: host.consoleBytes.view() });
  });
  const started = performance.now();
  let run;
  try {
    run = runProgram(job.args, host);
  } catch (e) {
    postMessage({ type: 'failed', id: job.id, error: String(e && e.message ? e.message : e) });
    return;
  }
  const output = host.output();
  postMessage({
    type: 'done',
    id: job.id,
    status: run.status,
    seconds: (performance.now() - started) / 1000,
    bytesRead: host.input.position,
    heapPeak: run.heapPeak,
    memory: run.memory,
    console: host.consoleBytes.view(),
    result: output && output.blob ? {
      blob: output.blob,
      size: output.size,
      head: textDecoder.decode(output.head.subarray(0, output.headLength)),
    } : null,
  });
}

function bytesOfBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Compiles the module once, runs it without arguments so that the page can
// show the build stamp of its usage text, then takes jobs.
function startWorker(factory, base64) {
  createModule = factory;
  try {
    compiledModule = new WebAssembly.Module(bytesOfBase64(base64));
    const host = makeHost(null, () => {});
    const run = runProgram([], host);
    postMessage({ type: 'ready', usage: host.consoleBytes.view().head, status: run.status });
  } catch (e) {
    postMessage({ type: 'failed', error: String(e && e.message ? e.message : e) });
    return;
  }
  self.onmessage = (event) => convert(event.data);
}
