/*
 * Builds a zip archive in memory and returns its bytes. One pass over the entries appends each
 * local header, name and body to the output while a second buffer collects the matching central
 * directory records. That buffer goes after the last body, followed by the end record. Nothing
 * depends on the clock, so equal input gives equal headers.
 */
#include "Zip.h"

#include <zlib.h>

#include <stdexcept>

namespace samplepack {

namespace {
constexpr std::uint16_t kDosTime = 0;       // 00:00:00
// Years since 1980 sit above bit 8, the month in bits 5 to 8, the day below: 0x0021 is 0, 1, 1.
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

Bytes Deflate(const Bytes& in) {
  z_stream zs{};
  // Window bits of -15 give raw deflate without zlib's header and trailer, as zip requires.
  if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&zs, static_cast<uLong>(in.size())));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  // One call can finish because the buffer has deflateBound's size; total_out then trims it.
  int rc = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  return out;
}
}  // namespace

Bytes MakeZip(const std::vector<ZipEntry>& entries) {
  Bytes out;
  Bytes central;
  for (const ZipEntry& e : entries) {
    const Bytes& data = *e.data;
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    Bytes packed;
    // Empty data is stored even when deflate is asked for, giving method 0 and two zero sizes.
    bool deflated = e.deflate && !data.empty();
    if (deflated) packed = Deflate(data);
    const Bytes& body = deflated ? packed : data;
    std::uint16_t method = deflated ? 8 : 0;
    // Taken before the local header is appended, so the central record points at its signature.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());

    Put32(out, 0x04034b50);
    Put16(out, method ? 20 : 10);
    Put16(out, 0);
    Put16(out, method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, static_cast<std::uint32_t>(body.size()));
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), body.begin(), body.end());

    Put32(central, 0x02014b50);
    Put16(central, 0x0314);  // made by: Unix
    Put16(central, method ? 20 : 10);
    Put16(central, 0);
    Put16(central, method);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, crc);
    Put32(central, static_cast<std::uint32_t>(body.size()));
    Put32(central, static_cast<std::uint32_t>(data.size()));
    Put16(central, static_cast<std::uint32_t>(e.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    // The Unix mode belongs in the upper half: 0100644 becomes 0x81A40000.
    Put32(central, e.unixMode << 16);
    Put32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

}  // namespace samplepack
