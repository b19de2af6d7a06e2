#include "Core/FilesManagerAndroid.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/Log.h"

namespace {

// What an open handler holds: the entry stream and the entry, so that a
// seek can open it again.
struct Entry {
  zip_file_t* stream;
  zip_uint64_t index;
};

Entry* EntryOf(const FileHandler& file) { return static_cast<Entry*>(file.handle); }

std::vector<unsigned char>& Scratch() {
  thread_local std::vector<unsigned char> scratch(65536);
  return scratch;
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
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) continue;
    const char* slash = std::strrchr(name, '/');
    entries_.emplace(slash ? slash + 1 : name, static_cast<zip_uint64_t>(i));
  }
  return CheckForAssetFolders();
}

bool FilesManagerAndroid::OpenFileOfType(FileHandler& file, const char* name, const char* type, bool /*flag*/) {
  if (!archive_ || !name || !type) return false;
  std::string key = std::string(name) + "." + type;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    file.handle = nullptr;
    return false;
  }
  zip_file_t* stream = zip_fopen_index(archive_, it->second, 0);
  if (!stream) {
    file.handle = nullptr;
    return false;
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::int64_t size = -1;
  if (zip_stat_index(archive_, it->second, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    size = static_cast<std::int64_t>(stat.size);
  }
  SetOpened(file, new Entry{stream, it->second}, name, type, size);
  return true;
}

void FilesManagerAndroid::CloseFile(FileHandler& file) {
  if (Entry* entry = EntryOf(file)) {
    if (entry->stream) zip_fclose(entry->stream);
    delete entry;
  }
  file.handle = nullptr;
  file.size = -1;
}

std::size_t FilesManagerAndroid::ReadSome(FileHandler& file, void* destination, std::size_t count) const {
  Entry* entry = EntryOf(file);
  if (!entry || !entry->stream) return 0;
  auto* out = static_cast<unsigned char*>(destination);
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
  if (entry->stream) zip_fclose(entry->stream);
  entry->stream = zip_fopen_index(archive_, entry->index, 0);
  if (!entry->stream) return false;
  std::vector<unsigned char>& scratch = Scratch();
  std::int64_t left = offset;
  while (left > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(scratch.size())));
    if (ReadSome(file, scratch.data(), n) != n) return false;
    left -= static_cast<std::int64_t>(n);
  }
  return true;
}
