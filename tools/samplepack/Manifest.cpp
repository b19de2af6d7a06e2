// The binary XML form of AndroidManifest.xml: an XML document chunk with a
// string pool (UTF-16 as the build tools write it, or UTF-8), a resource
// map and the manifest element.
#include "SamplePack.h"

namespace samplepack {

namespace {
// Keeps only the low 16 bits of v, low byte first; Put32 builds on this by sending the low half
// before the high half.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
// Overwrites four bytes that already exist and never grows the buffer, so at + 4 must not exceed
// out.size().
void Set32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// UTF-8 text as UTF-16 units (invalid bytes pass through as one unit each).
std::vector<std::uint16_t> Utf16Units(const std::string& s) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0) {
      n = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      n = 2;
      cp = c & 0x1F;
    }
    // A sequence that would run past the end of the string falls back to one unit holding the lead
    // byte. Otherwise each following byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (n > 1 && i + n <= s.size()) {
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    } else {
      n = 1;
      cp = c;
    }
    // Code points above 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, giving 0xD83D and
    // 0xDE00. They therefore count as two units in the string lengths.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 | (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
    i += n;
  }
  return units;
}

void PutUtf16String(Bytes& data, const std::string& s) {
  std::vector<std::uint16_t> units = Utf16Units(s);
  std::uint32_t n = static_cast<std::uint32_t>(units.size());
  // The top bit of the first length word marks the two-word form, so a single word can hold at
  // most 0x7FFF. For example, 0x12345 units are written as 0x8001, 0x2345.
  if (n > 0x7FFF) {
    Put16(data, 0x8000 | (n >> 16));
    Put16(data, n & 0xFFFF);
  } else {
    Put16(data, n);
  }
  for (std::uint16_t u : units) Put16(data, u);
  Put16(data, 0);
}

// Lengths above 0x7F take two bytes, high part first with its top bit set: 300 (0x12C) becomes
// 0x81, 0x2C. The two bytes have room for 15 bits, so n must stay within 0x7FFF.
void PutUtf8Length(Bytes& data, std::size_t n) {
  if (n > 0x7F) data.push_back(static_cast<std::uint8_t>(0x80 | ((n >> 8) & 0x7F)));
  data.push_back(static_cast<std::uint8_t>(n & 0xFF));
}

void PutUtf8String(Bytes& data, const std::string& s) {
  // The UTF-8 form carries two lengths, UTF-16 units and then bytes; a two-byte character such as
  // C3 A9 counts as 1 and 2.
  PutUtf8Length(data, Utf16Units(s).size());
  PutUtf8Length(data, s.size());
  data.insert(data.end(), s.begin(), s.end());
  data.push_back(0);
}

}  // namespace

Bytes StringPoolChunk(const std::vector<std::string>& strings, bool utf8) {
  Bytes data;
  std::vector<std::uint32_t> offsets;
  for (const std::string& s : strings) {
    // Offsets count from the start of the string data, not of the chunk.
    offsets.push_back(static_cast<std::uint32_t>(data.size()));
    if (utf8) PutUtf8String(data, s);
    else PutUtf16String(data, s);
  }
  while (data.size() % 4) data.push_back(0);
  // Must equal the bytes written before the offset table: two 16-bit and six 32-bit fields.
  const std::uint32_t header = 28;
  Bytes pool;
  Put16(pool, 0x0001);
  Put16(pool, header);
  Put32(pool, 0);  // size, set below
  Put32(pool, static_cast<std::uint32_t>(strings.size()));
  Put32(pool, 0);  // styles
  Put32(pool, utf8 ? 0x100 : 0);
  // String data starts after the offset table; with 8 strings that is 28 + 32 = 60.
  Put32(pool, header + 4 * static_cast<std::uint32_t>(strings.size()));
  Put32(pool, 0);
  for (std::uint32_t o : offsets) Put32(pool, o);
  pool.insert(pool.end(), data.begin(), data.end());
  Set32(pool, 4, static_cast<std::uint32_t>(pool.size()));
  return pool;
}

namespace {

// The stored size covers the 16 header bytes as well as ext.
void Node(Bytes& out, std::uint16_t type, const Bytes& ext) {
  Put16(out, type);
  Put16(out, 16);
  Put32(out, 16 + static_cast<std::uint32_t>(ext.size()));
  Put32(out, 1);           // line
  Put32(out, 0xffffffff);  // no comment
  out.insert(out.end(), ext.begin(), ext.end());
}
}  // namespace

Bytes BinaryManifest(const std::string& packageId, const std::string& versionName, int versionCode) {
  return BinaryManifest(packageId, versionName, versionCode, ManifestOptions{});
}

Bytes BinaryManifest(const std::string& packageId, const std::string& versionName, int versionCode,
                     const ManifestOptions& options) {
  // Attribute names first, in resource-id order, as the build tools write them.
  enum { kVersionCode, kVersionName, kAndroid, kUri, kPackage, kManifest, kPackageValue, kVersionValue };
  // The order must match the enum above, whose values serve as string indexes. Extra strings go at
  // the end so that these indexes don't shift.
  std::vector<std::string> strings = {"versionCode", "versionName", "android",
                                      "http://schemas.android.com/apk/res/android",
                                      "package", "manifest", packageId, versionName};
  strings.insert(strings.end(), options.extraStrings.begin(), options.extraStrings.end());
  const std::uint32_t none = 0xffffffff;

  Bytes body = StringPoolChunk(strings, options.utf8);
  // Resource map: android:versionCode, android:versionName.
  Put16(body, 0x0180);
  Put16(body, 8);
  // Chunk size: 8 header bytes plus two ids. Ids pair with strings by position, so versionCode and
  // versionName must stay the pool's first two strings.
  Put32(body, 16);
  Put32(body, 0x0101021b);
  Put32(body, 0x0101021c);

  Bytes ns;
  Put32(ns, kAndroid);
  Put32(ns, kUri);
  Node(body, 0x0100, ns);

  Bytes element;
  Put32(element, none);
  Put32(element, kManifest);
  // Attributes begin 20 bytes into the element's data, and each takes 20 bytes; the 3 that follows
  // must match the number of attribute calls below.
  Put16(element, 20);
  Put16(element, 20);
  Put16(element, 3);
  Put16(element, 0);
  Put16(element, 0);
  Put16(element, 0);
  auto attribute = [&](std::uint32_t nsIndex, std::uint32_t name, std::uint32_t raw, std::uint8_t type,
                       std::uint32_t data) {
    Put32(element, nsIndex);
    Put32(element, name);
    Put32(element, raw);
    Put16(element, 8);
    element.push_back(0);
    element.push_back(type);
    Put32(element, data);
  };
  // An integer value has no raw string, while string values (type 0x03) give the same pool index
  // as both raw text and data.
  attribute(kUri, kVersionCode, none, 0x10, static_cast<std::uint32_t>(versionCode));
  attribute(kUri, kVersionName, kVersionValue, 0x03, kVersionValue);
  attribute(none, kPackage, kPackageValue, 0x03, kPackageValue);
  Node(body, 0x0102, element);

  Bytes end;
  Put32(end, none);
  Put32(end, kManifest);
  // The element closes before the namespace that encloses it, and the namespace's end node repeats
  // the bytes of its start.
  Node(body, 0x0103, end);
  Node(body, 0x0101, ns);

  Bytes doc;
  Put16(doc, 0x0003);
  Put16(doc, 8);
  Put32(doc, 8 + static_cast<std::uint32_t>(body.size()));
  doc.insert(doc.end(), body.begin(), body.end());
  return doc;
}

}  // namespace samplepack
