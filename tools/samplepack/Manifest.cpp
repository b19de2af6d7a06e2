// The binary XML form of AndroidManifest.xml: an XML document chunk with a
// UTF-16 string pool, a resource map and the manifest element.
#include "SamplePack.h"

namespace samplepack {

namespace {
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
void Set32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes StringPool(const std::vector<std::string>& strings) {
  Bytes data;
  std::vector<std::uint32_t> offsets;
  for (const std::string& s : strings) {
    offsets.push_back(static_cast<std::uint32_t>(data.size()));
    Put16(data, static_cast<std::uint32_t>(s.size()));
    for (unsigned char c : s) Put16(data, c);
    Put16(data, 0);
  }
  while (data.size() % 4) data.push_back(0);
  const std::uint32_t header = 28;
  Bytes pool;
  Put16(pool, 0x0001);
  Put16(pool, header);
  Put32(pool, 0);  // size, set below
  Put32(pool, static_cast<std::uint32_t>(strings.size()));
  Put32(pool, 0);  // styles
  Put32(pool, 0);  // flags: UTF-16
  Put32(pool, header + 4 * static_cast<std::uint32_t>(strings.size()));
  Put32(pool, 0);
  for (std::uint32_t o : offsets) Put32(pool, o);
  pool.insert(pool.end(), data.begin(), data.end());
  Set32(pool, 4, static_cast<std::uint32_t>(pool.size()));
  return pool;
}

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
  // Attribute names first, in resource-id order, as the build tools write them.
  enum { kVersionCode, kVersionName, kAndroid, kUri, kPackage, kManifest, kPackageValue, kVersionValue };
  std::vector<std::string> strings = {"versionCode", "versionName", "android",
                                      "http://schemas.android.com/apk/res/android",
                                      "package", "manifest", packageId, versionName};
  const std::uint32_t none = 0xffffffff;

  Bytes body = StringPool(strings);
  // Resource map: android:versionCode, android:versionName.
  Put16(body, 0x0180);
  Put16(body, 8);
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
  attribute(kUri, kVersionCode, none, 0x10, static_cast<std::uint32_t>(versionCode));
  attribute(kUri, kVersionName, kVersionValue, 0x03, kVersionValue);
  attribute(none, kPackage, kPackageValue, 0x03, kPackageValue);
  Node(body, 0x0102, element);

  Bytes end;
  Put32(end, none);
  Put32(end, kManifest);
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
