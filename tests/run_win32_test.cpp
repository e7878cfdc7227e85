// End-to-end runs that need Windows: paths longer than 260 characters; the
// program's manifest.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
