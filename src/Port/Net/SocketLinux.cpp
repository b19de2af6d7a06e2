/*
 * Sends and receives datagrams over a Linux UDP socket, looks up IPv4 addresses and draws bytes
 * from the kernel's random source. Open works on a local descriptor and stores it in the object
 * only after the bind has succeeded, so a failed Open leaves the object closed. SendTo and
 * ReceiveFrom use the stored descriptor until Close resets it. Failed socket calls copy errno into
 * a thread-local value, from which SocketErrorText builds its text. Addresses are turned from host
 * to network byte order and back only around the system calls.
 */
#include "Port/Net/Socket.h"

// The Linux forms of the socket layer; SocketWindows.cpp holds the Windows ones.
#ifndef _WIN32

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Net {

namespace {

// 1048576 bytes, asked for in both directions; ReceiveBufferBytes tells what the receive side
// really got.
constexpr int kBufferBytes = 1 << 20;
// A copy, because errno may change with any later call, such as the close after a failed bind.
thread_local int g_lastError = 0;

sockaddr_in ToSockaddr(std::uint32_t address, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(port);
  return to;
}

}  // namespace

// The sockets need no start here.
int StartSocketLibrary() { return 0; }

std::string SocketErrorText() { return "error " + std::to_string(g_lastError); }

bool UdpSocket::Open(std::uint16_t port, std::string& error) {
  Close();
  if (!StartWinsock(error)) return false;
  // The close-on-exec flag is set as the socket is made, so there is no moment in which a started
  // process could inherit it.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    g_lastError = errno;
    error = "socket: " + SocketErrorText();
    return false;
  }
  // Results ignored: a socket that cannot take one of these still works.
  // Linux reports no port-unreachable message to an unconnected socket.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  (void)::fcntl(fd, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kBufferBytes, sizeof kBufferBytes);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kBufferBytes, sizeof kBufferBytes);
  const std::uint32_t bindAddress = BindAddress();
  sockaddr_in at = ToSockaddr(bindAddress, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    // Stored before BindErrorText, which may read it through SocketErrorText, and before the
    // close, which may change errno.
    g_lastError = errno;
    error = BindErrorText(port, g_lastError == EADDRINUSE, g_lastError == EACCES || g_lastError == EPERM);
    ::close(fd);
    return false;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // For port 0 the kernel picks the number, and only getsockname tells it. If that fails, the
  // requested port is kept.
  port_ = ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0 ? ntohs(bound.sin_port) : port;
  handle_ = fd;
  boundAddress_ = bindAddress;
  return true;
}

void UdpSocket::Close() {
  // A second call closes nothing, so Open and the destructor can call this in any state.
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
  port_ = 0;
  boundAddress_ = 0;
}

bool UdpSocket::SendTo(const Address& to, const std::uint8_t* data, std::size_t size) {
  if (handle_ == kClosed) return false;
  const sockaddr_in at = ToSockaddr(to.address, to.port);
  const ssize_t sent =
      ::sendto(static_cast<int>(handle_), data, size, 0, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  if (sent < 0) g_lastError = errno;
  return sent >= 0 && static_cast<std::size_t>(sent) == size;
}

int UdpSocket::ReceiveFrom(Address& from, std::uint8_t* buffer, std::size_t capacity) {
  if (handle_ == kClosed) return 0;
  sockaddr_in sender{};
  ssize_t got = -1;
  // A receive broken off by a signal is tried once more; a second interruption counts as a failure
  // and gives -1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Set anew for each attempt, since recvfrom overwrites it with the sender's address size.
    socklen_t length = sizeof sender;
    got = ::recvfrom(static_cast<int>(handle_), buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (got >= 0 || errno != EINTR) break;
  }
  if (got < 0) {
    g_lastError = errno;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
  // recvfrom cuts a longer datagram without an error, so a full buffer may hold only a part. With
  // a capacity of 1200, 1199 bytes are accepted and 1200 are not.
  if (got == 0 || static_cast<std::size_t>(got) >= capacity) return -1;
  from.address = ntohl(sender.sin_addr.s_addr);
  from.port = ntohs(sender.sin_port);
  return static_cast<int>(got);
}

bool UdpSocket::InheritedByChildren() const {
  if (handle_ == kClosed) return false;
  const int flags = ::fcntl(static_cast<int>(handle_), F_GETFD);
  return flags >= 0 && !(flags & FD_CLOEXEC);
}

int UdpSocket::ReceiveBufferBytes() const {
  int bytes = 0;
  socklen_t length = sizeof bytes;
  if (handle_ == kClosed ||
      ::getsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) {
    return 0;
  }
  return bytes;
}

bool Resolve(const std::string& host, std::uint16_t port, Address& address, std::string& error) {
  if (!StartWinsock(error)) return false;
  addrinfo hints{};
  // IPv4 only, which is what lets the result be read as a sockaddr_in below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* results = nullptr;
  // An empty host fails without a lookup. The address is written only once all these tests have
  // passed.
  if (!host.empty() && ::getaddrinfo(host.c_str(), nullptr, &hints, &results) == 0 && results && results->ai_addr &&
      results->ai_addrlen >= sizeof(sockaddr_in)) {
    const auto* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    address.address = ntohl(first->sin_addr.s_addr);
    address.port = port;
    ::freeaddrinfo(results);
    return true;
  }
  if (results) ::freeaddrinfo(results);
  error = "cannot resolve '" + host + "'";
  return false;
}

bool SystemRandom(void* bytes, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(bytes);
  while (count > 0) {
    // May return fewer bytes than asked, so the loop moves on by what it got until none are left.
    const ssize_t got = ::getrandom(out, count, 0);
    if (got < 0) {
      // Interrupted by a signal before any byte came: the same request is made again.
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace Net

#endif  // !_WIN32
