/*
 * Provides the test helpers that work the same on every platform. It lists the kernel tables this
 * processor can run, makes a self-removing temporary folder with a random name, reads and writes
 * whole files, and gives the paths of the built executables. It also builds the expected start
 * line and header text from the build stamp. Output compares byte for byte with expected_header
 * once mask_stamp has replaced the run line's time stamp with "<stamp>", and visible escapes the
 * bytes for readable mismatch messages.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "base/build_stamp.h"

namespace lorvex::test {

// Keeps the order of simd::all_kernels and drops the tables that simd::runs rejects;
// runnable_levels takes its names from this list.
std::vector<const simd::kernels*> runnable_kernels() {
  std::vector<const simd::kernels*> v;
  for (const simd::kernels* k : simd::all_kernels())
    if (simd::runs(*k)) v.push_back(k);
  return v;
}

temp_dir::temp_dir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // Draws a new random name until create_directory reports that it made a new folder, so two live
  // temp_dir objects never share one; an existing path just gives false, while other filesystem
  // errors throw.
  for (;;) {
    const std::filesystem::path p = base / ("lorvex-test-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(p)) {
      dir = p.generic_string();
      return;
    }
  }
}

temp_dir::~temp_dir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened yields an empty string, because the stream iterators then read
  // nothing.
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The check comes after the write, so a failed open and a failed write both throw.
  if (!f) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // symlink_status counts a dangling symlink as existing; with the error_code form, an unreadable
  // path gives false instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::vector<std::string> runnable_levels() {
  std::vector<std::string> names;
  for (const simd::kernels* k : runnable_kernels()) names.emplace_back(k->name);
  return names;
}

std::vector<std::string> lorvex_command(const run_setup& setup) {
  // An empty level runs lorvex itself; otherwise the launcher runs, with the level name as its
  // first argument.
  if (setup.level.empty()) return {lorvex_path()};
  return {std::filesystem::absolute(LORVEX_AT_LEVEL_BIN).generic_string(), setup.level};
}

std::string lorvex_path() { return std::filesystem::absolute(LORVEX_BIN).generic_string(); }
std::string samples_path() { return std::filesystem::absolute(LORVEX_SAMPLES).generic_string(); }

std::string start_line(const std::string& input, const std::string& output) {
  return "lorvex " + input + " " + output + " : " + build_date + " " + build_time + "\r\n";
}

std::string expected_header() {
  return std::string("# lorvex built : ") + build_date + " " + build_time + "\r\n# run on <stamp>\r\n\r\n";
}

std::string mask_stamp(const std::string& output) {
  // Static, so the pattern compiles once. It matches weekday, month, two-digit day, hh:mm:ss,
  // four-digit year and CR LF.
  static const std::regex stamp(
      "# run on (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\r\n");
  std::smatch m;
  if (!std::regex_search(output, m, stamp)) {
    ADD_FAILURE() << "no run line in: " << visible(output.substr(0, 200));
    return output;
  }
  // Only the first match is replaced; the text around it is kept byte for byte.
  return m.prefix().str() + "# run on <stamp>\r\n" + m.suffix().str();
}

std::string visible(const std::string& bytes) {
  std::string s;
  // For example, "a\r\n" becomes a, \r, \n and then a real newline, so messages still break at
  // line ends; a zero byte becomes \x00.
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r')
      s += "\\r";
    else if (c == '\n')
      s += "\\n\n";
    else if (c == '\\')
      s += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    } else
      s += ch;
  }
  return s;
}

}  // namespace lorvex::test
