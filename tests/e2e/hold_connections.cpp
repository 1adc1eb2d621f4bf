// Opens COUNT connections to the Unix socket SOCKET, says "held COUNT" on standard
// output once every one is made, and holds them until it is ended: a client that
// takes as many of a server's descriptors as it can.
//   hold_connections SOCKET COUNT
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_connections SOCKET COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<int> held;
  while (static_cast<int>(held.size()) < count) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      std::perror("hold_connections: socket");
      return 1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      held.push_back(fd);
      continue;
    }
    const int error = errno;
    close(fd);
    // The server's queue is full: it has yet to take the connections made so far.
    if (error != EAGAIN || std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "hold_connections: connection %zu: %s\n", held.size() + 1, std::strerror(error));
      return 1;
    }
    poll(nullptr, 0, 1);
  }
  std::printf("held %d\n", count);
  std::fflush(stdout);
  pause();  // until a signal ends it, which closes every connection at once
}
