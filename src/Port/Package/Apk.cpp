// Opening a player's package: an APK, or a bundle (.xapk, .apks, .apkm or
// any other zip) whose game APK is copied out first; and the string pool
// of the APK's binary AndroidManifest.xml.
#include "Port/Package/Apk.h"

#include <SDL3/SDL.h>

#include <cstring>
#include <memory>

#include "Port/System/Paths.h"

namespace Port {

namespace {

// Opens a player's file as a zip and hands the APK it finds to CheckApk. A zip with the manifest
// at its top level is checked directly; otherwise one .apk entry is picked, streamed into the
// temporary folder and checked from there. The manifest reader walks the string pool through a
// bounds-checked view and returns the distinct strings. Problems come back as a message in the
// candidate or as an empty set.
constexpr const char* kManifestName = "AndroidManifest.xml";
constexpr zip_uint64_t kMaxManifestSize = 4u * 1024 * 1024;
constexpr std::uint64_t kMaxPoolStrings = 100000;
constexpr std::size_t kMaxStringBytes = 255;
constexpr std::size_t kCopyBufferSize = 1024 * 1024;

// Little-endian reads that count as 0 beyond the buffer.
struct BoundedBuffer {
  // Held by reference, so the vector must outlive this view and keep its size.
  const std::vector<unsigned char>& bytes;
  std::uint64_t size() const { return bytes.size(); }
  std::uint32_t U8(std::uint64_t at) const { return at < size() ? bytes[at] : 0; }
  std::uint32_t U16(std::uint64_t at) const {
    if (at + 2 > size()) return 0;
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8);
  }
  std::uint32_t U32(std::uint64_t at) const {
    // All four bytes must be there: with only three left the result is 0, not a partial value.
    if (at + 4 > size()) return 0;
    return U16(at) | (U16(at + 2) << 16);
  }
};

// Reads the string at p, whose byte length is stored in one or two bytes. With 0x81 0x02 the
// length is (1 << 8) | 2 = 258, which the caller then drops as over 255. An empty string succeeds
// here and is dropped by the caller too.
bool ReadUtf8String(const BoundedBuffer& buf, std::uint64_t p, std::string& out) {
  if (p >= buf.size()) return false;
  // The length in UTF-16 units, one or two bytes; not needed.
  std::uint64_t q = p + ((buf.U8(p) & 0x80) ? 2 : 1);
  if (q >= buf.size()) return false;
  std::uint32_t b0 = buf.U8(q);
  std::uint64_t length = b0 & 0x7F;
  std::uint64_t start = q + 1;
  if (b0 & 0x80) {
    length = (length << 8) | buf.U8(q + 1);
    start = q + 2;
  }
  // Without this check the assign below would read past the buffer on a false length.
  if (start + length > buf.size()) return false;
  out.assign(reinterpret_cast<const char*>(buf.bytes.data() + start), static_cast<std::size_t>(length));
  return true;
}

bool ReadUtf16String(const BoundedBuffer& buf, std::uint64_t p, std::string& out) {
  if (p + 2 > buf.size()) return false;
  std::uint32_t u0 = buf.U16(p);
  std::uint64_t length = u0;
  std::uint64_t d = p + 2;
  // The top bit marks a length spread over two units: 0x8001 then 0x0002 gives 65538, and the text
  // starts four bytes in rather than two.
  if (u0 & 0x8000) {
    length = (static_cast<std::uint64_t>(u0 & 0x7FFF) << 16) | buf.U16(p + 2);
    d = p + 4;
  }
  if (length == 0 || d + 1 >= buf.size()) return false;
  out.clear();
  for (std::uint64_t k = 0; k < length; ++k) {
    std::uint64_t at = d + 2 * k;
    // A length that runs past the buffer keeps the units read so far, unlike the UTF-8 reader,
    // which refuses the string.
    if (at + 2 > buf.size()) break;
    // Anything past 255 bytes is dropped by the caller anyway.
    if (out.size() > kMaxStringBytes) break;
    std::uint32_t unit = buf.U16(at);
    // One byte per unit: a character outside ASCII becomes '?', and a surrogate pair becomes two.
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return true;
}

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_close(z);
  }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle OpenZip(const std::string& path) {
  int error = 0;
  return ZipHandle(zip_open(path.c_str(), ZIP_RDONLY, &error));
}

bool EndsWith(const std::string& text, const char* tail) {
  std::size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The bundle entry most likely to be the game APK, or -1.
zip_int64_t ChooseGameApk(zip_t* bundle) {
  const std::string ids[kGameCount] = {GetGameInfo(0).packageId, GetGameInfo(1).packageId};
  zip_int64_t best = -1;
  int bestScore = -1;
  zip_uint64_t bestSize = 0;
  zip_int64_t count = zip_get_num_entries(bundle, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(bundle, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    if (!(st.valid & ZIP_STAT_NAME) || st.name == nullptr) continue;
    std::string name = st.name;
    if (name.size() <= 3 || !EndsWith(name, ".apk")) continue;
    int score = 0;
    // A package id anywhere in the entry's path outranks base.apk, which outranks any other .apk,
    // whatever their sizes.
    if (name.find(ids[0]) != std::string::npos || name.find(ids[1]) != std::string::npos) {
      score = 2;
    } else if (name.find("base.apk") != std::string::npos) {
      score = 1;
    }
    zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // Size only decides between equal scores, and on equal sizes the earlier entry stays. Two
    // unmatched APKs of 5 MB and 80 MB give the 80 MB one.
    if (score > bestScore || (score == bestScore && size > bestSize)) {
      best = i;
      bestScore = score;
      bestSize = size;
    }
  }
  return best;
}

// Streams one entry into a new file; false (and no file) on any failure.
bool CopyEntry(zip_t* archive, zip_int64_t index, const std::string& target) {
  zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  SDL_IOStream* out = entry ? SDL_IOFromFile(target.c_str(), "wb") : nullptr;
  bool ok = entry != nullptr && out != nullptr;
  if (ok) {
    std::vector<unsigned char> buffer(kCopyBufferSize);
    for (;;) {
      zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
      if (n <= 0) break;
      if (SDL_WriteIO(out, buffer.data(), static_cast<std::size_t>(n)) != static_cast<std::size_t>(n)) {
        ok = false;
        break;
      }
    }
  }
  // Closing can still fail to write buffered data, so its result counts as part of the copy.
  if (out != nullptr && !SDL_CloseIO(out)) ok = false;
  if (entry != nullptr) zip_fclose(entry);
  // Only a target that was opened here is removed; if opening failed, whatever stands at that path
  // is left alone.
  if (!ok && out != nullptr) SDL_RemovePath(target.c_str());
  return ok;
}

}  // namespace

KeyFileTables GameKeyFileTables() {
  KeyFileTables tables;
  // The tables point at the game table's rows and do not copy them.
  for (int g = 0; g < kGameCount; ++g) tables[g] = {GetGameInfo(g).keyFiles, GetGameInfo(g).keyFileCount};
  return tables;
}

std::set<std::string> ReadManifestStrings(zip_t* archive) {
  std::set<std::string> strings;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(archive, kManifestName, 0, &st) != 0) return strings;
  // The size is checked before the buffer is allocated, so a huge declared size costs no memory.
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxManifestSize) return strings;

  zip_file_t* entry = zip_fopen(archive, kManifestName, 0);
  if (entry == nullptr) return strings;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(st.size), 0);
  zip_int64_t read = bytes.empty() ? 0 : zip_fread(entry, bytes.data(), bytes.size());
  zip_fclose(entry);
  if (!bytes.empty() && read != static_cast<zip_int64_t>(bytes.size())) return strings;

  BoundedBuffer buf{bytes};
  if (buf.size() < 8 || buf.U16(0) != 0x0003) return strings;
  // The 16-bit value at offset 2 is where the string pool starts; the pool's fields below are read
  // relative to it.
  std::uint64_t h = buf.U16(2);
  if (buf.size() < h + 2 || buf.U16(h) != 0x0001) return strings;
  if (buf.size() < h + 12) return strings;
  std::uint64_t count = buf.U32(h + 8);
  bool utf8 = (buf.U32(h + 16) & 0x100) != 0;
  std::uint64_t stringsStart = buf.U32(h + 20);
  std::uint64_t poolHeader = buf.U16(h + 2);

  std::string text;
  for (std::uint64_t i = 0; i < count && i < kMaxPoolStrings; ++i) {
    // The offset table follows the pool's header, four bytes a string. With h = 8 and a header of
    // 28, string 2 has its offset at 8 + 28 + 8 = 44; that offset counts from stringsStart.
    const std::uint64_t entry = h + poolHeader + 4 * i;
    std::uint64_t p = h + stringsStart + buf.U32(entry);
    bool ok = utf8 ? ReadUtf8String(buf, p, text) : ReadUtf16String(buf, p, text);
    if (ok && !text.empty() && text.size() <= kMaxStringBytes) strings.insert(text);
    // Every later offset lies beyond the buffer too and reads as 0: the
    // same string again, so a short pool with a large count ends here.
    if (entry + 4 > buf.size()) break;
  }
  return strings;
}

ApkCandidate OpenApk(const std::string& path, const std::string& tempFolder) {
  return OpenApk(path, tempFolder, GameKeyFileTables());
}

bool OpensAsPackage(const std::string& path) { return OpenZip(path) != nullptr; }

ApkCandidate OpenApk(const std::string& path, const std::string& tempFolder, const KeyFileTables& tables) {
  ApkCandidate candidate;
  ZipHandle archive = OpenZip(path);
  if (!archive) {
    candidate.message = kNotAPackage;
    return candidate;
  }
  // Set only once the zip has opened, so an empty path tells the caller the file was no zip.
  candidate.path = path;
  if (zip_name_locate(archive.get(), kManifestName, 0) >= 0) {
    CheckApk(archive.get(), candidate, tables);
    return candidate;
  }

  // A bundle: copy its game APK out.
  std::string copy;
  zip_int64_t chosen = ChooseGameApk(archive.get());
  if (chosen >= 0 && EnsureDirectory(tempFolder)) {
    // The name is fixed, so another bundle opened with the same temporary folder overwrites this
    // copy.
    std::string target = tempFolder + "/bundle-game.apk";
    if (CopyEntry(archive.get(), chosen, target)) copy = target;
  }
  archive.reset();
  if (copy.empty()) {
    candidate.message = "That archive holds no Android app (no AndroidManifest.xml, no .apk inside).";
    return candidate;
  }
  candidate.path = copy;
  // Ownership is set before the copy is opened, so the holder deletes it even when the open below
  // fails.
  candidate.ownsTemporaryFile = true;
  candidate.fromBundle = true;
  ZipHandle inner = OpenZip(copy);
  if (!inner) {
    candidate.message = "The APK inside that bundle cannot be opened.";
    return candidate;
  }
  CheckApk(inner.get(), candidate, tables);
  return candidate;
}

ApkCandidate CheckPackage(const std::string& package, const std::string& tempFolder) {
  return OpenApk(package, tempFolder);
}

}  // namespace Port
