#pragma once
// Helpers for the tests: temporary folders, whole-file I/O, and runs of the
// real lorvex executable with its standard output captured as bytes.
#include <string>
#include <vector>

#include "simd/kernels.h"

namespace lorvex::test {

// The kernel tables this processor runs, the scalar one (the reference)
// first.
std::vector<const simd::kernels*> runnable_kernels();

// Makes k the run's table for as long as it lives.
class kernels_in_use {
 public:
  explicit kernels_in_use(const simd::kernels& k) : previous_(simd::active_kernels()) {
    simd::use_kernels(k);
  }
  ~kernels_in_use() { simd::use_kernels(previous_); }
  kernels_in_use(const kernels_in_use&) = delete;
  kernels_in_use& operator=(const kernels_in_use&) = delete;

 private:
  const simd::kernels& previous_;
};

// A small input, a comment and a data record, and the output it gives
// after the header.
inline constexpr char road_input[] = "# test data\n*000000000042,3E8,A,64,10 20\n";
inline constexpr char road_output[] = "# test data\r\n*000000000042.0, 100.000, 0.100, 0.256, 0.512\r\n\r\n";

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes away.
struct temp_dir {
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// The lorvex executable and the shipped samples folder, as absolute paths.
std::string lorvex_path();
std::string samples_path();

// "/dev/null", or "NUL" on Windows.
const char* null_device();

// How standard output of a run is connected.
enum class stdout_to {
  file,
  closed,  // POSIX: the descriptor closed; Windows: no console and no standard handles
  broken_pipe,
};

struct run_result {
  int status = -1;      // exit status as a shell sees it (low 8 bits), or 128 + signal
  std::string console;  // standard output, as bytes
};

struct run_setup {
  stdout_to out = stdout_to::file;
  // With stdout_to::file: standard output goes to this file, emptied first
  // (as "> FILE") or appended to (as ">> FILE"), and the run's console is
  // the whole file afterwards. A file of the run's own when empty.
  std::string stdout_path;
  bool stdout_append = false;
  bool close_stdin_and_stderr = false;
  std::vector<std::string> env;  // extra NAME=value entries
  std::string cwd;               // run in this folder when not empty
  // POSIX: shell commands run just before lorvex replaces the shell
  // ("ulimit -f 1024"); lorvex is started directly when empty.
  std::string shell_setup;
  // The kernel table to run with (tests/lorvex_at_level), or empty for
  // lorvex itself with the best one.
  std::string level;
};

// The command that starts lorvex for setup, before its arguments: lorvex,
// or the test launcher and the level.
std::vector<std::string> lorvex_command(const run_setup& setup);

// The names of the kernel tables this processor runs, for whole runs at
// every level.
std::vector<std::string> runnable_levels();

// Runs lorvex with args (the program name is added).
run_result run_lorvex(const std::vector<std::string>& args, const run_setup& setup = {});

#ifdef _WIN32
// The same with wide arguments, which may hold what no UTF-8 text can (half
// a surrogate pair).
run_result run_lorvex_wide(const std::vector<std::wstring>& args, const run_setup& setup = {});
#endif

// The start line that a run with these names prints.
std::string start_line(const std::string& input, const std::string& output);

// The output file's header as this build writes it, with the run line's
// time stamp as "<stamp>".
std::string expected_header();

// Replaces the run line's time stamp with "<stamp>"; fails the test when
// the text has no well-formed run line.
std::string mask_stamp(const std::string& output);

// Bytes made visible: "\r", "\n", "\0" and non-printing bytes escaped, for
// messages on a mismatch.
std::string visible(const std::string& bytes);

}  // namespace lorvex::test

// Two byte strings, shown escaped when they differ.
#define EXPECT_BYTES(actual, expected) \
  EXPECT_EQ(::lorvex::test::visible(actual), ::lorvex::test::visible(expected))
