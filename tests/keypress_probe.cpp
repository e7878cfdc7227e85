// The keypress stop in a real Windows console.
//
//   keypress_probe LORVEX INPUT FOLDER
//
// For each case, writes key (and other) events into the input of the
// console it runs in (WriteConsoleInputW), runs "LORVEX -q -d INPUT
// FOLDER/out.txt" on the same console, and checks that the run stopped
// before its first line (the output holds the header alone) or went on to
// the end, as the key table says, and that every event written is still
// pending afterwards, unchanged. Prints one line per case; exit status 0
// when all cases pass, 1 when one fails, 2 when there is no console.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/key_cases.h"

namespace {

using lorvex::test::key_case;

// Builds one key record from a table event with the repeat count fixed at 1; same_event later
// compares every field set here except that count.
INPUT_RECORD key_record(const lorvex::os::key_event& e) {
  INPUT_RECORD r = {};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = e.key_down ? TRUE : FALSE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = e.virtual_key;
  r.Event.KeyEvent.wVirtualScanCode = e.scan_code;
  r.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(e.character);
  r.Event.KeyEvent.dwControlKeyState = e.modifiers;
  return r;
}

// same_event compares non-key records by event type alone, so the position and button set here are
// not checked after the run.
INPUT_RECORD mouse_record() {
  INPUT_RECORD r = {};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwMousePosition = {3, 4};
  r.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  return r;
}

INPUT_RECORD focus_record() {
  INPUT_RECORD r = {};
  r.EventType = FOCUS_EVENT;
  r.Event.FocusEvent.bSetFocus = TRUE;
  return r;
}

INPUT_RECORD window_size_record() {
  INPUT_RECORD r = {};
  r.EventType = WINDOW_BUFFER_SIZE_EVENT;
  r.Event.WindowBufferSizeEvent.dwSize = {100, 40};
  return r;
}

INPUT_RECORD menu_record() {
  INPUT_RECORD r = {};
  r.EventType = MENU_EVENT;
  r.Event.MenuEvent.dwCommandId = 7;
  return r;
}

// stops is true when the events must halt the run before its first line, so the output then holds
// no "\r\n*".
struct probe_case {
  std::string name;
  std::vector<INPUT_RECORD> events;
  bool stops;
};

// Records match when their types match and, for key events only, every key field that key_record
// sets also matches.
bool same_event(const INPUT_RECORD& a, const INPUT_RECORD& b) {
  if (a.EventType != b.EventType) return false;
  if (a.EventType != KEY_EVENT) return true;
  const KEY_EVENT_RECORD& x = a.Event.KeyEvent;
  const KEY_EVENT_RECORD& y = b.Event.KeyEvent;
  return x.bKeyDown == y.bKeyDown && x.wVirtualKeyCode == y.wVirtualKeyCode &&
         x.wVirtualScanCode == y.wVirtualScanCode && x.uChar.UnicodeChar == y.uChar.UnicodeChar &&
         x.dwControlKeyState == y.dwControlKeyState;
}

std::wstring quoted(const std::wstring& a) { return L"\"" + a + L"\""; }

// Runs lorvex on this console; returns its exit code, or -1000 when it
// could not be started.
long run_lorvex(const std::wstring& lorvex, const std::wstring& input, const std::wstring& output) {
  // Each path is wrapped in double quotes so that a path with spaces stays one argument; quotes
  // inside a path are not escaped.
  std::wstring command = quoted(lorvex) + L" -q -d " + quoted(input) + L" " + quoted(output);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // With no creation flags the child runs on this same console and reads its input buffer, which
  // is what lets it see the written events.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1000;
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  // Casting through int turns an exit code stored as a large DWORD back into a negative value,
  // e.g. 0xFFFFFFFF becomes -1.
  return static_cast<long>(static_cast<int>(code));
}

// A missing or unreadable file yields an empty string, which the check below reads as "stopped".
std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: keypress_probe LORVEX INPUT FOLDER\n");
    return 2;
  }
  const std::wstring lorvex = std::filesystem::path(argv[1]).wstring();
  const std::wstring input = std::filesystem::path(argv[2]).wstring();
  const std::filesystem::path output = std::filesystem::path(argv[3]) / "out.txt";

  // CONIN$ opens the console input buffer even when standard input is redirected; write access
  // serves WriteConsoleInputW and read access the peek afterwards.
  const HANDLE console =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    std::printf("no console\n");
    return 2;
  }

  std::vector<probe_case> cases;
  // Each table entry becomes a one-record case whose expected stop is the table's counts flag.
  for (const key_case& k : lorvex::test::key_cases)
    cases.push_back({k.name, {key_record(k.event)}, k.counts});
  const INPUT_RECORD letter = key_record(lorvex::test::down(0x41, 0x1E, 'a'));
  const INPUT_RECORD shift = key_record(lorvex::test::down(0x10, 0x2A, 0, lorvex::os::shift_pressed));
  const INPUT_RECORD release = key_record(lorvex::test::up(0x41, 0x1E, 'a'));
  // Non-key events alone must not stop the run; the mixed case stops only because it ends with a
  // letter, while the last case has no letter and must go on.
  cases.push_back({"mouse button", {mouse_record()}, false});
  cases.push_back({"focus", {focus_record()}, false});
  cases.push_back({"window size", {window_size_record()}, false});
  cases.push_back({"menu", {menu_record()}, false});
  cases.push_back({"no event at all", {}, false});
  cases.push_back({"mouse, focus, Shift, release, then a letter",
                   {mouse_record(), focus_record(), shift, release, letter},
                   true});
  cases.push_back({"Shift, release, mouse, menu", {shift, release, mouse_record(), menu_record()}, false});

  int failures = 0;
  for (const probe_case& c : cases) {
    ::FlushConsoleInputBuffer(console);
    DWORD written = 0;
    // An empty case skips the write and then expects zero events pending.
    if (!c.events.empty() &&
        (!::WriteConsoleInputW(console, c.events.data(), static_cast<DWORD>(c.events.size()), &written) ||
         written != c.events.size())) {
      std::printf("FAIL %s: cannot write the events\n", c.name.c_str());
      ++failures;
      continue;
    }
    // Removing the old output keeps an earlier case's file from passing as this run's output.
    std::filesystem::remove(output);
    const long status = run_lorvex(lorvex, input, output.wstring());
    const std::string out = read_file(output);
    // The header alone has no line starting with "*", so any such line means the run went past the
    // stop.
    const bool went_on = out.find("\r\n*") != std::string::npos;

    // The 8 spare slots let events added during the run be peeked too, so they show as a changed
    // count rather than going unseen.
    std::vector<INPUT_RECORD> after(c.events.size() + 8);
    DWORD pending = 0;
    DWORD peeked = 0;
    ::GetNumberOfConsoleInputEvents(console, &pending);
    if (pending > 0) ::PeekConsoleInputW(console, after.data(), static_cast<DWORD>(after.size()), &peeked);
    // Both the pending total and the peeked count must equal the number written, so a run that
    // consumed or added events fails.
    bool kept = pending == c.events.size() && peeked == c.events.size();
    for (std::size_t i = 0; kept && i < c.events.size(); ++i) kept = same_event(after[i], c.events[i]);

    // A case passes only when lorvex exited 0, stopped exactly when expected, and left the input
    // as it was.
    const bool ok = status == 0 && went_on == !c.stops && kept;
    if (!ok) ++failures;
    std::printf("%s %s: %s, status %ld, %lu of %zu events pending afterwards%s\n", ok ? "ok  " : "FAIL",
                c.name.c_str(), went_on ? "went on" : "stopped before the first line", status,
                static_cast<unsigned long>(pending), c.events.size(), kept ? "" : " (changed)");
  }
  ::FlushConsoleInputBuffer(console);
  std::printf("%d of %zu cases failed\n", failures, cases.size());
  return failures == 0 ? 0 : 1;
}
