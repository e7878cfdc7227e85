// End-to-end runs of the real executable: output file and console compared
// as bytes, exit status as a shell sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/build_stamp.h"
#include "tests/test_support.h"

namespace lorvex {
namespace {

using test::mask_stamp;
using test::read_file;
using test::road_input;
using test::road_output;
using test::run_lorvex;
using test::start_line;
using test::write_file;

TEST(Run, UsageWithFewerThanTwoArguments) {
  const std::string usage =
      std::string("\r\n\r\nlorvex (") + build_date + " " + build_time + ") from : " + home_url +
      "\r\n"
      "Usage : lorvex <options> [input file name] [output file name] \r\n"
      "Reads the SD (encoded) datalogger timing file and writes it a an ASC-II format\r\n"
      "options: \r\n"
      "-q enable quiet mode\r\n"
      "-d enable debug level 1 (keypress stops) \r\n"
      "-D enable debug level 2 (no action at this time)\r\n"
      "-N add a trailing number to the end of each sequence\r\n";
  test::temp_dir dir;
  for (const auto& args : {std::vector<std::string>{}, {"-q"}, {"only"}}) {
    const auto r = run_lorvex(args, {.cwd = dir.dir});
    EXPECT_EQ(r.status, 255);
    EXPECT_BYTES(r.console, usage);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.dir));
}

// The runs that convert: each at every level of kernels this processor
// runs, through the test launcher, so that every level's vector code runs
// end to end and not only the best one's.
class RunAtLevel : public testing::TestWithParam<std::string> {
 protected:
  test::run_result run(const std::vector<std::string>& args) const {
    return run_lorvex(args, {.level = GetParam()});
  }
};

INSTANTIATE_TEST_SUITE_P(Levels, RunAtLevel, testing::ValuesIn(test::runnable_levels()),
                         [](const testing::TestParamInfo<std::string>& level) { return level.param; });

TEST_P(RunAtLevel, ConvertsCommentsAndRecords) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  for (const char* trailer : {"-d", "-N"}) {
    const auto r = run({"-q", trailer, dir.path("in"), dir.path("out")});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(r.console, start_line(dir.path("in"), dir.path("out")));
  }
  EXPECT_BYTES(
      mask_stamp(read_file(dir.path("out"))),
      test::expected_header() + "# test data\r\n*000000000042.0, 100.000, 0.100, 0.256, 0.512, 9999\r\n\r\n");
  const auto r = run({"-q", dir.path("in"), dir.path("out")});
  EXPECT_BYTES(mask_stamp(read_file(dir.path("out"))), test::expected_header() + road_output);
}

TEST_P(RunAtLevel, EmptyInputGivesTheHeaderAlone) {
  test::temp_dir dir;
  write_file(dir.path("in"), "");
  EXPECT_EQ(run({"-q", dir.path("in"), dir.path("out")}).status, 0);
  EXPECT_BYTES(mask_stamp(read_file(dir.path("out"))), test::expected_header());
}

// The 31st line in a row that is neither comment nor record ends the run;
// 30 of them followed by a comment do not, twice. A 0x1A ends the input too.
TEST_P(RunAtLevel, StopsAfterThirtyOneNonRecordLines) {
  test::temp_dir dir;
  std::string junk30;
  for (int i = 0; i < 30; ++i) junk30 += i % 2 ? "\n" : "junk\n";
  write_file(dir.path("a"), junk30 + "# kept\n" + junk30 + "# kept too\n" + junk30 + "x\n# never\n");
  write_file(dir.path("b"), "# one\n\x1a# two\n");
  EXPECT_EQ(run({"-q", dir.path("a"), dir.path("a.out")}).status, 0);
  EXPECT_EQ(run({"-q", dir.path("b"), dir.path("b.out")}).status, 0);
  EXPECT_BYTES(mask_stamp(read_file(dir.path("a.out"))),
               test::expected_header() + "# kept\r\n# kept too\r\n");
  EXPECT_BYTES(mask_stamp(read_file(dir.path("b.out"))), test::expected_header() + "# one\r\n");
}

// A quiet run counts the lines that are neither records nor comments a
// block at a time, and copies the short comments among them from the
// block; a traced run reads every line. Both write the same file and stop
// at the same line, with the runs of such lines, and comments of every
// shape (indented, CR LF, bare, with a zero byte, lone CRs, 63 to 66 bytes
// long), placed across the end of the first 128 KiB read, at offsets
// around it.
TEST_P(RunAtLevel, QuietAndTracedRunsStopAtTheSameLine) {
  const std::string junk[] = {"", "  ", "junk *", "\t!# not first", "x", " \r", std::string(70, '-')};
  std::string run30;
  for (int i = 0; i < 30; ++i) run30 += junk[i % 7] + (i % 3 == 0 ? "\n" : "\r\n");
  std::string comments;
  for (const std::string& c :
       {std::string("  # indented"), std::string("#"), std::string("# a\rb\r"),
        std::string("# zero \0 byte", 14), std::string(62, '#'), std::string(63, '#'), std::string(64, '#')})
    comments += "x\n" + c + "\n\n" + c + "\r\n";
  const std::string record = "*7,3E8,A,64,10 20\r\n";
  test::temp_dir dir;
  for (const std::size_t before_end : {0u, 1u, 2u, 9u, 40u, 63u, 64u, 65u, 200u, 600u, 1300u}) {
    // Records, then a comment that ends at the chosen offset, then either
    // a run of 30 or the comments.
    std::string input;
    while (input.size() + record.size() + 40 < 131072 - before_end) input += record;
    input += "#" + std::string(131072 - before_end - input.size() - 2, 'c') + "\n";
    input += before_end % 2 == 0 ? run30 + record + comments : comments + record + run30;
    input += record + "# kept\n" + run30 + "\n" + "# never\n" + record;
    write_file(dir.path("in"), input);
    const auto quiet = run({"-q", dir.path("in"), dir.path("quiet")});
    const auto traced = run({dir.path("in"), dir.path("traced")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(traced.status, 0);
    const std::string out = read_file(dir.path("quiet"));
    EXPECT_BYTES(mask_stamp(read_file(dir.path("traced"))), mask_stamp(out)) << before_end;
    const std::string tail = ", 0.512\r\n\r\n# kept\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_BYTES(out.substr(out.size() - tail.size()), tail) << before_end;
    EXPECT_NE(out.find("\n  # indented\r\n  # indented\r\n#\r\n#\r\n# a\rb\r\n# a\rb\r\r\n# zero "),
              std::string::npos)
        << before_end;
  }
}

// A seeded input of every form a vector path may take or leave: records
// of short and long lists (past one line's 1199 characters), values of 1
// to 12 digits with signs, 0x prefixes and commas among them, heads with
// and without white space, clock rates that divide, shift and tie, and
// comments, blank and other lines in runs, with LF and CR LF ends. Every
// level writes the same file and console as the scalar code, quiet and
// traced.
std::string mixed_input(unsigned seed) {
  std::mt19937 rng(seed);
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* const clocks[] = {"3E8", "7D0", "1F4", "2710", "7", "-3", "0", "FA00", "1"};
  const char* const others[] = {"", "   ", "junk", "\t# indented comment", "# comment", "x*", "  * 5,1,2,3,"};
  std::string in;
  while (in.size() < 200000) {
    const int kind = below(10);
    if (kind < 6) {
      std::string line = below(8) == 0 ? "  *" : "*";
      line += std::to_string(below(3) == 0 ? 42 : below(1000));
      line += below(6) == 0 ? " , " : ",";
      line += clocks[below(9)];
      line += ",";
      line += std::to_string(below(4000));
      line += below(5) == 0 ? " ; " : ",";
      line += std::to_string(below(100000)) + ",";
      const int values = below(12) == 0 ? 300 : below(70);
      for (int v = 0; v < values; ++v) {
        if (below(30) == 0) line += below(2) ? "-" : "+";
        if (below(40) == 0) line += "0x";
        for (int d = below(below(6) == 0 ? 12 : 6) + 1; d > 0; --d)
          line += "0123456789abcdefABCDEF"[below(22)];
        line += below(60) == 0 ? ", " : below(10) == 0 ? "  " : " ";
      }
      in += line;
    } else if (kind < 9) {
      in += others[below(7)];
    }
    in += below(3) == 0 ? "\r\n" : "\n";
  }
  return in;
}

TEST_P(RunAtLevel, SameBytesAsTheScalarCode) {
  test::temp_dir dir;
  for (const unsigned seed : {1u, 2u, 3u}) {
    write_file(dir.path("in"), mixed_input(seed));
    for (const std::vector<std::string>& switches : {std::vector<std::string>{"-q"}, {"-N"}}) {
      std::vector<std::string> args = switches;
      args.insert(args.end(), {dir.path("in"), dir.path("out")});
      const auto want = run_lorvex(args, {.level = "scalar"});
      const std::string want_out = mask_stamp(read_file(dir.path("out")));
      const auto got = run(args);
      EXPECT_EQ(got.status, want.status) << seed;
      EXPECT_TRUE(got.console == want.console) << "the console differs, seed " << seed << " " << switches[0];
      EXPECT_TRUE(mask_stamp(read_file(dir.path("out"))) == want_out)
          << "the output differs, seed " << seed << " " << switches[0];
    }
  }
}

TEST(Run, InputThatCannotBeOpened) {
  test::temp_dir dir;
  write_file(dir.path("out"), "precious");
  std::filesystem::create_directory(dir.path("folder"));
  for (const std::string& in : {dir.path("missing"), dir.path("folder")}) {
    const auto r = run_lorvex({in, dir.path("out")});
    EXPECT_EQ(r.status, 255);
    EXPECT_BYTES(r.console, start_line(in, dir.path("out")) + "Can not read " + in + "\r\n");
    EXPECT_EQ(read_file(dir.path("out")), "precious");
  }
  const auto r = run_lorvex({dir.path("folder"), dir.path("new")});
  EXPECT_FALSE(test::file_exists(dir.path("new")));
}

TEST(Run, OutputThatCannotBeOpened) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  write_file(dir.path("plain"), "x");
  for (const std::string& out : {dir.path("no/such/folder/out"), dir.path("plain/out"), dir.dir}) {
    const auto r = run_lorvex({"-q", dir.path("in"), out});
    EXPECT_EQ(r.status, 254);
    EXPECT_BYTES(r.console, start_line(dir.path("in"), out) + "Can not write " + out + "\r\n");
  }
  EXPECT_EQ(read_file(dir.path("in")), road_input);
}

// Opening the output would empty the input: any name of the same regular
// file is refused before anything is truncated.
TEST(Run, OutputNamingTheInputIsRefused) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  std::filesystem::create_hard_link(dir.path("in"), dir.path("hard"));
  for (const std::string& out : {std::string("./in"), dir.path("in"), dir.path("hard")}) {
    const auto r = run_lorvex({"in", out}, {.cwd = dir.dir});
    EXPECT_EQ(r.status, 254) << out;
    EXPECT_BYTES(r.console, start_line("in", out) + "Can not write " + out + "\r\n");
    EXPECT_EQ(read_file(dir.path("in")), road_input);
  }
  // Devices are not refused: the null device as input and output is a run.
  const char* null = test::null_device();
  EXPECT_EQ(run_lorvex({"-q", null, null}).status, 0);
  const auto r = run_lorvex({"-q", dir.path("in"), null});
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES(r.console, start_line(dir.path("in"), null));
}

// Standard output that goes to the output file (lorvex IN OUT > OUT, or
// >> OUT): the output is refused before it is emptied, under any name of
// that file, and the file holds what the shell left in it and the console
// text. Another output, or the null device as both, is a run.
TEST(Run, OutputThatStandardOutputGoesToIsRefused) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  const std::string earlier = "# earlier run\r\n";
  for (const bool append : {false, true}) {
    for (const std::string& out :
         {std::string("log"), std::string("./log"), dir.path("log"), dir.path("hard")}) {
      write_file(dir.path("log"), earlier);
      std::filesystem::remove(dir.path("hard"));
      std::filesystem::create_hard_link(dir.path("log"), dir.path("hard"));
      const auto r =
          run_lorvex({"in", out}, {.stdout_path = dir.path("log"), .stdout_append = append, .cwd = dir.dir});
      EXPECT_EQ(r.status, 254) << out << " appended " << append;
      EXPECT_BYTES(r.console,
                   (append ? earlier : "") + start_line("in", out) + "Can not write " + out + "\r\n");
      EXPECT_EQ(read_file(dir.path("in")), road_input);
    }
  }
  for (const bool append : {false, true}) {
    write_file(dir.path("log"), earlier);
    const auto r = run_lorvex({"-q", "in", "other"},
                              {.stdout_path = dir.path("log"), .stdout_append = append, .cwd = dir.dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(r.console, (append ? earlier : "") + start_line("in", "other"));
    EXPECT_BYTES(mask_stamp(read_file(dir.path("other"))), test::expected_header() + road_output);
  }
  const char* null = test::null_device();
  EXPECT_EQ(run_lorvex({dir.path("in"), null}, {.stdout_path = null}).status, 0);
  EXPECT_EQ(run_lorvex({dir.path("in"), null}, {.stdout_path = null, .stdout_append = true}).status, 0);
}

// Standard output that goes to the input file (lorvex IN OUT >> IN, or
// > IN, which the shell has emptied): the run would read its own trace,
// or nothing, as input. The input is refused before the output is made,
// and holds what the shell left in it and the console text.
TEST(Run, InputThatStandardOutputGoesToIsRefused) {
  test::temp_dir dir;
  for (const bool append : {false, true}) {
    for (const std::string& in : {std::string("in"), dir.path("in")}) {
      write_file(dir.path("in"), road_input);
      write_file(dir.path("out"), "precious");
      const auto r = run_lorvex({"-d", in, "out"},
                                {.stdout_path = dir.path("in"), .stdout_append = append, .cwd = dir.dir});
      EXPECT_EQ(r.status, 255) << in << " appended " << append;
      EXPECT_BYTES(r.console,
                   (append ? road_input : "") + start_line(in, "out") + "Can not read " + in + "\r\n");
      EXPECT_EQ(read_file(dir.path("out")), "precious");
    }
  }
}

// Console text never lands in the output file, and a console that cannot
// be written changes neither the file nor the exit status.
TEST(Run, ClosedOrBrokenStandardStreams) {
  test::temp_dir dir;
  write_file(dir.path("in"), road_input);
  const test::run_setup setups[] = {
      {.out = test::stdout_to::closed, .close_stdin_and_stderr = true},
      {.out = test::stdout_to::closed},
      {.out = test::stdout_to::broken_pipe},
  };
  for (const test::run_setup& setup : setups) {
    std::filesystem::remove(dir.path("out"));
    EXPECT_EQ(run_lorvex({dir.path("in"), dir.path("out")}, setup).status, 0);
    EXPECT_BYTES(mask_stamp(read_file(dir.path("out"))), test::expected_header() + road_output);
  }
}

// The shipped samples convert to the shipped results; only the two header
// lines, which carry the build and run times, may differ.
TEST_P(RunAtLevel, SamplesGiveTheirShippedOutput) {
  const auto without_header = [](const std::string& out) {
    std::size_t end = out.find("\r\n# run on ");
    end = end == std::string::npos ? 0 : out.find("\r\n", end + 2);
    return end == std::string::npos ? out : out.substr(end);
  };
  test::temp_dir dir;
  for (const char* name : {"logger-run", "clean", "sd-noise"}) {
    const std::string sample = test::samples_path() + "/" + name;
    EXPECT_EQ(run({"-q", sample + ".tim", dir.path("out")}).status, 0) << name;
    const std::string shipped = read_file(sample + ".txt");
    ASSERT_FALSE(shipped.empty()) << name;
    EXPECT_BYTES(without_header(read_file(dir.path("out"))), without_header(shipped));
  }
}

}  // namespace
}  // namespace lorvex
