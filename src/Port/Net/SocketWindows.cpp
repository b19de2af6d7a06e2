/*
 * Sends and receives datagrams through Windows Sockets, looks up IPv4 addresses and draws bytes
 * from the system's random generator. Open and Resolve go through StartWinsock first, because the
 * library refuses socket calls until WSAStartup has succeeded. Open stores the socket in the
 * object only after the bind, so an earlier failure leaves the object closed; SendTo and
 * ReceiveFrom then use it until Close. Failed socket calls copy their code into a thread-local
 * value for SocketErrorText. Sizes are checked or capped before they are narrowed to the types the
 * system calls take.
 */
#include "Port/Net/Socket.h"

// The Windows forms of the socket layer (Windows Sockets 2); SocketLinux.cpp
// holds the Linux ones.
#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif
#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace Net {

namespace {

constexpr int kBufferBytes = 1 << 20;
// A copy, because the code WSAGetLastError returns may be replaced by a later socket call on the
// thread.
thread_local int g_lastError = 0;

sockaddr_in ToSockaddr(std::uint32_t address, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(port);
  return to;
}

// The shared header keeps the handle as a signed integer so that it needs no Windows type; this
// turns it back for the calls.
SOCKET AsSocket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

int StartSocketLibrary() {
  WSADATA data;
  // WSAStartup returns its failure code directly instead of through WSAGetLastError, so
  // StartWinsock puts this result into its own message.
  return WSAStartup(MAKEWORD(2, 2), &data);
}

std::string SocketErrorText() { return "error " + std::to_string(g_lastError); }

bool UdpSocket::Open(std::uint16_t port, std::string& error) {
  Close();
  if (!StartWinsock(error)) return false;
  // The handle is made non-inheritable from the start, so no process started in between can
  // receive it.
  const SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    g_lastError = WSAGetLastError();
    error = "socket: " + SocketErrorText();
    return false;
  }
  // Results ignored: a socket that cannot take one of these still works.
  u_long nonBlocking = 1;
  (void)ioctlsocket(s, FIONBIO, &nonBlocking);
  // A datagram sent to a closed port must not fail the next receive.
  BOOL report = FALSE;
  // WSAIoctl demands a place for the byte count when no overlapped structure is given, though the
  // value is not used here.
  DWORD returned = 0;
  (void)WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  const BOOL on = TRUE;
  (void)setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  (void)setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&kBufferBytes), sizeof kBufferBytes);
  (void)setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kBufferBytes), sizeof kBufferBytes);
  const std::uint32_t bindAddress = BindAddress();
  const sockaddr_in at = ToSockaddr(bindAddress, port);
  if (bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    // Read before closesocket, which may replace it, and before BindErrorText, which may print it.
    g_lastError = WSAGetLastError();
    error = BindErrorText(port, g_lastError == WSAEADDRINUSE, g_lastError == WSAEACCES);
    closesocket(s);
    return false;
  }
  sockaddr_in bound{};
  int length = sizeof bound;
  // For port 0 this is how the number the system picked becomes known; if the call fails, the
  // requested port is kept.
  port_ = getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == 0 ? ntohs(bound.sin_port) : port;
  handle_ = static_cast<std::intptr_t>(s);
  boundAddress_ = bindAddress;
  return true;
}

void UdpSocket::Close() {
  if (handle_ != kClosed) closesocket(AsSocket(handle_));
  // Back to the closed state, so a second Close does nothing and Port() returns 0.
  handle_ = kClosed;
  port_ = 0;
  boundAddress_ = 0;
}

bool UdpSocket::SendTo(const Address& to, const std::uint8_t* data, std::size_t size) {
  // sendto takes an int length, so a larger size is refused before the cast. Neither refusal here
  // touches the stored error.
  if (handle_ == kClosed || size > 0x7FFFFFFF) return false;
  const sockaddr_in at = ToSockaddr(to.address, to.port);
  const int sent = sendto(AsSocket(handle_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                          reinterpret_cast<const sockaddr*>(&at), sizeof at);
  if (sent == SOCKET_ERROR) g_lastError = WSAGetLastError();
  // Success means the whole datagram was taken, so a smaller count is also false.
  return sent != SOCKET_ERROR && static_cast<std::size_t>(sent) == size;
}

int UdpSocket::ReceiveFrom(Address& from, std::uint8_t* buffer, std::size_t capacity) {
  if (handle_ == kClosed) return 0;
  sockaddr_in sender{};
  int length = sizeof sender;
  // The length is an int here too: a larger capacity is capped, and the check for a full buffer
  // below compares with this capped size.
  const int room = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
  const int got = recvfrom(AsSocket(handle_), reinterpret_cast<char*>(buffer), room, 0,
                           reinterpret_cast<sockaddr*>(&sender), &length);
  if (got == SOCKET_ERROR) {
    g_lastError = WSAGetLastError();
    // WSAEMSGSIZE: larger than the buffer, and lost.
    return g_lastError == WSAEWOULDBLOCK ? 0 : -1;
  }
  // A datagram that exactly fills the buffer is refused, as on Linux, so the buffer needs one byte
  // more than the largest datagram expected. `from` is still unchanged at this point.
  if (got == 0 || got >= room) return -1;
  from.address = ntohl(sender.sin_addr.s_addr);
  from.port = ntohs(sender.sin_port);
  return got;
}

bool UdpSocket::InheritedByChildren() const {
  if (handle_ == kClosed) return false;
  DWORD flags = 0;
  // A failed query counts as not inherited.
  return GetHandleInformation(reinterpret_cast<HANDLE>(handle_), &flags) && (flags & HANDLE_FLAG_INHERIT);
}

int UdpSocket::ReceiveBufferBytes() const {
  int bytes = 0;
  int length = sizeof bytes;
  // Closed and failed queries both give 0, so 0 does not tell which it was.
  if (handle_ == kClosed ||
      getsockopt(AsSocket(handle_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &length) != 0) {
    return 0;
  }
  return bytes;
}

bool Resolve(const std::string& host, std::uint16_t port, Address& address, std::string& error) {
  if (!StartWinsock(error)) return false;
  addrinfo hints{};
  // Limits the results to IPv4, so the first one can be read as a sockaddr_in.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* results = nullptr;
  // An empty host is refused before the lookup, because getaddrinfo on Windows may resolve an
  // empty name to the machine's own addresses.
  if (!host.empty() && getaddrinfo(host.c_str(), nullptr, &hints, &results) == 0 && results && results->ai_addr &&
      results->ai_addrlen >= sizeof(sockaddr_in)) {
    const auto* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    address.address = ntohl(first->sin_addr.s_addr);
    address.port = port;
    freeaddrinfo(results);
    return true;
  }
  // Reached with a list only when its first entry did not pass the tests above.
  if (results) freeaddrinfo(results);
  error = "cannot resolve '" + host + "'";
  return false;
}

bool SystemRandom(void* bytes, std::size_t count) {
  // The length parameter has 32 bits, so a larger count fails instead of being cut. The null
  // algorithm handle is only valid together with the system-preferred flag, and a status of 0 or
  // more means success.
  return count <= 0xFFFFFFFFu &&
         BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), static_cast<ULONG>(count),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

}  // namespace Net

#endif  // _WIN32
