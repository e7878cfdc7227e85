// Runs of the real executable on Windows: CreateProcessW with the
// arguments quoted as the program's command-line parser reads them, and
// standard output in a file, absent (no console and no standard handles,
// as for a service), or a pipe without a reader.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "tests/test_support.h"

namespace lorvex::test {
namespace {

std::wstring wide(const std::string& s) { return std::filesystem::path(s).wstring(); }

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

// The parent's environment and the extra entries, as a block.
std::wstring environment_block(const std::vector<std::string>& extra) {
  std::wstring block;
  wchar_t* env = ::GetEnvironmentStringsW();
  for (const wchar_t* e = env; *e != L'\0'; e += std::wcslen(e) + 1) block.append(e).push_back(L'\0');
  ::FreeEnvironmentStringsW(env);
  for (const std::string& e : extra) block.append(wide(e)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

HANDLE inheritable(HANDLE h) {
  ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

}  // namespace

const char* null_device() { return "NUL"; }

run_result run_lorvex(const std::vector<std::string>& args, const run_setup& setup) {
  std::vector<std::wstring> wide_args;
  for (const std::string& a : args) wide_args.push_back(wide(a));
  return run_lorvex_wide(wide_args, setup);
}

run_result run_lorvex_wide(const std::vector<std::wstring>& args, const run_setup& setup) {
  temp_dir tmp;
  const std::string console_path = setup.stdout_path.empty() ? tmp.path("console") : setup.stdout_path;

  std::wstring command;
  for (const std::string& a : lorvex_command(setup))
    command += (command.empty() ? L"" : L" ") + quoted(wide(a));
  for (const std::wstring& a : args) command += L" " + quoted(a);

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  HANDLE out = nullptr;
  HANDLE in = nullptr;
  switch (setup.out) {
    case stdout_to::file:
      // Emptied as by "> FILE" or appended to as by ">> FILE", others free
      // to read and write it.
      out = ::CreateFileW(wide(console_path).c_str(), setup.stdout_append ? FILE_APPEND_DATA : GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          setup.stdout_append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + console_path);
      break;
    case stdout_to::closed:
      flags |= DETACHED_PROCESS;
      break;
    case stdout_to::broken_pipe: {
      HANDLE reader = nullptr;
      if (!::CreatePipe(&reader, &out, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
      ::CloseHandle(reader);  // no reader: every write fails
      break;
    }
  }
  if (setup.out != stdout_to::closed && !setup.close_stdin_and_stderr)
    in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  si.hStdOutput = out != nullptr ? inheritable(out) : nullptr;
  si.hStdInput = in != nullptr ? inheritable(in) : nullptr;
  si.hStdError = si.hStdInput;

  std::wstring env = environment_block(setup.env);
  const std::wstring cwd = wide(setup.cwd);
  PROCESS_INFORMATION pi = {};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, env.data(),
                                        setup.cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
  if (out != nullptr) ::CloseHandle(out);
  if (in != nullptr) ::CloseHandle(in);
  if (!started) throw std::runtime_error("cannot start " + lorvex_path());
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);

  run_result r;
  r.status = static_cast<int>(code & 0xFF);
  r.console = read_file(console_path);
  return r;
}

}  // namespace lorvex::test
