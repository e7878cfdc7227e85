// End-to-end runs that need a POSIX system: a full device, read errors
// injected into the program, resource limits, signals of a closing pipe
// and symbolic links.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace lorvex {
namespace {

using test::mask_stamp;
using test::read_file;
using test::road_input;
using test::run_lorvex;
using test::start_line;
using test::write_file;

// A symbolic link to the input is the input too.
TEST(Run, OutputLinkedToTheInputIsRefused) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  ASSERT_EQ(::symlink("in", dir.path("soft").c_str()), 0);
  const auto r = run_lorvex({"in", "soft"}, {.cwd = dir.dir});
  EXPECT_EQ(r.status, 254);
  EXPECT_BYTES(r.console, start_line("in", "soft") + "Can not write soft\r\n");
  EXPECT_EQ(read_file(dir.path("in")), road_input);
}

// An input past 4 GiB, sparse: a record at its start, then zero bytes. It
// opens and converts to its 31st line of zero bytes (each 1199 bytes long),
// and the same-file check tells it from another file and knows it under
// another name. tests/cross_runs.py runs the same files on 32-bit targets.
TEST(Run, InputPastFourGiB) {
  test::temp_dir dir;
  const std::uintmax_t size = (std::uintmax_t{4} << 30) + 65536;
  write_file(dir.path("big"), road_input);
  std::filesystem::resize_file(dir.path("big"), size);
  std::filesystem::create_hard_link(dir.path("big"), dir.path("hard"));
  const auto r = run_lorvex({"-q", "big", "out"}, {.cwd = dir.dir});
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES(r.console, start_line("big", "out"));
  EXPECT_BYTES(mask_stamp(read_file(dir.path("out"))), test::expected_header() + test::road_output);
  for (const char* out : {"big", "hard"}) {
    const auto refused = run_lorvex({"-q", "big", out}, {.cwd = dir.dir});
    EXPECT_EQ(refused.status, 254) << out;
    EXPECT_BYTES(refused.console, start_line("big", out) + "Can not write " + out + "\r\n");
    EXPECT_EQ(std::filesystem::file_size(dir.path("big")), size);
  }
}

// Environment that makes read() fail with EIO once budget bytes of the
// input have been read.
std::vector<std::string> failing_reads_after(std::size_t budget) {
  return {std::string("LD_PRELOAD=") + FAIL_READ_SHIM,
          // A sanitizer build wants its runtime first.
          "ASAN_OPTIONS=verify_asan_link_order=0", "LORVEX_TEST_FAIL_READ_AFTER=" + std::to_string(budget)};
}

TEST(Run, WriteFailureIsReported) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  const auto r = run_lorvex({"-q", dir.path("in"), "/dev/full"});
  EXPECT_EQ(r.status, 254);
  EXPECT_BYTES(r.console, start_line(dir.path("in"), "/dev/full") + "Can not write /dev/full\r\n");
}

// A read error ends the run after the lines read whole before it and is
// reported. A line that the error cuts short is not converted: its values
// would be wrong.
TEST(Run, ReadErrorIsReported) {
  test::temp_dir dir;
  const std::string first = "# first\n*1,3E8,A,64,10\n";
  write_file(dir.path("in"), first + "*2,3E8,A,64,BD4 20\n# third\n");
  for (const std::size_t cut : {std::size_t{0}, std::size_t{16}, std::size_t{19}}) {
    const auto r =
        run_lorvex({"-q", dir.path("in"), dir.path("out")}, {.env = failing_reads_after(first.size() + cut)});
    EXPECT_EQ(r.status, 255) << cut;
    EXPECT_BYTES(r.console,
                 start_line(dir.path("in"), dir.path("out")) + "Can not read " + dir.path("in") + "\r\n");
    const std::string second = cut == 19 ? "*2.0, 100.000, 0.100, 48.448, 0.512\r\n\r\n" : "";
    EXPECT_BYTES(mask_stamp(read_file(dir.path("out"))),
                 test::expected_header() + "# first\r\n*1.0, 100.000, 0.100, 0.256\r\n\r\n" + second);
  }
}

// An input that opens but whose first read fails leaves an existing
// output as it was and creates none.
TEST(Run, InputThatOpensButCannotBeRead) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  write_file(dir.path("out"), "precious");
  struct unreadable {
    std::string input;
    std::vector<std::string> env;
  };
  const unreadable cases[] = {{"/proc/self/mem", {}}, {dir.path("in"), failing_reads_after(0)}};
  for (const unreadable& c : cases) {
    for (const std::string& out : {dir.path("out"), dir.path("new")}) {
      const auto r = run_lorvex({"-q", c.input, out}, {.env = c.env});
      EXPECT_EQ(r.status, 255) << c.input;
      EXPECT_BYTES(r.console, start_line(c.input, out) + "Can not read " + c.input + "\r\n");
    }
    EXPECT_EQ(read_file(dir.path("out")), "precious") << c.input;
    EXPECT_FALSE(test::file_exists(dir.path("new"))) << c.input;
  }
}

// Records whose output and trace take a few megabytes.
std::string many_records(int n) {
  std::string input;
  for (int i = 0; i < n; ++i) input += "*" + std::to_string(i % 7) + ",3E8,A,64,10 20 30 40 50 60 70 80\n";
  return input;
}

// A write past the file-size limit fails like any other write; it does not
// end the process. On the output: "Can not write", status 254, the output
// cut at the limit. On the console: nothing changes.
TEST(Run, FileSizeLimit) {
  test::temp_dir dir;
  write_file(dir.path("in"), many_records(20000));
  ASSERT_EQ(run_lorvex({"-q", dir.path("in"), dir.path("full")}).status, 0);
  const std::string full = read_file(dir.path("full"));
  ASSERT_GT(full.size(), 1024u * 1024u);

  const auto r = run_lorvex({"-q", dir.path("in"), dir.path("out")}, {.shell_setup = "ulimit -f 1024"});
  EXPECT_EQ(r.status, 254);
  EXPECT_BYTES(r.console,
               start_line(dir.path("in"), dir.path("out")) + "Can not write " + dir.path("out") + "\r\n");
  const std::string cut = read_file(dir.path("out"));
  EXPECT_EQ(cut.size(), 1024u * 1024u);
  EXPECT_TRUE(cut.size() <= full.size() && mask_stamp(cut) == mask_stamp(full.substr(0, cut.size())));

  // The console, appended to a log that already holds 10 MiB, reaches the
  // 12000 KiB limit long before the run ends.
  write_file(dir.path("console.log"), std::string(10u * 1024u * 1024u, 'x'));
  const auto traced = run_lorvex({dir.path("in"), dir.path("out")},
                                 {.cwd = dir.dir, .shell_setup = "ulimit -f 12000\nexec >>console.log"});
  EXPECT_EQ(traced.status, 0);
  EXPECT_EQ(mask_stamp(read_file(dir.path("out"))), mask_stamp(full));
  EXPECT_EQ(read_file(dir.path("console.log")).size(), 12000u * 1024u);
}

// The buffers live on the heap: a 64 KiB stack is enough for the longest
// lines, traced.
TEST(Run, SmallStack) {
  test::temp_dir dir;
  std::string line = "*1,1,1,1,";
  while (line.size() + 9 <= 1198) line += "-80000000";
  write_file(dir.path("in"), "# c\n" + line + "\n" + many_records(100));
  ASSERT_EQ(run_lorvex({dir.path("in"), dir.path("full")}).status, 0);
  const auto r = run_lorvex({"-D", dir.path("in"), dir.path("out")}, {.shell_setup = "ulimit -s 64"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(mask_stamp(read_file(dir.path("out"))), mask_stamp(read_file(dir.path("full"))));
}

// A reader that takes one byte of the trace and goes away: the rest of the
// trace is lost, the output file is complete and the run succeeds.
TEST(Run, TraceIntoAPipeThatClosesEarly) {
  test::temp_dir dir;
  std::string input, expected;
  for (int i = 0; i < 5000; ++i) {
    input += "*1,3E8,A,64,10 20\n";
    expected += "*1." + std::to_string(i) + ", 100.000, 0.100, 0.256, 0.512\r\n\r\n";
  }
  write_file(dir.path("in"), input);
  const std::string script = "\"$0\" \"$1\" \"$2\" | head -c 1 >/dev/null; exit \"${PIPESTATUS[0]}\"";
  const int status = std::system(
      ("bash -c '" + script + "' " + test::lorvex_path() + " " + dir.path("in") + " " + dir.path("out"))
          .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_BYTES(mask_stamp(read_file(dir.path("out"))), test::expected_header() + expected);
}

}  // namespace
}  // namespace lorvex
