// Runs of the real executable on POSIX systems: posix_spawn, with standard
// output in a file, closed, or a pipe without a reader.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/test_support.h"

// Declared here so that the child gets the parent's own environment, followed by setup.env.
extern char** environ;

namespace lorvex::test {

const char* null_device() { return "/dev/null"; }

run_result run_lorvex(const std::vector<std::string>& args, const run_setup& setup) {
  // tmp lives until the return, so the default console file still exists when it is read.
  temp_dir tmp;
  const std::string console_path = setup.stdout_path.empty() ? tmp.path("console") : setup.stdout_path;

  std::vector<std::string> argv_s = lorvex_command(setup);
  // bash runs the setup commands, then exec "$0" "$@" replaces the shell with lorvex. The first
  // argument after the script becomes $0, so {"lorvex","-q"} turns into
  // {"/bin/bash","-c",script,"lorvex","-q"}.
  if (!setup.shell_setup.empty())
    argv_s.insert(argv_s.begin(), {"/bin/bash", "-c", setup.shell_setup + "\nexec \"$0\" \"$@\""});
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_s, which must stay unchanged until posix_spawn returns.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_s;
  for (char** e = environ; *e != nullptr; ++e) env_s.emplace_back(*e);
  // Extra entries come after the inherited ones; a duplicated name is not removed.
  env_s.insert(env_s.end(), setup.env.begin(), setup.env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int pipe_fds[2] = {-1, -1};
  switch (setup.out) {
    case stdout_to::file:
      posix_spawn_file_actions_addopen(&fa, 1, console_path.c_str(),
                                       O_WRONLY | O_CREAT | (setup.stdout_append ? O_APPEND : O_TRUNC), 0644);
      break;
    case stdout_to::closed:
      posix_spawn_file_actions_addclose(&fa, 1);
      break;
    case stdout_to::broken_pipe:
      // The pipe's write end becomes descriptor 1 in the child.
      if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
      ::close(pipe_fds[0]);  // no reader: every write gets EPIPE
      posix_spawn_file_actions_adddup2(&fa, pipe_fds[1], 1);
      // After the dup2, the child closes its original copy so that descriptor 1 is the only one
      // left.
      posix_spawn_file_actions_addclose(&fa, pipe_fds[1]);
      break;
  }
  if (setup.close_stdin_and_stderr) {
    posix_spawn_file_actions_addclose(&fa, 0);
    posix_spawn_file_actions_addclose(&fa, 2);
  }
  if (!setup.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, setup.cwd.c_str());

  pid_t pid;
  const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops its write end, so it holds no end of the pipe.
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + argv_s[0]);

  int wstatus = 0;
  // Calls waitpid again until it returns the child, for example after an interrupted wait.
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  run_result r;
  // A child killed by signal 9 reports 137, as a shell shows it.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // With a closed or broken-pipe stdout and no stdout_path, no console file is created, so console
  // comes back empty.
  r.console = read_file(console_path);
  return r;
}

}  // namespace lorvex::test
