#pragma once
// Packages for the package, install and extract tests: zips of given
// entries, manifests of given string pools, the sample packages' own
// key-file checksums, and the standard output stream captured.

#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Port/Package/Apk.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"
#include "Zip.h"

namespace pkgtest {

using samplepack::Bytes;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Entry {
  std::string name;
  Bytes data;
  bool deflate = true;
  std::uint32_t unixMode = 0100644;
};

inline Bytes ZipOf(const std::vector<Entry>& entries) {
  std::vector<samplepack::ZipEntry> list;
  for (const Entry& e : entries) list.push_back({e.name, &e.data, e.deflate, e.unixMode});
  return samplepack::MakeZip(list);
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  vktest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline void WriteZip(const std::string& path, const std::vector<Entry>& entries) { WriteBytes(path, ZipOf(entries)); }

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Pool fields of a PoolDocument: the chunk starts at 8, its header is 28 bytes.
constexpr std::size_t kPool = 8;
constexpr std::size_t kOffsets = kPool + 28;

// A binary XML document that holds only a string pool.
inline Bytes PoolDocument(const std::vector<std::string>& strings, bool utf8) {
  Bytes pool = samplepack::StringPoolChunk(strings, utf8);
  Bytes doc = {0x03, 0x00, 0x08, 0x00, 0, 0, 0, 0};
  std::uint32_t size = static_cast<std::uint32_t>(8 + pool.size());
  for (int i = 0; i < 4; ++i) doc[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  doc.insert(doc.end(), pool.begin(), pool.end());
  return doc;
}

// The key-file tables with the sample packages' own checksums, so that an
// unchanged sample package is an unchanged 2.0.1 package.
struct SampleTables {
  std::vector<samplepack::KeyFileCrc> crcs[Port::kGameCount];
  std::vector<Port::KeyFile> rows[Port::kGameCount];
  Port::KeyFileTables tables;

  SampleTables() {
    for (int g = 0; g < Port::kGameCount; ++g) {
      crcs[g] = samplepack::KeyFileCrcs(samplepack::Build(g));
      for (const auto& c : crcs[g]) rows[g].push_back({c.path.c_str(), c.crc32, true});
      tables[g] = {rows[g].data(), static_cast<int>(rows[g].size())};
    }
  }
  SampleTables(const SampleTables&) = delete;
  SampleTables& operator=(const SampleTables&) = delete;
};

// Everything written to the standard output stream (fd 1) while it lives.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::string name = vktest::TempFileTemplate("vkstdout");
    int fd = mkstemp(name.data());
    file_ = name;
    std::fflush(stdout);
    saved_ = dup(1);
    dup2(fd, 1);
    close(fd);
#ifdef _WIN32
    _setmode(1, _O_BINARY);  // line ends as written
#endif
  }
  ~StdoutCapture() { Take(); }
  std::string Take() {
    if (!done_) {
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      text_ = vktest::ReadFile(file_);
      std::remove(file_.c_str());
      done_ = true;
    }
    return text_;
  }

 private:
  int saved_ = -1;
  std::string file_;
  bool done_ = false;
  std::string text_;
};

}  // namespace pkgtest
