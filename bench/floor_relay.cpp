// The least a relay costs on this machine: one epoll loop that speaks just enough IRC for the
// peer bench's participants (001 after USER, 366 after JOIN) and writes each PRIVMSG line to
// every other participant as it came, with nothing else on its way: no parsing beyond the
// line, no log, no window. With --spinners K, K more threads that never sleep take shares of
// the writes, so that no wake-up is paid for them; with --busy the loop itself never sleeps
// either (a whole core while idle). No sleeping server does a line's fan-out here in
// less time; it bounds what the peer bench can show (`peer_tool --server floor`, in ngIRCd's
// place on 127.0.0.1:16667).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Participant {
  int fd = -1;
  std::string received;
};

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;  // a participant that stopped reading is the bench's fault
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// The writes of one line, shared between the loop's thread (share 0) and the spinners.
class Spread {
 public:
  explicit Spread(int spinners) {
    for (int i = 1; i <= spinners; ++i) threads_.emplace_back([this, i] { Spin(i); });
  }
  ~Spread() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  void Write(const std::vector<int>& fds, std::string_view line) {
    fds_ = &fds;
    line_ = line;
    done_ = 0;
    generation_.fetch_add(1, std::memory_order_release);
    WriteShare(0);
    while (done_.load(std::memory_order_acquire) != static_cast<int>(threads_.size())) {
    }
  }

 private:
  void Spin(int share) {
    unsigned seen = 0;
    while (!stop_) {
      const unsigned now = generation_.load(std::memory_order_acquire);
      if (now == seen) continue;
      seen = now;
      WriteShare(share);
      done_.fetch_add(1, std::memory_order_release);
    }
  }
  void WriteShare(int share) {
    const std::size_t shares = threads_.size() + 1;
    for (std::size_t i = static_cast<std::size_t>(share); i < fds_->size(); i += shares) {
      SendAll((*fds_)[i], line_);
    }
  }

  std::vector<std::thread> threads_;
  std::atomic<unsigned> generation_{0};
  std::atomic<int> done_{0};
  std::atomic<bool> stop_{false};
  const std::vector<int>* fds_ = nullptr;
  std::string_view line_;
};

}  // namespace

int main(int argc, char** argv) {
  int spinners = 0;
  int port = 16667;
  bool busy = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--busy") == 0) busy = true;
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--spinners") == 0) spinners = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
  }
  if (const char* env = std::getenv("FLOOR_SPINNERS")) spinners = std::atoi(env);
  std::signal(SIGPIPE, SIG_IGN);
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 512) != 0) {
    std::perror("floor_relay: listen");
    return 1;
  }
  const int poller = epoll_create1(0);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener;
  epoll_ctl(poller, EPOLL_CTL_ADD, listener, &event);
  std::vector<Participant> participants(65536);
  std::vector<int> others;
  std::vector<int> open;
  Spread spread(spinners);
  epoll_event ready[256];
  char buffer[65536];
  for (;;) {
    const int count = epoll_wait(poller, ready, 256, busy ? 0 : -1);
    for (int e = 0; e < count; ++e) {
      const int fd = ready[e].data.fd;
      if (fd == listener) {
        for (int client; (client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
          setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          participants[static_cast<std::size_t>(client)] = {client, {}};
          open.push_back(client);
          event.data.fd = client;
          epoll_ctl(poller, EPOLL_CTL_ADD, client, &event);
        }
        continue;
      }
      Participant& p = participants[static_cast<std::size_t>(fd)];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        close(fd);
        p = {};
        std::erase(open, fd);
        continue;
      }
      p.received.append(buffer, static_cast<std::size_t>(got));
      std::size_t from = 0;
      for (std::size_t end; (end = p.received.find("\r\n", from)) != std::string::npos;
           from = end + 2) {
        const std::string_view line(p.received.data() + from, end + 2 - from);
        if (line.starts_with("USER")) SendAll(fd, ":floor 001 p :welcome\r\n");
        if (line.starts_with("JOIN")) SendAll(fd, ":floor 366 p #bench :end\r\n");
        if (line.starts_with("PRIVMSG")) {
          others.clear();
          for (const int other : open) {
            if (other != fd) others.push_back(other);
          }
          spread.Write(others, line);
        }
      }
      p.received.erase(0, from);
    }
  }
}
