// The JavaScript half of os_wasm.cpp, linked into the module as an
// Emscripten library. Files and standard output go to the host object that
// whoever starts the module passes in as Module.lorvexHost:
// web/worker.js in a page, web/node_run.js under Node. A host has
//
//   openInput(name), openOutput(name)  a handle (a number >= 0), or -1
//   isSameFile(handle, name)           name is the regular file open as handle
//   isCharDevice(handle)               a terminal or the null device
//   read(handle, bytes)                fills the Uint8Array from its start:
//                                      the count, 0 at the end, -1 on error
//   write(handle, bytes)               writes all of it: false on error
//   close(handle)                      false when the close failed
//   standardOutput                     the handle of standard output
//   isInteractive(handle)              a terminal that a person reads
//
// The arrays handed to read and write are views of the module's memory,
// valid only during the call: a host that keeps bytes copies them.
mergeInto(LibraryManager.library, {
  lorvex_host_open_input: function (name) {
    return Module['lorvexHost'].openInput(UTF8ToString(name));
  },
  lorvex_host_open_output: function (name) {
    return Module['lorvexHost'].openOutput(UTF8ToString(name));
  },
  lorvex_host_is_same_file: function (f, name) {
    return Module['lorvexHost'].isSameFile(f, UTF8ToString(name)) ? 1 : 0;
  },
  lorvex_host_is_char_device: function (f) {
    return Module['lorvexHost'].isCharDevice(f) ? 1 : 0;
  },
  lorvex_host_read: function (f, buf, n) {
    buf >>>= 0;
    return Module['lorvexHost'].read(f, HEAPU8.subarray(buf, buf + (n >>> 0)));
  },
  lorvex_host_write: function (f, p, n) {
    p >>>= 0;
    return Module['lorvexHost'].write(f, HEAPU8.subarray(p, p + (n >>> 0))) ? 1 : 0;
  },
  lorvex_host_close: function (f) {
    return Module['lorvexHost'].close(f) ? 1 : 0;
  },
  lorvex_host_standard_output: function () {
    return Module['lorvexHost'].standardOutput;
  },
  lorvex_host_is_interactive: function (f) {
    return Module['lorvexHost'].isInteractive(f) ? 1 : 0;
  },
  lorvex_host_now: function () {
    return Math.floor(Date.now() / 1000);
  },
  lorvex_host_local_time: function (t, fields) {
    var d = new Date(t * 1000);
    if (isNaN(d.getTime())) return 0;
    var values = [d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(),
                  d.getDay()];
    HEAP32.set(values, fields >>> 2);
    return 1;
  },
});
