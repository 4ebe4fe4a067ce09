#pragma once
// Runs a piece of a test in a child process of its own, for what must not happen to the test
// binary: closing its standard descriptors, stopping, dying by a signal.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace grixzarn::test_support {

// Forks; the child runs `body` and exits with what it returns. Returns the child's pid.
template <typename Body>
pid_t StartChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The wait status of the child once it has ended.
inline int WaitForEnd(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) != pid) {
  }
  return status;
}

template <typename Body>
int RunInChild(Body body) {
  return WaitForEnd(StartChild(body));
}

}  // namespace grixzarn::test_support
