// The operating-system interface on POSIX systems.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <iterator>

#include "os/os.h"

namespace lorvex::os {

// ---------------------------------------------------------------------------
// Process

argument_list start_process(int argc, char** argv) {
  // A closed 0, 1 or 2 would be handed to one of the files by open(), and
  // console text would then land in it: give each closed one /dev/null.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
  // A reader of standard output that goes away, and a write past the
  // file-size limit, make the write fail (EPIPE, EFBIG) instead of ending
  // the run; the failed write then takes the program's own paths.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);

  return {argc, argv};
}

// ---------------------------------------------------------------------------
// Files

// Inputs past 4 GiB open, and the same-file check compares 64-bit inode
// numbers, on 32-bit targets too: the build asks for 64-bit file calls
// (_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "32-bit file offsets or inode numbers");

file open_input(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return no_file;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return no_file;
  }
  return fd;
}

file open_output(const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  return fd < 0 ? no_file : fd;
}

bool is_same_file(file f, const char* name) {
  struct stat in_st;
  struct stat out_st;
  return ::fstat(static_cast<int>(f), &in_st) == 0 && ::stat(name, &out_st) == 0 && S_ISREG(in_st.st_mode) &&
         in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino;
}

bool is_char_device(file f) {
  struct stat st;
  return ::fstat(static_cast<int>(f), &st) == 0 && S_ISCHR(st.st_mode);
}

std::ptrdiff_t read(file f, void* buf, std::size_t n) {
  ssize_t got;
  do got = ::read(static_cast<int>(f), buf, n);
  while (got < 0 && errno == EINTR);
  return got;
}

bool write(file f, const void* p, std::size_t n) {
  const char* bytes = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = ::write(static_cast<int>(f), bytes, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool close(file f) {
  // After EINTR the descriptor is closed all the same on Linux.
  return ::close(static_cast<int>(f)) == 0 || errno == EINTR;
}

file standard_output() { return STDOUT_FILENO; }

bool is_interactive(file f) { return ::isatty(static_cast<int>(f)) == 1; }

// ---------------------------------------------------------------------------
// Keyboard: the controlling terminal, switched so that a single key is
// readable without Enter and typed keys are not echoed. The mode is
// changed only from the foreground and given back on every way out:
// normal end, a signal that ends the program, and Ctrl+Z.

namespace {

// The handlers read these, so they live for the whole process.
int tty_fd = -1;
termios found_mode;  // as the run found the terminal
termios key_mode;    // single keys, no echo
volatile std::sig_atomic_t key_mode_set = 0;

// Signals that end the program while the terminal is switched.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous_endings[std::size(ending_signals)];
struct sigaction previous_suspend;

void give_back_mode() {
  if (key_mode_set != 0) ::tcsetattr(tty_fd, TCSANOW, &found_mode);
  key_mode_set = 0;
}

// Only from the foreground: a background process group that changes the
// mode is stopped by the terminal.
void take_key_mode() {
  if (::tcgetpgrp(tty_fd) == ::getpgrp() && ::tcsetattr(tty_fd, TCSANOW, &key_mode) == 0) key_mode_set = 1;
}

// Restores the terminal, then lets the signal end the program the default
// way, so that the parent sees the real cause. Async-signal-safe only; a
// handler has nobody to report a failure to, so results go unchecked.
extern "C" void restore_and_reraise(int sig) {
  give_back_mode();
  (void)::signal(sig, SIG_DFL);
  (void)::raise(sig);  // blocked while the handler runs: acts once it returns
}

void catch_suspend();

// Ctrl+Z: give the terminal back for as long as the program is stopped,
// and take it again when it continues in the foreground.
extern "C" void restore_and_suspend(int) {
  const int saved_errno = errno;
  give_back_mode();
  (void)::signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  ::sigemptyset(&tstp);
  ::sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  (void)::raise(SIGTSTP);  // stops here until SIGCONT
  catch_suspend();
  take_key_mode();
  errno = saved_errno;
}

void catch_suspend() {
  struct sigaction act = {};
  act.sa_handler = restore_and_suspend;
  ::sigemptyset(&act.sa_mask);
  ::sigaction(SIGTSTP, &act, nullptr);
}

void catch_signals() {
  struct sigaction act = {};
  act.sa_handler = restore_and_reraise;
  ::sigemptyset(&act.sa_mask);
  for (int sig : ending_signals) ::sigaddset(&act.sa_mask, sig);
  ::sigaddset(&act.sa_mask, SIGTSTP);
  for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
    ::sigaction(ending_signals[i], nullptr, &previous_endings[i]);
    // A signal the caller chose to ignore stays ignored.
    if (previous_endings[i].sa_handler != SIG_IGN) ::sigaction(ending_signals[i], &act, nullptr);
  }
  ::sigaction(SIGTSTP, nullptr, &previous_suspend);
  if (previous_suspend.sa_handler != SIG_IGN) catch_suspend();
}

void release_signals() {
  for (std::size_t i = 0; i < std::size(ending_signals); ++i)
    ::sigaction(ending_signals[i], &previous_endings[i], nullptr);
  ::sigaction(SIGTSTP, &previous_suspend, nullptr);
}

void close_tty() {
  ::close(tty_fd);
  tty_fd = -1;
}

}  // namespace

bool open_keyboard() {
  tty_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty_fd < 0) return false;
  if (::tcgetpgrp(tty_fd) != ::getpgrp() || ::tcgetattr(tty_fd, &found_mode) != 0) {
    close_tty();
    return false;
  }
  key_mode = found_mode;
  key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_mode.c_cc[VMIN] = 1;
  key_mode.c_cc[VTIME] = 0;

  // Handlers first, so that no signal can find the mode changed and the
  // handler missing. TCSANOW keeps whatever input is pending.
  catch_signals();
  take_key_mode();
  if (key_mode_set == 0) {
    release_signals();
    close_tty();
    return false;
  }
  return true;
}

bool find_pending_key(bool (*counts)(const key_event&)) {
  // Continued in the background after Ctrl+Z, the keys belong to the shell;
  // back in the foreground the program takes the keyboard again.
  if (key_mode_set == 0) take_key_mode();
  if (key_mode_set == 0) return false;
  int pending = 0;
  if (::ioctl(tty_fd, FIONREAD, &pending) != 0 || pending <= 0) return false;
  key_event typed;
  typed.key_down = true;
  typed.character = 0xFFFD;  // which one is unknown without reading it
  return counts(typed);
}

void close_keyboard() {
  give_back_mode();
  release_signals();
  close_tty();
}

// ---------------------------------------------------------------------------
// Clock

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool local_time(std::int64_t t, calendar_time& out) {
  const auto tt = static_cast<std::time_t>(t);
  std::tm tm;
  if (static_cast<std::int64_t>(tt) != t || ::localtime_r(&tt, &tm) == nullptr) return false;
  out.year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  out.month = tm.tm_mon;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.weekday = tm.tm_wday;
  return true;
}

}  // namespace lorvex::os
