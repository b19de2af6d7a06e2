/*
 * Keeps the table of loaded GL textures and counts who holds each one. Load is the way in: a known
 * name only gains a holder, otherwise a free or new entry is filled from a texture file or, when
 * no file opens, from the memory registry. An entry with an empty name is free, and FreeEntry
 * brings it back to that state when the last holder goes. boundTexture remembers the id bound last
 * so that repeated binds can be skipped. ReloadAllTextures sends the used entries through Load
 * again with reloading set, which keeps ids and holders.
 */
#include "Core/TextureManager.h"

#include <algorithm>
#include <cstring>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/TextureFile.h"

namespace {

// The opened file as a byte source for the readers. The size is known for
// every file the files manager opens, so a read past the end is refused
// before it starts.
class FileSource : public texturefile::Source {
 public:
  explicit FileSource(FileHandler& file) : file_(file), size_(FilesManager::GetInstance().GetFileSize(file)) {}
  bool Read(void* destination, std::size_t count) override {
    if (size_ >= 0 && static_cast<std::uint64_t>(Remaining()) < count) return false;
    if (!FilesManager::GetInstance().ReadFile(file_, destination, count)) return false;
    position_ += static_cast<std::int64_t>(count);
    return true;
  }
  void Skip(std::size_t count) override {
    if (!count) return;
    FilesManager::GetInstance().SkipBytes(file_, static_cast<int>(count));
    position_ += static_cast<std::int64_t>(count);
  }
  std::int64_t Remaining() const override {
    if (size_ < 0) return -1;
    // Skip does not check the end, so position_ can pass size_; that counts as nothing left rather
    // than a negative number.
    return position_ >= size_ ? 0 : size_ - position_;
  }

 private:
  FileHandler& file_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

GLenum PixelFormat(texturefile::PixelKind kind) {
  switch (kind) {
    case texturefile::PixelKind::Luminance: return GL_LUMINANCE;
    case texturefile::PixelKind::Rgb: return GL_RGB;
    default: return GL_RGBA;
  }
}

// Uploads level 0 of the bound texture. Rows are tightly packed, so the
// unpack alignment is 1 for the upload (an RGB row of odd width is not a
// multiple of 4 bytes) and put back afterwards.
void Upload(const texturefile::Image& image) {
  if (image.kind == texturefile::PixelKind::None) return;
  if (image.kind == texturefile::PixelKind::Compressed) {
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, image.internalFormat, image.width, image.height, 0,
                           static_cast<GLsizei>(image.pixels.size()), image.pixels.data());
    return;
  }
  // 4 is GL's initial value. With it, an RGB row of width 3 (9 bytes) would be read as 12.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum format = PixelFormat(image.kind);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
               image.pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Counts by exact flags value, not by shared bits: requests with 2, 4, 2 leave a count of 2 for
// flags 2 and of 1 for flags 4, in the order first asked for.
void AddHolder(TextureRecord& entry, std::uint32_t flags) {
  for (auto& holder : entry.holders) {
    if (holder.first == flags) {
      ++holder.second;
      return;
    }
  }
  entry.holders.emplace_back(flags, 1);
}

}  // namespace

TextureManager* TextureManager::GetInstance() {
  static TextureManager* instance = new TextureManager();
  return instance;
}

TextureManager::TextureManager() { textures.reserve(512); }

int TextureManager::GetTextureIndexByName(const char* name) const {
  if (!name) {
    LOG_W("null 'name' value passed!");
    return -1;
  }
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (!textures[i].name.empty() && textures[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int TextureManager::AddTexture(const char* name, std::uint32_t ownerFlags) { return Load(name, ownerFlags, false); }

int TextureManager::AddOptionalTexture(const char* name, std::uint32_t ownerFlags) {
  return Load(name, ownerFlags, true);
}

// A free entry becomes used when its name is set, which happens only after its pixels were loaded,
// so a failure removes nothing from the table and other ids do not shift.
int TextureManager::Load(const char* name, std::uint32_t ownerFlags, bool optional) {
  if (!name || !*name) return -1;
  int id = GetTextureIndexByName(name);
  // During a reload a known name must go on to the loading code, and gains no holder.
  if (id >= 0 && !reloading) {
    AddHolder(textures[static_cast<std::size_t>(id)], ownerFlags);
    return id;
  }
  if (id < 0) {
    for (std::size_t i = 0; i < textures.size(); ++i) {
      if (textures[i].name.empty()) {
        id = static_cast<int>(i);
        break;
      }
    }
    if (id < 0) {
      textures.emplace_back();
      id = static_cast<int>(textures.size() - 1);
    }
  }
  // Loading may append entries elsewhere; look the entry up by id each time.
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  bool opened = false;
  // The order is the preference: the first type that opens wins, and later ones are not tried even
  // if it turns out damaged.
  for (const char* preferred : {"pkm", "vdthd", "vdt"}) {
    if (files.OpenFileWithType(file, name, preferred, true)) {
      opened = true;
      break;
    }
  }
  TextureRecord& entry = textures[static_cast<std::size_t>(id)];
  if (opened) {
    entry.ownerFlags = ownerFlags;
    int result = LoadTextureFile(file, entry);
    // LoadTextureFile bound a new GL object directly, even when it failed afterwards, so the
    // remembered id no longer matches GL.
    boundTexture = -1;
    files.CloseFile(file);
    switch (result) {
      case texturefile::kLoaded:
        entry.name = name;
        // A first load starts with one holder; a reload keeps the counts, or later releases would
        // free the texture too early.
        if (!reloading || entry.holders.empty()) {
          entry.holders.clear();
          AddHolder(entry, ownerFlags);
        }
        return id;
      case texturefile::kNoMemory: LOG_E("Couldn't allocate memory for texture '%s'!", name); break;
      case texturefile::kUnsupported: LOG_E("Unsupported format of texture '%s'!", name); break;
      default: LOG_E("Failed to read from texture file '%s'!", name); break;
    }
    // Gives back the GL object and the entry. In a reload the entry keeps its name and holders, so
    // its id is not handed to another texture.
    if (!reloading) FreeEntry(entry);
    return -1;
  }
  // Reached only when no file opened; a damaged file does not fall back to the registry.
  if (LoadMemoryTexture(name, ownerFlags, entry)) {
    boundTexture = -1;
    if (!reloading || entry.holders.empty()) {
      entry.holders.clear();
      AddHolder(entry, ownerFlags);
    }
    return id;
  }
  if (!optional) {
    LOG_E("Texture '%s' not found!", name);
  }
  return -1;
}

int TextureManager::LoadTextureFile(FileHandler& file, TextureRecord& entry) {
  glGenTextures(1, &entry.texture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

  FileSource source(file);
  texturefile::Image image;
  texturefile::Result result =
      texturefile::ReadTexture(FilesManager::GetInstance().GetFileType(file), source, image);
  if (result != texturefile::kLoaded) return result;
  Upload(image);
  // Half sizes: a 256x128 image is kept as 128x64, and an odd 5 becomes 2.
  entry.width = image.width / 2;
  entry.height = image.height / 2;
  glGetError();
  return texturefile::kLoaded;
}

bool TextureManager::LoadMemoryTexture(const char* name, std::uint32_t ownerFlags, TextureRecord& entry) {
  auto& registry = GetMemoryTextureRegistry();
  auto it = registry.find(name);
  if (it == registry.end()) return false;
  const MemoryTexture& image = it->second;
  // Negative sizes are refused before the casts, which would turn them into huge values. A 16x16
  // image must have exactly 1024 bytes, as GL reads that many from the pointer whatever the vector
  // holds.
  if (image.width < 0 || image.height < 0 ||
      static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) * 4 != image.pixels.size())
    return false;
  glGenTextures(1, &entry.texture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Four-byte pixels make each row a multiple of 4, so the default unpack alignment fits. The
  // registry keeps its pixels, which lets a reload upload them again.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  entry.name = name;
  entry.width = image.width / 2;
  entry.height = image.height / 2;
  entry.ownerFlags = ownerFlags;
  return true;
}

// A load that failed leaves the entry free, its GL object gone.
void TextureManager::FreeEntry(TextureRecord& entry) {
  if (entry.texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &entry.texture);
  }
  entry.texture = 0;
  entry.name.clear();
  entry.holders.clear();
}

bool TextureManager::BindTexture(int id) {
  if (id == boundTexture) return true;
  if (id < 0 || static_cast<std::size_t>(id) >= textures.size() || textures[static_cast<std::size_t>(id)].name.empty())
    return false;
  glBindTexture(GL_TEXTURE_2D, textures[static_cast<std::size_t>(id)].texture);
  boundTexture = id;
  return true;
}

bool TextureManager::ReleaseTexture(int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= textures.size()) return false;
  TextureRecord& entry = textures[static_cast<std::size_t>(id)];
  if (entry.name.empty()) return false;
  // Let go of the newest hold; others keep the texture alive.
  if (!entry.holders.empty()) {
    // With flags 1 held once and then flags 2 held twice, three calls are needed: flags 2 drops to
    // 1, then goes, then flags 1 goes and the texture is freed.
    auto& last = entry.holders.back();
    if (--last.second <= 0) entry.holders.pop_back();
    if (!entry.holders.empty()) return true;
  }
  FreeEntry(entry);
  if (boundTexture == id) boundTexture = -1;
  return true;
}

void TextureManager::ReleaseTexturesWithFlags(std::uint32_t mask) {
  for (std::size_t i = 0; i < textures.size(); ++i) {
    TextureRecord& entry = textures[i];
    if (entry.name.empty()) continue;
    // Taken before the erase, because a list emptied by it releases the texture, while one that
    // was empty all along goes by ownerFlags.
    bool held = !entry.holders.empty();
    auto& holders = entry.holders;
    // Removes a matching holder whatever its count. Mask 6 drops flags 2 and 4 but not 1, and
    // flags 0 match no mask.
    holders.erase(std::remove_if(holders.begin(), holders.end(),
                                 [mask](const auto& holder) { return (holder.first & mask) != 0; }),
                  holders.end());
    bool release = held ? holders.empty() : (entry.ownerFlags & mask) != 0;
    if (!release) continue;
    FreeEntry(entry);
    if (boundTexture == static_cast<int>(i)) boundTexture = -1;
  }
}

void TextureManager::ReleaseAllTextures() {
  for (auto& entry : textures) {
    if (!entry.name.empty()) FreeEntry(entry);
  }
  boundTexture = -1;
}

bool TextureManager::GetTextureSize(int id, int& width, int& height) const {
  if (id < 0 || static_cast<std::size_t>(id) >= textures.size()) return false;
  width = textures[static_cast<std::size_t>(id)].width;
  height = textures[static_cast<std::size_t>(id)].height;
  return true;
}

void TextureManager::ReloadAllTextures() {
  LOG_I("begin");
  reloading = true;
  boundTexture = -1;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (textures[i].name.empty()) continue;
    // A copy, because Load assigns the name to this same entry from the pointer it was given.
    std::string name = textures[i].name;
    AddTexture(name.c_str(), textures[i].ownerFlags);
  }
  reloading = false;
  LOG_I("end");
}

std::map<std::string, MemoryTexture>& GetMemoryTextureRegistry() {
  static auto* registry = new std::map<std::string, MemoryTexture>();
  return *registry;
}

void RegisterMemoryTexture(const std::string& name, int width, int height, std::vector<std::uint8_t>&& pixels) {
  MemoryTexture& entry = GetMemoryTextureRegistry()[name];
  entry.width = width;
  entry.height = height;
  entry.pixels = std::move(pixels);
  // A moved-from vector is valid but its contents are unspecified; clear makes the promised empty
  // state certain.
  pixels.clear();
}
