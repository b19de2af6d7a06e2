// The scripts' own pictures: a name a mod gives becomes a GL texture, read
// from the mod's folder or else from the game's files by base name, and is
// cached by mod and name for the rest of the run, failures included. Each
// entry (its record and key, and the texture's pixels) counts against the
// scripts' memory limit, so a script asking for new names every frame
// cannot grow the cache without bound.
#include <SDL3/SDL_video.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Port/Mods/Image.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Scripts {

std::map<std::string, ScriptImage> images;

namespace {

constexpr const char* kNotFound = "not found in the mod or the game's files";
constexpr const char* kCacheFull = "not loaded: the scripts' memory limit is reached (no more pictures are cached)";
int g_sideLimit = 0;
// The answer for a name refused for want of memory, which is not cached.
ScriptImage g_refused;
// The mods whose refusal for want of memory was logged, by id.
std::set<std::string> g_refusalsLogged;

// A cache entry's charge: the map's node with its key, and the texture's
// pixels at four bytes each.
constexpr std::uint64_t kNodeBytes = sizeof(std::map<std::string, ScriptImage>::value_type) + 4 * sizeof(void*);
std::uint64_t TextureBytes(int width, int height) {
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}
std::uint64_t EntryBytes(const std::string& key, const ScriptImage& image) {
  return kNodeBytes + key.size() + (image.texture != 0 ? TextureBytes(image.width, image.height) : 0);
}
// The bytes fit in what the memory limit leaves the running mod.
bool Fits(std::uint64_t bytes) { return MemoryFits(CurrentMod(), bytes); }
// The same, after a full collection when they do not fit at once, as
// Lua's own allocator does before it gives up: what the scripts no longer
// reach is not held against them. (Inside a finalizer Lua does not collect.)
bool FitsAfterCollecting(std::uint64_t bytes) {
  if (Fits(bytes)) return true;
  if (state == nullptr) return false;
  lua_gc(state, LUA_GCCOLLECT);
  return Fits(bytes);
}

// A name that stays inside the folder it is looked for in: relative, no
// drive colon, no "..", and (so that it means one file on both systems)
// none of the names Windows keeps for its devices.
bool AcceptableName(const char* name) {
  const std::size_t size = std::strlen(name);
  if (size == 0 || name[0] == '/' || name[0] == '\\') return false;
  if (std::strchr(name, ':') != nullptr || std::strstr(name, "..") != nullptr) return false;
  return IsModFileName(name, size);
}

// The last path element of the name; empty when it ends with a separator.
std::string BaseName(const char* name) {
  const char* base = name;
  for (const char* c = name; *c; ++c) {
    if (*c == '/' || *c == '\\') base = c + 1;
  }
  return base;
}

enum class Found { kBytes, kMissing, kRefused };

// The mod's own file: its bytes, none there, or a file whose path leads out
// of the mod's folder through a link (refused like a name with "..").
Found ReadModFile(const std::string& folder, const char* name, std::vector<std::uint8_t>& bytes) {
  const std::string path = JoinName(folder, name, std::strlen(name));
  const std::string resolved = Port::System::ResolvedPath(path);
  if (resolved.empty()) return Found::kMissing;
  const std::string root = Port::System::ResolvedPath(folder);
  if (root.empty() || !Port::IsInside(resolved, root)) return Found::kRefused;
  if (KindInside(path, root) != ModPathKind::kFile) return Found::kMissing;
  return Port::ReadFileBytes(path.c_str(), path.size(), bytes) ? Found::kBytes : Found::kMissing;
}

// The game's file of the name's base name, when the game reads a data folder.
bool ReadGameFile(const char* name, std::vector<std::uint8_t>& bytes) {
  auto* loose = dynamic_cast<Port::LooseFilesManager*>(FilesManager::GetInstalled());
  if (!loose) return false;
  const std::string base = BaseName(name);
  if (base.empty()) return false;
  const std::string path = loose->LookupPath(base);
  return !path.empty() && Port::ReadFileBytes(path.c_str(), path.size(), bytes);
}

// The picture as a texture of the current context, the bound texture and
// the unpack alignment as they were afterwards. False, with the reason and
// no texture made, when there is no context, the picture is larger than
// the driver's textures or the driver refuses it.
bool Upload(const Port::Image& picture, ScriptImage& record, std::string& reason) {
  if (SDL_GL_GetCurrentContext() == nullptr) {
    reason = "no graphics context to load it into";
    return false;
  }
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (g_sideLimit > 0 && g_sideLimit < largest) largest = g_sideLimit;
  if (picture.width > largest || picture.height > largest) {
    char text[160];
    std::snprintf(text, sizeof text, "%d x %d pixels is larger than the graphics driver's textures (at most %d)",
                  picture.width, picture.height, largest);
    reason = text;
    return false;
  }
  // Errors left by others are not this upload's.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture.pixels.data());
  const GLenum error = glGetError();
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  if (error != GL_NO_ERROR || texture == 0) {
    if (texture != 0) glDeleteTextures(1, &texture);
    char text[96];
    std::snprintf(text, sizeof text, "the graphics driver refused it (GL error 0x%04x)", static_cast<unsigned>(error));
    reason = text;
    return false;
  }
  record.texture = texture;
  record.width = picture.width;
  record.height = picture.height;
  return true;
}

}  // namespace

void SetImageSideLimit(int pixels) { g_sideLimit = pixels; }

std::string ModFolder(int mod) {
  if (mod < 0 || mod >= static_cast<int>(mods.size())) return {};
  return mods[static_cast<std::size_t>(mod)].folder;
}

ScriptImage& LoadScriptImage(const char* name) {
  if (!name) name = "";
  const int mod = CurrentMod();
  std::string key = ModAt(mod).id;
  key += '|';
  key += name;
  const auto cached = images.find(key);
  if (cached != images.end()) return cached->second;
  const std::uint64_t entryBytes = kNodeBytes + key.size();
  if (!FitsAfterCollecting(entryBytes)) {
    if (g_refusalsLogged.insert(ModAt(mod).id).second) {
      Log(mod, "image \"" + std::string(name) + "\": " + kCacheFull, true);
    }
    g_refused = ScriptImage{};
    return g_refused;
  }
  // A finalizer run by the collection may have asked for the same picture.
  if (const auto again = images.find(key); again != images.end()) return again->second;
  AddMemory(entryBytes, mod);
  ScriptImage& record = images[key];

  std::string reason;
  std::vector<std::uint8_t> bytes;
  bool found = false;
  if (AcceptableName(name)) {
    const std::string folder = ModFolder(mod);
    Found own = Found::kMissing;
    if (!folder.empty()) own = ReadModFile(folder, name, bytes);
    found = own == Found::kBytes || (own == Found::kMissing && ReadGameFile(name, bytes));
  }
  if (found) {
    Port::Image picture;
    if (Port::ReadImage(bytes, picture, reason)) {
      const std::uint64_t pixelBytes = TextureBytes(picture.width, picture.height);
      const bool fits = FitsAfterCollecting(pixelBytes);
      // The collection's finalizers may have asked for pictures too.
      const auto entry = images.find(key);
      if (entry == images.end()) return g_refused = ScriptImage{};
      ScriptImage& kept = entry->second;
      if (&kept != &record) return kept;
      if (!fits) {
        char text[160];
        std::snprintf(text, sizeof text, "%d x %d pixels take more than the scripts' memory limit leaves",
                      picture.width, picture.height);
        reason = text;
      } else if (Upload(picture, record, reason)) {
        AddMemory(pixelBytes, mod);
      }
    }
  } else {
    reason = kNotFound;
  }
  if (record.texture == 0) Log(mod, "image \"" + std::string(name) + "\": " + reason, true);
  return record;
}

void ReleaseImages() {
  const bool context = SDL_GL_GetCurrentContext() != nullptr;
  for (auto& [key, image] : images) {
    // (What the mods hold by name goes with the records at the stop.)
    ReleaseMemory(static_cast<std::size_t>(EntryBytes(key, image)), -1);
    if (context && image.texture != 0) glDeleteTextures(1, &image.texture);
  }
  images.clear();
  g_refusalsLogged.clear();
}

}  // namespace Scripts
