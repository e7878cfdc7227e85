// End-to-end runs that need Windows: names that only UTF-16 can hold, given
// through CreateProcessW; paths longer than 260 characters; the program's
// manifest.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/test_support.h"

namespace lorvex {
namespace {

namespace fs = std::filesystem;
using test::mask_stamp;
using test::road_input;
using test::road_output;
using test::start_line;

void write_wide(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string read_wide(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::set<std::wstring> names_in(const fs::path& folder) {
  std::set<std::wstring> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.insert(e.path().filename().wstring());
  return names;
}

// Whether the file system takes a name with half a surrogate pair (NTFS
// does; Wine maps names to UTF-8 file names and finds no such file).
bool takes_half_pairs(const fs::path& folder) {
  const std::wstring probe = (folder / L"probe\xD800").wstring();
  const HANDLE h =
      ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  ::DeleteFileW(probe.c_str());
  return true;
}

// A name with half a surrogate pair names that file and no other: it is
// kept exactly where the file system takes it, and refused with the
// failure's message elsewhere; the file whose name has U+FFFD in its place
// is never touched. The console shows the half as the three bytes UTF-8
// gives its code point. A whole pair is a character like any other.
TEST(RunWindows, NamesWithHalfASurrogatePair) {
  test::temp_dir dir;
  const fs::path folder = fs::path(dir.dir);
  const bool kept = takes_half_pairs(folder);
  write_wide(folder / L"in\xFFFD.tim", road_input);
  write_wide(folder / L"out\xFFFD.txt", "precious");
  if (kept) write_wide(folder / L"in\xD800.tim", road_input);

  struct name_case {
    std::wstring input, output;
    std::string input_text, output_text;  // as the console shows them
    bool runs;                            // the names exist or can be created
  };
  const name_case cases[] = {
      {L"in\xD800.tim", L"out\xDC00.txt", "in\xED\xA0\x80.tim", "out\xED\xB0\x80.txt", kept},
      {L"in\xFFFD.tim", L"out\xDBFF.txt", "in\xEF\xBF\xBD.tim", "out\xED\xAF\xBF.txt", kept},
      {L"in\xFFFD.tim", L"out\xDC00\xD800.txt", "in\xEF\xBF\xBD.tim", "out\xED\xB0\x80\xED\xA0\x80.txt",
       kept},
      {L"in\xFFFD.tim", L"out\xD83D\xDE00.txt", "in\xEF\xBF\xBD.tim", "out\xF0\x9F\x98\x80.txt", true},
  };
  std::set<std::wstring> expected = {L"in\xFFFD.tim", L"out\xFFFD.txt"};
  for (const name_case& c : cases) {
    const auto r = test::run_lorvex_wide({L"-q", c.input, c.output}, {.cwd = dir.dir});
    const std::string start = start_line(c.input_text, c.output_text);
    if (c.runs) {
      EXPECT_EQ(r.status, 0) << c.output_text;
      EXPECT_BYTES(r.console, start);
      EXPECT_BYTES(mask_stamp(read_wide(folder / c.output)), test::expected_header() + road_output);
      expected.insert({c.input, c.output});
    } else if (c.input != L"in\xFFFD.tim") {
      EXPECT_EQ(r.status, 255) << c.input_text;
      EXPECT_BYTES(r.console, start + "Can not read " + c.input_text + "\r\n");
    } else {
      EXPECT_EQ(r.status, 254) << c.output_text;
      EXPECT_BYTES(r.console, start + "Can not write " + c.output_text + "\r\n");
    }
  }
  EXPECT_EQ(read_wide(folder / L"in\xFFFD.tim"), road_input);
  EXPECT_EQ(read_wide(folder / L"out\xFFFD.txt"), "precious");
  EXPECT_EQ(names_in(folder), expected);
}

// Nothing in the program stops at 260 characters: a run in a folder whose
// path is longer, named relative, absolute and with the \\?\ prefix.
// (Windows itself allows the first two only with LongPathsEnabled; this
// test program has no manifest, so there it is skipped.)
TEST(RunWindows, PathsLongerThan260Characters) {
  test::temp_dir dir;
  fs::path deep = fs::path(dir.dir);
  std::string relative = ".";
  for (int i = 0; i < 6; ++i) {
    deep /= std::string(50, static_cast<char>('a' + i));
    relative += "/" + std::string(50, static_cast<char>('a' + i));
  }
  std::error_code ec;
  if (!fs::create_directories(deep, ec)) GTEST_SKIP() << "this system refuses paths this long";
  ASSERT_GT(deep.wstring().size(), 300u);
  write_wide(deep / "in.tim", road_input);
  const std::string absolute = deep.generic_string();
  const std::string prefixed = "\\\\?\\" + fs::path(deep).make_preferred().string();  // backslashes only
  const std::string names[][2] = {{relative + "/in.tim", relative + "/out.txt"},
                                  {absolute + "/in.tim", absolute + "/out.txt"},
                                  {prefixed + "\\in.tim", prefixed + "\\out.txt"}};
  for (const auto& [in, out] : names) {
    const auto r = test::run_lorvex({"-q", in, out}, {.cwd = dir.dir});
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_BYTES(r.console, start_line(in, out));
    EXPECT_BYTES(mask_stamp(read_wide(deep / "out.txt")), test::expected_header() + road_output);
    fs::remove(deep / "out.txt");
  }
}

// The program carries the manifest that Windows reads at its start:
// resource 1 of type RT_MANIFEST, asking for long paths and naming the
// Windows versions it is made for.
TEST(RunWindows, ManifestAsksForLongPaths) {
  const std::wstring exe = fs::path(test::lorvex_path()).wstring();
  const HMODULE m =
      ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(m, nullptr);
  const HRSRC r = ::FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  std::string text;
  if (r != nullptr)
    text.assign(static_cast<const char*>(::LockResource(::LoadResource(m, r))), ::SizeofResource(m, r));
  ::FreeLibrary(m);
  ASSERT_NE(r, nullptr) << "no manifest";
  for (const char* piece : {
           "<windowsSettings xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">",
           "<ws2:longPathAware>true</ws2:longPathAware>",
           "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // Windows 8
           "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // Windows 8.1
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
       })
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

}  // namespace
}  // namespace lorvex
