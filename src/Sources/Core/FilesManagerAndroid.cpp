#include "Core/FilesManagerAndroid.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/Log.h"

namespace {

constexpr std::size_t kInputSize = 16384;

// What an open handler holds. A deflated entry is read as its compressed
// bytes and inflated here: libzip's own stream would also sum its CRC,
// which it compares only when a read starts at the end of the entry, and
// the reads here stop at the size (the sums were a third of the time of a
// package's files read whole). Other entries go through libzip's stream.
struct Entry {
  zip_file_t* stream = nullptr;
  zip_uint64_t index = 0;
  bool deflated = false;
  bool inflating = false;  // the inflater is set up
  bool ended = false;      // the deflated data is done, or broken
  z_stream inflater{};
  unsigned char input[kInputSize];

  ~Entry() {
    if (inflating) inflateEnd(&inflater);
    if (stream) zip_fclose(stream);
  }
};

Entry* EntryOf(const FileHandler& file) { return static_cast<Entry*>(file.handle); }

std::vector<unsigned char>& Scratch() {
  thread_local std::vector<unsigned char> scratch(65536);
  return scratch;
}

// Inflates up to count bytes; fewer at the end of the data or when it is
// broken or cut short.
std::size_t Inflate(Entry& e, unsigned char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count && !e.ended) {
    if (e.inflater.avail_in == 0) {
      const zip_int64_t got = zip_fread(e.stream, e.input, sizeof e.input);
      if (got <= 0) {
        e.ended = true;
        break;
      }
      e.inflater.next_in = e.input;
      e.inflater.avail_in = static_cast<uInt>(got);
    }
    const std::size_t room = std::min<std::size_t>(count - done, 1u << 30);
    e.inflater.next_out = out + done;
    e.inflater.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&e.inflater, Z_NO_FLUSH);
    done += room - e.inflater.avail_out;
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) e.ended = true;
  }
  return done;
}

}  // namespace

FilesManagerAndroid::~FilesManagerAndroid() { CloseArchive(); }

void FilesManagerAndroid::CloseArchive() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  entries_.clear();
}

bool FilesManagerAndroid::Init(const char* packagePath) {
  if (!packagePath) return false;
  CloseArchive();
  packagePath_ = packagePath;
  int error = 0;
  archive_ = zip_open(packagePath, ZIP_RDONLY, &error);
  if (!archive_) {
    LOG_E("Failed to open package ZIP (self or OBB) at '%s'. Error code: %d.", packagePath, error);
    return false;
  }
  // The entries by file name, so that an open is one lookup instead of a
  // walk of the whole directory; the first entry of a name wins.
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  entries_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
    if (!name) continue;
    const char* slash = std::strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    if (entries_.find(std::string_view(base)) != entries_.end()) continue;
    EntryInfo info;
    info.index = index;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) == 0) {
      if (stat.valid & ZIP_STAT_SIZE) info.size = static_cast<std::int64_t>(stat.size);
      info.deflated = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_DEFLATE &&
                      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method == ZIP_EM_NONE;
    }
    entries_.emplace(base, info);
  }
  return CheckForAssetFolders();
}

// Opens the entry's stream from its start: its compressed bytes with a
// fresh inflater, or libzip's stream of its contents.
bool FilesManagerAndroid::OpenStream(void* opened) const {
  Entry& e = *static_cast<Entry*>(opened);
  if (e.stream) zip_fclose(e.stream);
  e.stream = zip_fopen_index(archive_, e.index, e.deflated ? ZIP_FL_COMPRESSED : 0);
  if (!e.stream) return false;
  e.ended = false;
  if (!e.deflated) return true;
  e.inflater.next_in = nullptr;
  e.inflater.avail_in = 0;
  if (e.inflating) return inflateReset(&e.inflater) == Z_OK;
  e.inflating = inflateInit2(&e.inflater, -MAX_WBITS) == Z_OK;
  return e.inflating;
}

bool FilesManagerAndroid::OpenFileOfType(FileHandler& file, const char* name, const char* type, bool /*flag*/) {
  if (!archive_ || !name || !type) return false;
  // name + "." + type, on the stack for names of every length a handler holds.
  char stackKey[256];
  std::string longKey;
  const std::size_t nameLength = std::strlen(name), typeLength = std::strlen(type);
  std::string_view key;
  if (nameLength + typeLength + 1 <= sizeof stackKey) {
    std::memcpy(stackKey, name, nameLength);
    stackKey[nameLength] = '.';
    std::memcpy(stackKey + nameLength + 1, type, typeLength);
    key = std::string_view(stackKey, nameLength + typeLength + 1);
  } else {
    longKey = std::string(name) + "." + type;
    key = longKey;
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    file.handle = nullptr;
    return false;
  }
  auto* entry = new Entry;
  entry->index = it->second.index;
  entry->deflated = it->second.deflated;
  if (!OpenStream(entry)) {
    delete entry;
    file.handle = nullptr;
    return false;
  }
  SetOpened(file, entry, name, type, it->second.size);
  return true;
}

void FilesManagerAndroid::CloseFile(FileHandler& file) {
  delete EntryOf(file);
  file.handle = nullptr;
  file.size = -1;
}

std::size_t FilesManagerAndroid::ReadSome(FileHandler& file, void* destination, std::size_t count) const {
  Entry* entry = EntryOf(file);
  if (!entry || !entry->stream) return 0;
  auto* out = static_cast<unsigned char*>(destination);
  if (entry->deflated) return Inflate(*entry, out, count);
  std::size_t done = 0;
  while (done < count) {
    zip_int64_t got = zip_fread(entry->stream, out + done, count - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool FilesManagerAndroid::ReadFile(FileHandler& file, void* destination, std::size_t count) const {
  if (!file.handle) return false;
  if (count == 0) return true;
  if (!destination) return false;
  return ReadSome(file, destination, count) == count;
}

bool FilesManagerAndroid::ReadRleFile(FileHandler& file, void* destination, std::size_t destinationSize) const {
  if (!file.handle) return false;
  return DecodeRle([&](void* out, std::size_t n) { return ReadSome(file, out, n); }, destination, destinationSize);
}

void FilesManagerAndroid::SkipBytes(FileHandler& file, int count) const {
  std::vector<unsigned char>& scratch = Scratch();
  std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
  while (left > 0) {
    std::size_t n = std::min(left, scratch.size());
    if (ReadSome(file, scratch.data(), n) != n) return;
    left -= n;
  }
}

bool FilesManagerAndroid::SeekFile(FileHandler& file, std::int64_t offset) const {
  Entry* entry = EntryOf(file);
  if (!entry || !archive_ || offset < 0) return false;
  // A compressed entry cannot seek: open it again and read up to the offset.
  if (!OpenStream(entry)) {
    if (entry->stream) zip_fclose(entry->stream);
    entry->stream = nullptr;
    return false;
  }
  std::vector<unsigned char>& scratch = Scratch();
  std::int64_t left = offset;
  while (left > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(scratch.size())));
    if (ReadSome(file, scratch.data(), n) != n) return false;
    left -= static_cast<std::int64_t>(n);
  }
  return true;
}
