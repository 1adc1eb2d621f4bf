// Preloaded into a program, stops it (SIGSTOP) each time it is about to give a
// Unix socket its path: a start that has taken its lock but is slow to become
// reachable.
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) noexcept {
  using Bind = int (*)(int, const sockaddr*, socklen_t);
  static const auto next = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
  if (address->sa_family == AF_UNIX) raise(SIGSTOP);
  return next(fd, address, length);
}
