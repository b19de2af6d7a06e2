#pragma once
// Every GL texture the game draws with, asked for by file name and handed
// out as a small id: the index of the texture's entry in the table. Ids
// stay valid until the texture is released; a released entry is reused by
// the next load. Beside the files, a memory texture registry answers names
// that no file has.

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct FileHandler;

struct TextureRecord {
  std::string name;      // as asked for; empty for a free entry
  GLuint texture = 0;    // GL texture object; 0 after release
  std::int32_t width = 0;   // half the image's width in pixels
  std::int32_t height = 0;  // half the image's height in pixels
  std::uint32_t ownerFlags = 0;  // of the first load: 0 general, 1 photo frame, 2 models, 4 the map
  // Who holds the texture: one count per owner flags value of the
  // requests. The texture is freed when the last holder lets it go.
  std::vector<std::pair<std::uint32_t, int>> holders;
};

class TextureManager {
 public:
  static TextureManager* GetInstance();

  // The id of the texture called name, loaded when it is not loaded yet;
  // -1 on failure. A name already loaded answers its id and gains a holder.
  int AddTexture(const char* name, std::uint32_t ownerFlags);
  // The same for a picture the caller has a fallback for: a missing file
  // answers -1 without an error line (a damaged one is still said).
  int AddOptionalTexture(const char* name, std::uint32_t ownerFlags);
  int GetTextureIndexByName(const char* name) const;
  // Binds to GL_TEXTURE_2D of the active unit; skips the GL call for the
  // texture bound last.
  bool BindTexture(int id);
  // Lets go of one hold on the texture; the last one frees it.
  bool ReleaseTexture(int id);
  // Lets go of every hold whose owner flags share a bit with mask.
  void ReleaseTexturesWithFlags(std::uint32_t mask);
  // Frees every texture, whoever holds it.
  void ReleaseAllTextures();
  bool GetTextureSize(int id, int& width, int& height) const;
  // Refills every used entry in place from its name (after the GL surface
  // was made again).
  void ReloadAllTextures();

  std::vector<TextureRecord> textures;
  int boundTexture = -1;
  bool reloading = false;

 private:
  int Load(const char* name, std::uint32_t ownerFlags, bool optional);
  TextureManager();
  int LoadTextureFile(FileHandler& file, TextureRecord& entry);
  bool LoadMemoryTexture(const char* name, std::uint32_t ownerFlags, TextureRecord& entry);
  void FreeEntry(TextureRecord& entry);
};

struct MemoryTexture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
};

std::map<std::string, MemoryTexture>& GetMemoryTextureRegistry();
// Publishes an RGBA image under a texture name (used at the name's next
// load); the caller's vector is left empty.
void RegisterMemoryTexture(const std::string& name, int width, int height, std::vector<std::uint8_t>&& pixels);
