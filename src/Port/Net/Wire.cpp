/*
 * Turns the protocol's datagrams into bytes and back one field at a time, so neither struct layout
 * nor the machine's byte order reaches the network. The writers for whole datagrams start a new
 * buffer and append fields; the matching readers check the length once and then take the fields
 * from fixed offsets. A data datagram is built in steps instead: header first, then records
 * appended to the same buffer, which the receiving side walks with RecordReader. Only RecordReader
 * keeps state, a position in a datagram it does not own.
 */
#include "Port/Net/Wire.h"

namespace Net {

namespace {

void Put8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Lowest byte first: 0x11223344 goes out as 44 33 22 11.
void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
// The count is a single byte, so `limit` must not exceed 255. The text is cut before the count is
// written, which keeps the count equal to the bytes that follow.
void PutText(Bytes& out, const std::string& text, std::size_t limit) {
  const std::string cut = CutText(text, limit);
  out.push_back(static_cast<std::uint8_t>(cut.size()));
  out.insert(out.end(), cut.begin(), cut.end());
}
void PutBytes(Bytes& out, const std::uint8_t* data, std::size_t size) {
  if (size) out.insert(out.end(), data, data + size);
}

Bytes Start(std::uint8_t kind) { return Bytes{'V', 'K', kind}; }

// Only grows the buffer: with the default `padTo` of 0, or a datagram already that long, nothing
// changes.
void Pad(Bytes& out, std::size_t padTo) {
  if (out.size() < padTo) out.resize(padTo, 0);
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The datagram is of this kind and at least its least length.
bool Opens(const std::uint8_t* data, std::size_t size, std::uint8_t kind) {
  // IsDatagram comes first because it guarantees that data[2] exists. The least length covers the
  // fixed fields, so readers that pass this test use their offsets without further checks.
  return IsDatagram(data, size) && data[2] == kind && size >= LeastLength(kind);
}

// The text whose count byte is at `at`; false when it does not fit.
bool GetText(const std::uint8_t* data, std::size_t size, std::size_t at, std::string& out) {
  if (at >= size) return false;
  const std::size_t n = data[at];
  // With the count at offset 9, a count of 3 needs 13 bytes, so a 12-byte datagram is refused.
  // `out` is left unchanged on failure.
  if (at + 1 + n > size) return false;
  out.assign(reinterpret_cast<const char*>(data + at + 1), n);
  return true;
}

}  // namespace

// Each length is the 3 opening bytes, the fixed fields and, where a text is required, its count
// byte: CONNECT is 3 + 2 + 4 + 1 = 10. LEAVE leaves the count byte out, because its reason may be
// missing. A change to a writer's fields must be repeated here and in the reader's offsets.
std::size_t LeastLength(std::uint8_t kind) {
  switch (kind) {
    case kConnect: return 10;
    case kAccept: return 15;
    case kReject: return 9;
    case kData: return 13;
    case kPing:
    case kPong: return 11;
    case kLeave: return 7;
    case kDiscover: return 9;
    case kReply: return 14;
    default: return 0;
  }
}

bool IsDatagram(const std::uint8_t* data, std::size_t size) {
  return size > 2 && data[0] == 'V' && data[1] == 'K';
}

std::string CutText(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The text is longer than `limit` here, so index `limit` is valid. The cast keeps bytes from
  // 0x80 up from comparing as negative.
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // When the first byte left out continues a sequence that opens among the
  // last kept ones, that sequence goes too.
  std::size_t start = limit;
  while (start > 0 && limit - start < 3 && byte(start) >= 0x80 && byte(start) <= 0xBF) --start;
  // For bytes 61 62 C3 A9 and limit 3, the search steps back from A9 to C3 at index 2; that
  // sequence claims 2 bytes and would end at 4, so only the first 2 bytes are kept. A sequence
  // that ends by the limit stays whole, and without a lead byte nearby the cut is exactly at the
  // limit.
  if (start < limit && byte(start) >= 0xC0) {
    const std::size_t claimed = byte(start) >= 0xF0 ? 4 : byte(start) >= 0xE0 ? 3 : 2;
    if (start + claimed > limit) return text.substr(0, start);
  }
  return text.substr(0, limit);
}

Bytes WriteConnect(const ConnectDatagram& d, std::size_t padTo) {
  Bytes out = Start(kConnect);
  Put16(out, d.version);
  Put32(out, d.nonce);
  PutText(out, d.name, kNameLimit);
  Pad(out, padTo);
  return out;
}

Bytes WriteAccept(const AcceptDatagram& d, std::size_t nameLimit) {
  Bytes out = Start(kAccept);
  Put16(out, d.version);
  Put32(out, d.nonce);
  Put32(out, d.token);
  Put8(out, d.peerId);
  // The caller can only lower the limit; a larger value than kNameLimit has no effect.
  PutText(out, d.name, nameLimit < kNameLimit ? nameLimit : kNameLimit);
  return out;
}

Bytes WriteReject(const RejectDatagram& d, std::size_t reasonLimit) {
  Bytes out = Start(kReject);
  Put32(out, d.nonce);
  Put8(out, d.code);
  PutText(out, d.reason, reasonLimit < kReasonLimit ? reasonLimit : kReasonLimit);
  return out;
}

// `kind` is written as given and must be kPing or kPong, the two that ReadPing accepts.
Bytes WritePing(std::uint8_t kind, std::uint32_t token, std::uint32_t timestamp) {
  Bytes out = Start(kind);
  Put32(out, token);
  Put32(out, timestamp);
  return out;
}

Bytes WriteLeave(std::uint32_t token, const std::string& reason) {
  Bytes out = Start(kLeave);
  Put32(out, token);
  PutText(out, reason, kReasonLimit);
  return out;
}

Bytes WriteDiscover(const DiscoverDatagram& d, std::size_t padTo) {
  Bytes out = Start(kDiscover);
  Put16(out, d.version);
  Put32(out, d.nonce);
  Pad(out, padTo);
  return out;
}

Bytes WriteReply(const ReplyDatagram& d, std::size_t nameLimit) {
  Bytes out = Start(kReply);
  Put16(out, d.version);
  Put32(out, d.nonce);
  Put16(out, d.gamePort);
  Put8(out, d.players);
  Put8(out, d.maxPlayers);
  PutText(out, d.name, nameLimit < kNameLimit ? nameLimit : kNameLimit);
  return out;
}

// Appends to what `out` holds, so the buffer must be empty beforehand: RecordReader counts its 13
// bytes from the datagram's start.
void WriteDataHeader(Bytes& out, const DataHeader& header) {
  out.push_back('V');
  out.push_back('K');
  Put8(out, kData);
  Put32(out, header.token);
  Put16(out, header.ack);
  Put32(out, header.ackBits);
}

// The size is narrowed to 16 bits and no limit is applied here. A record above kUnreliableLimit
// would make RecordReader::Next stop, losing the records behind it too.
void AppendUnreliableRecord(Bytes& out, const std::uint8_t* data, std::size_t size) {
  Put8(out, kUnreliableRecord);
  Put16(out, static_cast<std::uint16_t>(size));
  PutBytes(out, data, size);
}

void AppendReliableRecord(Bytes& out, std::uint16_t sequence, const std::uint8_t* data, std::size_t size) {
  Put8(out, kReliableRecord);
  Put16(out, sequence);
  Put16(out, static_cast<std::uint16_t>(size));
  PutBytes(out, data, size);
}

void AppendFragmentRecord(Bytes& out, std::uint16_t sequence, std::uint16_t index, std::uint16_t count,
                          const std::uint8_t* data, std::size_t size) {
  Put8(out, kFragmentRecord);
  Put16(out, sequence);
  Put16(out, index);
  Put16(out, count);
  Put16(out, static_cast<std::uint16_t>(size));
  PutBytes(out, data, size);
}

// When the name does not fit, version and nonce have already been stored, so `out` means nothing
// after a false result. The other readers that end with a text behave alike.
bool ReadConnect(const std::uint8_t* data, std::size_t size, ConnectDatagram& out) {
  if (!Opens(data, size, kConnect)) return false;
  out.version = Get16(data + 3);
  out.nonce = Get32(data + 5);
  return GetText(data, size, 9, out.name);
}

bool ReadAccept(const std::uint8_t* data, std::size_t size, AcceptDatagram& out) {
  if (!Opens(data, size, kAccept)) return false;
  out.version = Get16(data + 3);
  out.nonce = Get32(data + 5);
  out.token = Get32(data + 9);
  out.peerId = data[13];
  return GetText(data, size, 14, out.name);
}

bool ReadReject(const std::uint8_t* data, std::size_t size, RejectDatagram& out) {
  if (!Opens(data, size, kReject)) return false;
  out.nonce = Get32(data + 3);
  out.code = data[7];
  return GetText(data, size, 8, out.reason);
}

bool ReadDiscover(const std::uint8_t* data, std::size_t size, DiscoverDatagram& out) {
  if (!Opens(data, size, kDiscover)) return false;
  out.version = Get16(data + 3);
  out.nonce = Get32(data + 5);
  return true;
}

bool ReadReply(const std::uint8_t* data, std::size_t size, ReplyDatagram& out) {
  if (!Opens(data, size, kReply)) return false;
  out.version = Get16(data + 3);
  out.nonce = Get32(data + 5);
  out.gamePort = Get16(data + 9);
  out.players = data[11];
  out.maxPlayers = data[12];
  return GetText(data, size, 13, out.name);
}

// The kind is not checked, so the caller must look at it first: in a CONNECT these four bytes
// would be the version and half of the nonce.
bool ReadToken(const std::uint8_t* data, std::size_t size, std::uint32_t& token) {
  if (!IsDatagram(data, size) || size < kTokenHeaderSize) return false;
  token = Get32(data + 3);
  return true;
}

bool ReadDataHeader(const std::uint8_t* data, std::size_t size, DataHeader& out) {
  if (!Opens(data, size, kData)) return false;
  out.token = Get32(data + 3);
  out.ack = Get16(data + 7);
  out.ackBits = Get32(data + 9);
  return true;
}

bool ReadPing(const std::uint8_t* data, std::size_t size, std::uint32_t& token, std::uint32_t& timestamp) {
  // Two kinds are accepted, so the test is spelled out instead of using Opens; 11 is the least
  // length of both.
  if (!IsDatagram(data, size) || (data[2] != kPing && data[2] != kPong) || size < 11) return false;
  token = Get32(data + 3);
  timestamp = Get32(data + 7);
  return true;
}

bool ReadLeave(const std::uint8_t* data, std::size_t size, std::uint32_t& token, std::string& reason) {
  if (!Opens(data, size, kLeave)) return false;
  token = Get32(data + 3);
  // A bad reason does not cancel the leave. The clear is needed because GetText leaves the
  // caller's old text in place when it fails.
  if (!GetText(data, size, 7, reason)) reason.clear();
  return true;
}

// The datagram must outlive the reader and its records, which point into it. One shorter than the
// header starts at its own end, so the first Next returns false.
RecordReader::RecordReader(const std::uint8_t* datagram, std::size_t size)
    : data_(datagram), size_(size), at_(size < kDataHeaderSize ? size : kDataHeaderSize) {}

bool RecordReader::Next(Record& record) {
  if (stopped_ || at_ >= size_) return false;
  const std::uint8_t* p = data_ + at_;
  const std::size_t left = size_ - at_;
  // Clears fields left by the previous record, since not every kind fills them all.
  record = Record{};
  record.kind = p[0];
  std::size_t header = 0;
  std::size_t limit = 0;
  switch (record.kind) {
    case kUnreliableRecord:
      header = kUnreliableRecordHeader;
      limit = kUnreliableLimit;
      // Leaves the switch before reading past the end; the test after the switch then stops the
      // reader.
      if (left < header) break;
      record.size = Get16(p + 1);
      break;
    case kReliableRecord:
      header = kReliableRecordHeader;
      limit = kPieceSize;
      if (left < header) break;
      record.sequence = Get16(p + 1);
      record.size = Get16(p + 3);
      break;
    case kFragmentRecord:
      header = kFragmentRecordHeader;
      limit = kPieceSize;
      if (left < header) break;
      record.sequence = Get16(p + 1);
      record.pieceIndex = Get16(p + 3);
      record.pieceCount = Get16(p + 5);
      record.size = Get16(p + 7);
      break;
    default:
      stopped_ = true;
      return false;
  }
  // The header test must come first, or the unsigned `left - header` would wrap round. After a
  // stop at_ still points at the refused record, so AtEnd is false.
  if (left < header || record.size > limit || left - header < record.size) {
    stopped_ = true;
    return false;
  }
  record.data = p + header;
  // An unreliable record of 20 bytes at offset 13 moves the position to 13 + 3 + 20 = 36. Even an
  // empty record advances by its header, so a loop over Next ends.
  at_ += header + record.size;
  return true;
}

}  // namespace Net
