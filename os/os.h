#pragma once
// The program's one door to the operating system: process set-up, files,
// standard output, the console keyboard and the clock. os_posix.cpp and
// os_win32.cpp implement it and the build picks one, so nothing above this
// folder calls the system or tests which one it runs on.
#include <cstddef>
#include <cstdint>

namespace lorvex::os {

// The command line as UTF-8 texts, argv-style: argc of them, then a null
// pointer. They live as long as the process.
struct argument_list {
  int argc;
  const char* const* argv;
};

// Once, first thing in main, before any file is opened. Makes sure that
// console text can never land in a file the program opens (a closed
// standard stream is given the null device), lets writes to a reader that
// has gone and writes past a file-size limit fail instead of ending the
// process, and returns the arguments: argv as given on POSIX, the wide
// command line turned into UTF-8 on Windows.
argument_list start_process(int argc, char** argv);

// An open file: a descriptor or a handle.
using file = std::intptr_t;
inline constexpr file no_file = -1;

// Opens an existing file for reading, others free to read and write it.
// A folder cannot be opened. Returns no_file on failure.
file open_input(const char* name);

// Creates or empties a file for writing, with ordinary attributes, others
// free to read and write it. Returns no_file on failure.
file open_output(const char* name);

// True when name is, under any spelling or link, the regular file that f
// has open: opening it for writing would empty f. A terminal, a console, a
// pipe or the null device is never the same file, and no_file none.
bool is_same_file(file f, const char* name);

// A character device (a terminal, the console, the null device).
bool is_char_device(file f);

// Reads up to n bytes: how many, 0 at the end of the input, -1 on a read
// error.
std::ptrdiff_t read(file f, void* buf, std::size_t n);

// Writes all n bytes. False when a write failed. On a Windows console the
// bytes are taken as UTF-8 and shown as the characters they spell.
bool write(file f, const void* p, std::size_t n);

// False when the close reported an error (a delayed write failure).
bool close(file f);

// Standard output, or no_file when the process has none (a Windows service).
file standard_output();

// Standard output is a terminal or console that a person reads: every
// piece is written at once.
bool is_interactive(file f);

// One event of the console keyboard, as a console that delivers key events
// reports it.
struct key_event {
  bool key_down = false;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  std::uint16_t character = 0;  // UTF-16 unit, 0 when the key delivers none
  std::uint32_t modifiers = 0;  // the bits below
};

inline constexpr std::uint32_t right_alt_pressed = 0x0001;
inline constexpr std::uint32_t left_alt_pressed = 0x0002;
inline constexpr std::uint32_t right_ctrl_pressed = 0x0004;
inline constexpr std::uint32_t left_ctrl_pressed = 0x0008;
inline constexpr std::uint32_t shift_pressed = 0x0010;
inline constexpr std::uint32_t num_lock_on = 0x0020;
inline constexpr std::uint32_t scroll_lock_on = 0x0040;
inline constexpr std::uint32_t caps_lock_on = 0x0080;
inline constexpr std::uint32_t enhanced_key = 0x0100;  // a key of the cursor block or an extra keypad key

// Opens the keyboard of the console the program runs in (never standard
// input). False when there is none, or when the program may not use it
// now (a background job on a terminal).
bool open_keyboard();

// Looks at the input pending on the keyboard, oldest first, without
// removing or changing any of it, and returns true as soon as counts says
// yes for one event. Never waits. A terminal delivers keys as characters:
// each pending byte is seen as a key going down with a character. A
// Windows console, whose every look costs a round trip to another
// process, is looked at once in 2 ms at most, false in between; the first
// call after open_keyboard always looks.
bool find_pending_key(bool (*counts)(const key_event&));

// Gives the keyboard back as it was found, pending input kept.
void close_keyboard();

// Seconds since 1970-01-01 00:00:00 UTC.
std::int64_t now();

// A calendar time: month 0 to 11, weekday 0 (Sunday) to 6.
struct calendar_time {
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;
};

// t in the local time zone, daylight-saving time included. False when no
// local time can be formed for t.
bool local_time(std::int64_t t, calendar_time& out);

}  // namespace lorvex::os
