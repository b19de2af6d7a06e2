#pragma once
// The ground of the multiplayer transport: IPv4 addresses, the system's
// non-blocking UDP socket (SocketLinux.cpp beside SocketWindows.cpp), the
// network clock, and the services the transport shares with the session
// layer (Services.cpp): starting the socket library, error texts, name
// resolution, the texts that travel in datagrams, random numbers and the
// budget of the log lines a peer's datagrams cause. Main thread only.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace Net {

// An IPv4 address and a UDP port, both in host byte order: a.b.c.d is
// a << 24 | b << 16 | c << 8 | d. Network order is only met at the socket calls.
struct Address {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  friend bool operator==(const Address&, const Address&) = default;
};

constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;  // 255.255.255.255
constexpr std::uint32_t kLoopbackAddress = 0x7F000001u;   // 127.0.0.1

constexpr std::uint32_t MakeAddress(unsigned a, unsigned b, unsigned c, unsigned d) {
  return static_cast<std::uint32_t>(a << 24 | b << 16 | c << 8 | d);
}

// "a.b.c.d:port".
std::string FormatAddress(const Address& address);

// Seconds since the first call, on the monotonic clock (0 at the first call).
double Now();
// Tests run the network on a clock of their own: while set, Now() is the
// value the pointer shows; null gives the monotonic clock back.
void SetClockForTest(const double* seconds);

// A datagram socket as the transport uses it: the system's UDP socket, or
// one of the in-memory network of the tests (MemoryNetwork.h).
class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;
  // Binds the port (0: any free one); closes first when open. False with
  // the reason in `error`, and nothing left open.
  virtual bool Open(std::uint16_t port, std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The bound port as the system reports it; 0 while closed.
  virtual std::uint16_t Port() const = 0;
  // The local address it is bound to; 0 for every local address.
  virtual std::uint32_t BoundAddress() const = 0;
  // True when every byte was taken.
  virtual bool SendTo(const Address& to, const std::uint8_t* data, std::size_t size) = 0;
  // The datagram's length; 0 when closed or nothing is pending; -1 when the
  // receive failed, the datagram was empty or it filled the whole buffer
  // (it is then lost).
  virtual int ReceiveFrom(Address& from, std::uint8_t* buffer, std::size_t capacity) = 0;
};

// A non-blocking IPv4 UDP socket with broadcast allowed, never inherited
// by a started process.
class UdpSocket final : public DatagramSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() override { Close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool Open(std::uint16_t port, std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return handle_ != kClosed; }
  std::uint16_t Port() const override { return port_; }
  std::uint32_t BoundAddress() const override { return boundAddress_; }
  bool SendTo(const Address& to, const std::uint8_t* data, std::size_t size) override;
  int ReceiveFrom(Address& from, std::uint8_t* buffer, std::size_t capacity) override;

  // Whether a process started now would inherit the handle.
  bool InheritedByChildren() const;
  // The receive buffer the system gave the socket, in bytes (Linux holds
  // what it grants below net.core.rmem_max); 0 while closed.
  int ReceiveBufferBytes() const;

 private:
  static constexpr std::intptr_t kClosed = -1;  // also Windows' INVALID_SOCKET
  std::intptr_t handle_ = kClosed;
  std::uint16_t port_ = 0;
  std::uint32_t boundAddress_ = 0;
};

// The local address sockets bind to: 0, every local address, in the
// program; the tests bind 127.0.0.1 only, so that nothing of theirs listens
// beyond the machine.
void SetBindAddressForTest(std::uint32_t address);
std::uint32_t BindAddress();

// Starts the socket library once a run (Windows Sockets 2.2; nothing to do
// elsewhere). False with "WSAStartup failed (N)" in `error`; the next call
// tries again.
bool StartWinsock(std::string& error);
// How often the socket library was asked to start in this process.
int WinsockStartCalls();
// The system's start of its socket library: 0, or the code of its failure
// (SocketLinux.cpp, SocketWindows.cpp).
int StartSocketLibrary();
// Tests: the library's start made by `start` in place of the system's
// (null: the system's again), and the start forgotten, so that the next
// StartWinsock asks again.
void SetSocketLibraryStartForTest(int (*start)());
// "error N", the last socket error of this thread.
std::string SocketErrorText();
// Why a port could not be bound, in words where the system's code says
// why ("UDP port 27015 is in use by another program"), else "cannot use UDP
// port 27015: error N" (`inUse`, `refused`: the system's code meant so).
std::string BindErrorText(std::uint16_t port, bool inUse, bool refused);
// The first IPv4 address of the host text (a dotted address is itself),
// with the port. False with "cannot resolve 'HOST'", the address unchanged.
bool Resolve(const std::string& host, std::uint16_t port, Address& address, std::string& error);

// A player's name: bytes below 32 and 127 skipped, at most 31 bytes, no
// incomplete UTF-8 sequence at its end; `fallback` when nothing is left.
std::string CleanPlayerName(const std::uint8_t* bytes, std::size_t count, const std::string& fallback);
std::string CleanPlayerName(const std::string& name, const std::string& fallback);
// A text taken from a datagram (names at most 31 bytes, reasons 255):
// CleanPlayerName's rules within `limit`, and well-formed UTF-8 without
// control or direction characters: a byte that is not part of a
// well-formed sequence becomes "?", the C1 controls and the direction
// controls (U+202A-U+202E, U+2066-U+2069) are removed.
std::string CleanWireText(const std::uint8_t* bytes, std::size_t count, std::size_t limit,
                          const std::string& fallback);
std::string CleanWireText(const std::string& text, std::size_t limit, const std::string& fallback);

// The network code's one MT19937, seeded on first use from the random
// device and the clock; the loss test draws from it.
std::mt19937& Generator();
void SetGeneratorSeedForTest(std::uint32_t seed);
// A non-zero number from the system's random source (tokens and nonces).
std::uint32_t RandomToken();
// Tests: the numbers RandomToken draws, from `draw` in place of the
// system's random source (null: the system's again).
void SetTokenDrawsForTest(std::uint32_t (*draw)());
// Fills the bytes from the system's random source; false when it failed.
bool SystemRandom(void* bytes, std::size_t count);

// A line a peer's datagrams caused (with its newline), written to the
// error stream within that peer's budget: 50 in a burst, 20 a second, then
// one line that says how many were left out.
void PeerLog(int peer, const std::string& line);
// Tests: every peer's budget as at the start of the run.
void ResetPeerLogForTest();

}  // namespace Net
