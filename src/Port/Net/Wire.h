#pragma once
// The datagrams of the multiplayer protocol, written and read: "VK", a kind
// byte and the kind's fields, every integer unsigned little-endian, texts
// as a count byte and that many raw bytes. The readers are bounded by the
// datagram's length and keep texts as they came (the transport cleans
// them); `DATA` datagrams carry records, which RecordReader walks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Net {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kProtocolVersion = 1;

enum DatagramKind : std::uint8_t {
  kConnect = 1,
  kAccept = 2,
  kReject = 3,
  kData = 4,
  kPing = 5,
  kPong = 6,
  kLeave = 7,
  kDiscover = 8,
  kReply = 9,
};

enum RecordKind : std::uint8_t {
  kUnreliableRecord = 0,
  kReliableRecord = 1,
  kFragmentRecord = 2,
};

enum RejectCode : std::uint8_t {
  kRejectVersion = 1,
  kRejectFull = 2,
};

constexpr std::size_t kDataLimit = 1200;         // a DATA datagram as built
constexpr std::size_t kDataHeaderSize = 13;      // "VK", kind, token, ack, ack bits
constexpr std::size_t kTokenHeaderSize = 7;      // "VK", kind, token
constexpr std::size_t kUnreliableLimit = 1184;   // 13 + 3 + 1184 = 1200
constexpr std::size_t kPieceSize = 1100;         // a reliable record's data, a piece
constexpr std::size_t kMessageLimit = 8388608;   // 8 MiB
constexpr std::size_t kPieceLimit = 7627;        // pieces of the largest message
constexpr std::size_t kDatagramLimit = 2047;     // the largest datagram taken
constexpr std::size_t kReceiveBuffer = 2048;
constexpr std::size_t kNameLimit = 31;
constexpr std::size_t kReasonLimit = 255;
// The game's own CONNECT and DISCOVER carry zeros up to this size, so that
// a host may answer them in full without answering anyone with more bytes
// than they sent.
constexpr std::size_t kRequestPadding = 48;
constexpr std::size_t kUnreliableRecordHeader = 3;
constexpr std::size_t kReliableRecordHeader = 5;
constexpr std::size_t kFragmentRecordHeader = 9;

// The least length at which a datagram of the kind is read (0 for kinds
// the protocol does not define).
std::size_t LeastLength(std::uint8_t kind);
// At least 3 bytes beginning with "VK".
bool IsDatagram(const std::uint8_t* data, std::size_t size);

struct ConnectDatagram {
  std::uint16_t version = kProtocolVersion;
  std::uint32_t nonce = 0;
  std::string name;
};

struct AcceptDatagram {
  std::uint16_t version = kProtocolVersion;
  std::uint32_t nonce = 0;
  std::uint32_t token = 0;
  std::uint8_t peerId = 0;
  std::string name;
};

struct RejectDatagram {
  std::uint32_t nonce = 0;
  std::uint8_t code = 0;
  std::string reason;
};

struct DataHeader {
  std::uint32_t token = 0;
  std::uint16_t ack = 0;
  std::uint32_t ackBits = 0;
};

struct DiscoverDatagram {
  std::uint16_t version = kProtocolVersion;
  std::uint32_t nonce = 0;
};

struct ReplyDatagram {
  std::uint16_t version = kProtocolVersion;
  std::uint32_t nonce = 0;
  std::uint16_t gamePort = 0;
  std::uint8_t players = 0;
  std::uint8_t maxPlayers = 0;
  std::string name;
};

// The writers cut texts to the limit (or a smaller one), on a character
// boundary; `padTo` fills a request with zeros up to that size.
Bytes WriteConnect(const ConnectDatagram& d, std::size_t padTo = 0);
Bytes WriteAccept(const AcceptDatagram& d, std::size_t nameLimit = kNameLimit);
Bytes WriteReject(const RejectDatagram& d, std::size_t reasonLimit = kReasonLimit);
Bytes WritePing(std::uint8_t kind, std::uint32_t token, std::uint32_t timestamp);  // PING or PONG
Bytes WriteLeave(std::uint32_t token, const std::string& reason);
Bytes WriteDiscover(const DiscoverDatagram& d, std::size_t padTo = 0);
Bytes WriteReply(const ReplyDatagram& d, std::size_t nameLimit = kNameLimit);
// The first `limit` bytes of the text or fewer, not ending inside a UTF-8 sequence.
std::string CutText(const std::string& text, std::size_t limit);

// DATA: the 13-byte header, then records appended one after the other.
void WriteDataHeader(Bytes& out, const DataHeader& header);
void AppendUnreliableRecord(Bytes& out, const std::uint8_t* data, std::size_t size);
void AppendReliableRecord(Bytes& out, std::uint16_t sequence, const std::uint8_t* data, std::size_t size);
void AppendFragmentRecord(Bytes& out, std::uint16_t sequence, std::uint16_t index, std::uint16_t count,
                          const std::uint8_t* data, std::size_t size);

// The readers: false drops the datagram. They check the kind's least
// length and that every text fits; bytes after the last field are ignored.
bool ReadConnect(const std::uint8_t* data, std::size_t size, ConnectDatagram& out);
bool ReadAccept(const std::uint8_t* data, std::size_t size, AcceptDatagram& out);
bool ReadReject(const std::uint8_t* data, std::size_t size, RejectDatagram& out);
bool ReadDiscover(const std::uint8_t* data, std::size_t size, DiscoverDatagram& out);
bool ReadReply(const std::uint8_t* data, std::size_t size, ReplyDatagram& out);
// The token of a DATA, PING, PONG or LEAVE (at least 7 bytes).
bool ReadToken(const std::uint8_t* data, std::size_t size, std::uint32_t& token);
// DATA of at least 13 bytes: token and acknowledgement.
bool ReadDataHeader(const std::uint8_t* data, std::size_t size, DataHeader& out);
// PING or PONG of at least 11 bytes.
bool ReadPing(const std::uint8_t* data, std::size_t size, std::uint32_t& token, std::uint32_t& timestamp);
// LEAVE of at least 7 bytes; `reason` is empty when it is missing, longer
// than what remains or empty (the peer then left for the reason "left").
bool ReadLeave(const std::uint8_t* data, std::size_t size, std::uint32_t& token, std::string& reason);

// One record of a DATA datagram; the data points into the datagram.
struct Record {
  std::uint8_t kind = 0;
  std::uint16_t sequence = 0;
  std::uint16_t pieceIndex = 0;
  std::uint16_t pieceCount = 0;
  const std::uint8_t* data = nullptr;
  std::uint16_t size = 0;
};

// The records of a DATA datagram in order, from offset 13. A record kind
// above 2, a record cut short, a reliable record or piece above 1100 bytes
// or an unreliable one above 1184 ends the reading; the records before it
// stay read.
class RecordReader {
 public:
  RecordReader(const std::uint8_t* datagram, std::size_t size);
  bool Next(Record& record);
  // Whether the reading ended exactly at the datagram's end.
  bool AtEnd() const { return at_ == size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_;
  bool stopped_ = false;
};

}  // namespace Net
