// The operating-system interface in WebAssembly. Files and standard output
// belong to the JavaScript host that starts the module, and os_wasm.js
// hands every call on to it: in a page, a worker that reads the picked File
// and gathers the output into a Blob; under Node, the file system. The
// clock is JavaScript's own. There is no console keyboard.
#include <cstddef>
#include <cstdint>

#include "os/os.h"

// os_wasm.js. A handle is the host's small number, -1 for none; a true
// result is 1.
extern "C" {
int lorvex_host_open_input(const char* name);
int lorvex_host_open_output(const char* name);
int lorvex_host_is_same_file(int f, const char* name);
int lorvex_host_is_char_device(int f);
int lorvex_host_read(int f, void* buf, std::size_t n);
int lorvex_host_write(int f, const void* p, std::size_t n);
int lorvex_host_close(int f);
int lorvex_host_standard_output();
int lorvex_host_is_interactive(int f);
// Whole seconds since 1970, from JavaScript's Date: no 32-bit time_t.
double lorvex_host_now();
// Year, month, day, hour, minute, second and weekday of t in the local
// time zone into fields; 0 when Date cannot represent t.
int lorvex_host_local_time(double t, int* fields);
}

namespace lorvex::os {

namespace {

int handle(file f) { return static_cast<int>(f); }

}  // namespace

argument_list start_process(int argc, char** argv) { return {argc, argv}; }

file open_input(const char* name) { return lorvex_host_open_input(name); }

file open_output(const char* name) { return lorvex_host_open_output(name); }

bool is_same_file(file f, const char* name) {
  return f != no_file && lorvex_host_is_same_file(handle(f), name) != 0;
}

bool is_char_device(file f) { return lorvex_host_is_char_device(handle(f)) != 0; }

std::ptrdiff_t read(file f, void* buf, std::size_t n) { return lorvex_host_read(handle(f), buf, n); }

bool write(file f, const void* p, std::size_t n) { return lorvex_host_write(handle(f), p, n) != 0; }

bool close(file f) { return lorvex_host_close(handle(f)) != 0; }

file standard_output() { return lorvex_host_standard_output(); }

bool is_interactive(file f) { return lorvex_host_is_interactive(handle(f)) != 0; }

bool open_keyboard() { return false; }

bool find_pending_key(bool (*)(const key_event&)) { return false; }

void close_keyboard() {}

std::int64_t now() { return static_cast<std::int64_t>(lorvex_host_now()); }

bool local_time(std::int64_t t, calendar_time& out) {
  int fields[7] = {};
  if (lorvex_host_local_time(static_cast<double>(t), fields) == 0) return false;
  out.year = fields[0];
  out.month = fields[1];
  out.day = fields[2];
  out.hour = fields[3];
  out.minute = fields[4];
  out.second = fields[5];
  out.weekday = fields[6];
  return true;
}

}  // namespace lorvex::os
