// The operating-system interface on Windows: the wide (UTF-16) API for
// names and the console, raw handles for files, so that no byte is
// translated on the way but by the program itself.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "os/os.h"

namespace lorvex::os {
namespace {

HANDLE handle_of(file f) { return reinterpret_cast<HANDLE>(f); }
file file_of(HANDLE h) { return h == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<file>(h); }

// Standard output as the process found it; no_file when it has none.
file standard_output_file = no_file;

bool is_high_half(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_half(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Names are UTF-8 inside the program. A Windows name is UTF-16 and may
// hold half of a surrogate pair without its other half (NTFS allows it):
// such a unit is written as the three bytes that UTF-8 gives any other
// code point of its size (the form known as WTF-8), so that every wide
// name comes back exactly. Valid UTF-8 never holds these bytes.
std::string narrow(const wchar_t* w) {
  std::string s;
  for (; *w != L'\0'; ++w) {
    std::uint32_t c = static_cast<std::uint16_t>(*w);
    if (is_high_half(c) && is_low_half(static_cast<std::uint16_t>(w[1]))) {
      ++w;
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(*w) - 0xDC00);
    }
    const int tail = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    constexpr unsigned char lead[] = {0x00, 0xC0, 0xE0, 0xF0};
    s += static_cast<char>(lead[tail] | (c >> (6 * tail)));
    for (int i = tail - 1; i >= 0; --i) s += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
  }
  return s;
}

// The first code point of the n > 0 bytes at p, in the form narrow()
// writes: its length in bytes, or 0 when the bytes are no such form (a
// malformed or overlong sequence, a code point beyond U+10FFFF).
std::size_t decode(const char* p, std::size_t n, std::uint32_t& c) {
  const auto b = static_cast<unsigned char>(p[0]);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  const std::size_t len = b >= 0xC2 && b <= 0xDF   ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
  if (len == 0 || n < len) return 0;
  constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  c = b & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto next = static_cast<unsigned char>(p[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3Fu);
  }
  return c >= least[len] && c <= 0x10FFFF ? len : 0;
}

// Half a surrogate pair as narrow() writes it, at the start of p.
bool half_pair_at(const char* p, std::size_t n, std::uint32_t& c) {
  return static_cast<unsigned char>(p[0]) == 0xED && decode(p, n, c) == 3 &&
         (is_high_half(c) || is_low_half(c));
}

// The wide name that narrow() turned into name. False for bytes that it
// cannot have written, which name no file: the caller then opens nothing.
bool widen(const char* name, std::wstring& w) {
  std::size_t n = std::strlen(name);
  w.clear();
  bool after_high_half = false;
  while (n > 0) {
    std::uint32_t c = 0;
    const std::size_t len = decode(name, n, c);
    // A pair written as two halves would read back as another name.
    if (len == 0 || (after_high_half && is_low_half(c))) return false;
    after_high_half = is_high_half(c);
    if (c >= 0x10000) {
      w += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      w += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      w += static_cast<wchar_t>(c);
    }
    name += len;
    n -= len;
  }
  return true;
}

bool is_console(HANDLE h) {
  DWORD mode;
  return ::GetConsoleMode(h, &mode) != 0;
}

// A console shows characters, not bytes: the UTF-8 text is turned into
// UTF-16, a few kilobytes at a time, cut only between whole characters.
// Bytes that are not UTF-8 show as U+FFFD; a zero byte as a blank. Half a
// surrogate pair in a name goes to the console as the unit it is, as the
// system's own tools show such a name.
bool write_console(HANDLE h, const char* p, std::size_t n) {
  constexpr std::size_t chunk = 2048;
  wchar_t text[chunk];
  while (n > 0) {
    std::size_t take = std::min(n, chunk);
    if (take < n) {
      // Back up to the first byte of a character (at most three bytes).
      std::size_t cut = take;
      while (cut > take - 3 && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80) --cut;
      take = cut;
    }
    int units = 0;
    for (std::size_t i = 0; i < take;) {
      std::size_t j = i;
      std::uint32_t half = 0;
      while (j < take && !half_pair_at(p + j, take - j, half)) ++j;
      if (j > i)
        units += ::MultiByteToWideChar(CP_UTF8, 0, p + i, static_cast<int>(j - i), text + units,
                                       static_cast<int>(chunk) - units);
      if (j < take) {
        text[units++] = static_cast<wchar_t>(half);
        j += 3;
      }
      i = j;
    }
    for (int done = 0; done < units;) {
      DWORD written = 0;
      if (!::WriteConsoleW(h, text + done, static_cast<DWORD>(units - done), &written, nullptr) ||
          written == 0)
        return false;
      done += static_cast<int>(written);
    }
    p += take;
    n -= take;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Process

argument_list start_process(int, char**) {
  // No dialog box for a drive without a medium: the open just fails.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  // A service or a scheduled task may have no standard output, or a value
  // that is no open handle; console text is then dropped, and can never
  // land in a file that the program opens later under the same value.
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    ::SetLastError(NO_ERROR);
    if (::GetFileType(out) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR)
      standard_output_file = file_of(out);
  }

  // The arguments as the user typed them, whatever the code page.
  static std::vector<std::string> text;
  static std::vector<const char*> pointers;
  int count = 0;
  wchar_t** wargv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 0; wargv != nullptr && i < count; ++i) text.push_back(narrow(wargv[i]));
  ::LocalFree(wargv);
  for (const std::string& a : text) pointers.push_back(a.c_str());
  pointers.push_back(nullptr);
  return {static_cast<int>(text.size()), pointers.data()};
}

// ---------------------------------------------------------------------------
// Files

file open_input(const char* name) {
  std::wstring w;
  if (!widen(name, w)) return no_file;
  // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS.
  return file_of(::CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

file open_output(const char* name) {
  std::wstring w;
  if (!widen(name, w)) return no_file;
  return file_of(::CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

namespace {

// Which file a handle has open: the volume's serial number and the file's
// id. The 128-bit id where the system has it (ReFS ids do not fit in 64
// bits), else the 64-bit file index.
struct file_identity {
  std::uint64_t volume = 0;
  unsigned char id[16] = {};
};

bool identify(HANDLE h, file_identity& out) {
  FILE_ID_INFO ids;
  if (::GetFileInformationByHandleEx(h, FileIdInfo, &ids, sizeof ids)) {
    out.volume = ids.VolumeSerialNumber;
    std::memcpy(out.id, ids.FileId.Identifier, sizeof out.id);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  out.volume = info.dwVolumeSerialNumber;
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  std::memcpy(out.id, &index, sizeof index);
  return true;
}

}  // namespace

bool is_same_file(file f, const char* name) {
  file_identity in;
  std::wstring w;
  if (f == no_file || ::GetFileType(handle_of(f)) != FILE_TYPE_DISK || !identify(handle_of(f), in) ||
      !widen(name, w))
    return false;
  // Opened for no access at all: only to ask which file the name is.
  const HANDLE h = ::CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  file_identity out;
  const bool same =
      identify(h, out) && in.volume == out.volume && std::memcmp(in.id, out.id, sizeof in.id) == 0;
  ::CloseHandle(h);
  return same;
}

bool is_char_device(file f) { return ::GetFileType(handle_of(f)) == FILE_TYPE_CHAR; }

std::ptrdiff_t read(file f, void* buf, std::size_t n) {
  DWORD got = 0;
  if (::ReadFile(handle_of(f), buf, static_cast<DWORD>(std::min<std::size_t>(n, INT_MAX)), &got, nullptr))
    return static_cast<std::ptrdiff_t>(got);
  // The writer of a pipe has closed it: that is its end, not an error.
  const DWORD error = ::GetLastError();
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

bool write(file f, const void* p, std::size_t n) {
  const HANDLE h = handle_of(f);
  if (f == no_file) return false;
  const char* bytes = static_cast<const char*>(p);
  if (is_console(h)) return write_console(h, bytes, n);
  while (n > 0) {
    DWORD written = 0;
    if (!::WriteFile(h, bytes, static_cast<DWORD>(std::min<std::size_t>(n, INT_MAX)), &written, nullptr) ||
        written == 0)
      return false;
    bytes += written;
    n -= written;
  }
  return true;
}

bool close(file f) { return ::CloseHandle(handle_of(f)) != 0; }

file standard_output() { return standard_output_file; }

bool is_interactive(file f) { return f != no_file && is_console(handle_of(f)); }

// ---------------------------------------------------------------------------
// Keyboard: the console's own input, looked at with PeekConsoleInputW,
// which needs no change of the console's mode; Ctrl+C keeps its default.

namespace {

HANDLE console_input = INVALID_HANDLE_VALUE;
std::vector<INPUT_RECORD> pending;  // grows to the longest queue seen

// Looking at the console's input is a round trip to the process that
// serves the console: tens of microseconds, a hundred under Wine, where a
// line of a run takes one. It is looked at once per look_interval of the
// performance counter (2 ms, sooner than a person can tell), and by the
// first poll of a run always.
LONGLONG look_interval = 0;
LONGLONG last_look = 0;
bool looked = false;

LONGLONG performance_count() {
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  return t.QuadPart;
}

key_event key_of(const KEY_EVENT_RECORD& k) {
  key_event e;
  e.key_down = k.bKeyDown != 0;
  e.virtual_key = k.wVirtualKeyCode;
  e.scan_code = k.wVirtualScanCode;
  e.character = static_cast<std::uint16_t>(k.uChar.UnicodeChar);
  e.modifiers = k.dwControlKeyState;
  return e;
}

// One call looks at the whole queue when it fits the buffer; a longer one
// is looked at again, whole, with a larger buffer.
bool key_in_queue(bool (*counts)(const key_event&)) {
  for (;;) {
    DWORD got = 0;
    if (!::PeekConsoleInputW(console_input, pending.data(), static_cast<DWORD>(pending.size()), &got))
      return false;
    for (DWORD i = 0; i < got; ++i)
      if (pending[i].EventType == KEY_EVENT && counts(key_of(pending[i].Event.KeyEvent))) return true;
    if (got < pending.size()) return false;
    pending.resize(2 * pending.size());
  }
}

}  // namespace

bool open_keyboard() {
  console_input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (console_input == INVALID_HANDLE_VALUE) return false;
  if (!is_console(console_input)) {
    close_keyboard();
    return false;
  }
  if (pending.empty()) pending.resize(64);
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  look_interval = frequency.QuadPart / 500;
  looked = false;
  return true;
}

bool find_pending_key(bool (*counts)(const key_event&)) {
  if (looked && performance_count() - last_look < look_interval) return false;
  const bool found = key_in_queue(counts);
  looked = true;
  last_look = performance_count();
  return found;
}

void close_keyboard() {
  ::CloseHandle(console_input);
  console_input = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------
// Clock. FILETIME counts 100 ns from 1601-01-01 UTC.

namespace {

constexpr std::int64_t ticks_per_second = 10000000;
constexpr std::int64_t seconds_1601_to_1970 = 11644473600;

}  // namespace

std::int64_t now() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const auto ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  return ticks / ticks_per_second - seconds_1601_to_1970;
}

bool local_time(std::int64_t t, calendar_time& out) {
  // FileTimeToSystemTime takes times from 1601 to below 2^63 ticks.
  if (t < -seconds_1601_to_1970 || t > INT64_MAX / ticks_per_second - seconds_1601_to_1970) return false;
  const auto ticks = static_cast<std::uint64_t>((t + seconds_1601_to_1970) * ticks_per_second);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!::FileTimeToSystemTime(&ft, &utc)) return false;
  // The current zone with its rules for the year of t, daylight-saving
  // time included; a zone that has no rules by year (a custom one, or under
  // Wine one that it cannot name) with the rules it has now.
  TIME_ZONE_INFORMATION zone;
  if (!::GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone) &&
      ::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
    return false;
  if (!::SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) return false;
  out.year = local.wYear;
  out.month = local.wMonth - 1;
  out.day = local.wDay;
  out.hour = local.wHour;
  out.minute = local.wMinute;
  out.second = local.wSecond;
  out.weekday = local.wDayOfWeek;
  return true;
}

}  // namespace lorvex::os
