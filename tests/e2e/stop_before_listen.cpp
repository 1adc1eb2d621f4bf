// Preloaded into a program, stops it (SIGSTOP) each time it is about to listen on
// a socket: a start that has taken its lock but is slow to become reachable.
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>

extern "C" int listen(int fd, int backlog) noexcept {
  using Listen = int (*)(int, int);
  static const auto next = reinterpret_cast<Listen>(dlsym(RTLD_NEXT, "listen"));
  raise(SIGSTOP);
  return next(fd, backlog);
}
