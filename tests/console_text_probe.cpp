// What a real Windows console shows of a name that only UTF-16 can hold.
//
//   console_text_probe LORVEX FOLDER
//
// Runs "LORVEX -q NAME out.txt" in FOLDER, where no file NAME exists, with
// a new screen buffer of the console it runs in as standard output. NAME
// holds half a surrogate pair, a whole pair and the other half alone. The
// start line and the failure message must show NAME unit for unit, as the
// system's own tools show such a name; the exit status must be -1 and no
// output file may appear. Prints what it found; exit status 0 when all
// holds, 1 when not, 2 when there is no console.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// One line of the screen buffer, without the blanks that fill it.
std::wstring screen_line(HANDLE buffer, SHORT row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(buffer, &info)) return L"";
  std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
  DWORD got = 0;
  ::ReadConsoleOutputCharacterW(buffer, text.data(), static_cast<DWORD>(text.size()), COORD{0, row}, &got);
  text.resize(got);
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

std::string units(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "<%04X>", static_cast<unsigned>(c));
    s += hex;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: console_text_probe LORVEX FOLDER\n");
    return 2;
  }
  const std::wstring lorvex = std::filesystem::path(argv[1]).wstring();
  const std::filesystem::path folder = std::filesystem::path(argv[2]);

  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const HANDLE buffer =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) {
    std::printf("no console\n");
    return 2;
  }

  const std::wstring name = L"in\xD800\xD83D\xDE00\xDC00.tim";
  std::wstring command = L"\"" + lorvex + L"\" -q " + name + L" out.txt";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = buffer;
  si.hStdError = buffer;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.wstring().c_str(),
                        &si, &pi)) {
    std::printf("FAIL cannot start lorvex\n");
    return 1;
  }
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);

  const std::wstring start = screen_line(buffer, 0);
  const std::wstring message = screen_line(buffer, 1);
  const std::wstring start_expected = L"lorvex " + name + L" out.txt : ";
  const std::wstring message_expected = L"Can not read " + name;
  const bool no_output = !std::filesystem::exists(folder / "out.txt");
  const bool ok = start.compare(0, start_expected.size(), start_expected) == 0 &&
                  message == message_expected && static_cast<int>(code) == -1 && no_output;
  std::printf("%s start line: %s\n", ok ? "ok  " : "FAIL", units(start).c_str());
  std::printf("%s message: %s\n", ok ? "ok  " : "FAIL", units(message).c_str());
  std::printf("%s status %d, %s\n", ok ? "ok  " : "FAIL", static_cast<int>(code),
              no_output ? "no output file" : "an output file was made");
  if (!ok)
    std::printf("expected: %s...\n          %s\n", units(start_expected).c_str(),
                units(message_expected).c_str());
  return ok ? 0 : 1;
}
