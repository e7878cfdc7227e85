#!/usr/bin/env node
// Runs a lorvex module under Node on real files, as the native program
// runs:
//
//   node --no-experimental-fetch web/node_run.js build-wasm/lorvex-simd.js [ARGUMENTS...]
//
// (build-wasm/lorvex-simd and lorvex-scalar say this for either module).
// The host of the module (os/os_wasm.js) is the file system: files are
// opened by name, standard output is descriptor 1, and the exit status is
// the program's, -1 and -2 as 255 and 254. runModule is also what the
// benchmark uses, for the heap a run took.
'use strict';
const fs = require('fs');
const path = require('path');
const tty = require('tty');

// A short sleep without the event loop, for a descriptor that is not ready.
function pause() {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
}

function nodeHost() {
  return {
    standardOutput: 1,
    openInput(name) {
      let fd;
      try {
        fd = fs.openSync(name, 'r');
      } catch (e) {
        return -1;
      }
      try {
        if (!fs.fstatSync(fd).isDirectory()) return fd;
      } catch (e) {
        // not a file that can be read
      }
      fs.closeSync(fd);
      return -1;
    },
    openOutput(name) {
      try {
        return fs.openSync(name, 'w', 0o666);
      } catch (e) {
        return -1;
      }
    },
    isSameFile(fd, name) {
      try {
        const open = fs.fstatSync(fd, { bigint: true });
        const named = fs.statSync(name, { bigint: true });
        return open.isFile() && open.dev === named.dev && open.ino === named.ino;
      } catch (e) {
        return false;
      }
    },
    isCharDevice(fd) {
      try {
        return fs.fstatSync(fd).isCharacterDevice();
      } catch (e) {
        return false;
      }
    },
    read(fd, bytes) {
      for (;;) {
        try {
          return fs.readSync(fd, bytes, 0, bytes.length, null);
        } catch (e) {
          if (e.code !== 'EAGAIN') return -1;
          pause();
        }
      }
    },
    write(fd, bytes) {
      let done = 0;
      while (done < bytes.length) {
        try {
          done += fs.writeSync(fd, bytes, done, bytes.length - done);
        } catch (e) {
          if (e.code !== 'EAGAIN') return false;
          pause();
        }
      }
      return true;
    },
    close(fd) {
      try {
        fs.closeSync(fd);
        return true;
      } catch (e) {
        return false;
      }
    },
    isInteractive(fd) {
      return tty.isatty(fd);
    },
  };
}

// One run of the module at modulePath (Emscripten's glue; the module
// itself beside it, .wasm for .js): a new instance, main with args.
// Returns the exit status and how much of the module's memory it took.
function runModule(modulePath, args, host) {
  const glue = path.resolve(modulePath);
  const createLorvex = require(glue);
  const compiled = new WebAssembly.Module(fs.readFileSync(glue.replace(/\.js$/, '.wasm')));
  const instance = {
    lorvexHost: host,
    noInitialRun: true,
    print() {},
    printErr() {},
    instantiateWasm(imports, receive) {
      receive(new WebAssembly.Instance(compiled, imports));
      return {};
    },
  };
  createLorvex(instance);
  const heapStart = instance._sbrk(0) >>> 0;
  const status = instance.callMain(args);
  return { status, heapPeak: (instance._sbrk(0) >>> 0) - heapStart, memory: instance.HEAPU8.length };
}

module.exports = { nodeHost, runModule };

if (require.main === module) {
  const [modulePath, ...args] = process.argv.slice(2);
  if (!modulePath) {
    process.stderr.write('usage: node_run.js MODULE.js [ARGUMENTS...]\n');
    process.exit(2);
  }
  // A write past the file-size limit fails, as a write to a reader that
  // has gone does already, instead of ending the run.
  process.on('SIGXFSZ', () => {});
  process.exitCode = runModule(modulePath, args, nodeHost()).status & 0xff;
}
