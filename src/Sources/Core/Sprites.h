#pragma once
// Sprites: named rectangles of textures with their size in interface units,
// loaded from the sprite description files or added at run time, drawn as
// one quad each through the interface quad batcher.

#include <cstdint>

#include "Core/Color.h"
#include "Core/Math.h"

typedef std::uint32_t U32;

constexpr int kMaxSprites = 1024;

struct SpriteRecord {
  char name[32];   // at most 31 characters; may be empty
  float width;     // interface units
  float height;
  float u;         // left texture coordinate
  float v;         // top texture coordinate (v grows downwards in the picture)
  float du;
  float dv;
  std::int32_t texture;  // texture id, -1 when the texture failed to load
};

// Draw flags.
enum : U32 {
  kSpriteLeft = 1,        // x is the left edge
  kSpriteRight = 2,       // x is the right edge (without kSpriteLeft)
  kSpriteTop = 4,         // y is the top edge (without kSpriteBottom)
  kSpriteBottom = 8,      // y is the bottom edge
  kSpriteMirrorX = 16,    // mirror the picture left to right
  kSpriteMirrorY = 32,    // mirror the picture top to bottom
};

// The sprite table: entries 0 .. SpritesCount - 1 are the sprites.
extern SpriteRecord Sprites[kMaxSprites];
extern std::int32_t SpritesCount;

void Sprites_Reset();
void Sprites_RemoveAll();
// The rectangle is in the texture's half-pixel units; a width or height of
// 0 or less takes the texture's. Returns the new index or -1.
int Sprites_AddSprite(const char* textureName, float x, float y, float width, float height);
bool Sprites_UpdateSprite(int index, const char* textureName, float x, float y, float width, float height);
void Sprites_RemoveSprite(int index, bool releaseTexture);
void Sprites_DrawSpriteEx(int index, float x, float y, float scaleX, float scaleY, float rotation,
                          const color::rgba<unsigned char>& colour, U32 flags, int layer);
void Sprites_DrawSpriteEx(const char* name, float x, float y, float scaleX, float scaleY, float rotation,
                          const color::rgba<unsigned char>& colour, U32 flags, int layer);
void Sprites_DrawSprite(const char* name, float x, float y, float scale, float rotation,
                        const color::rgba<unsigned char>& colour, U32 flags, int layer);
void Sprites_DrawSprite(int index, float x, float y, float scale, float rotation,
                        const color::rgba<unsigned char>& colour, U32 flags, int layer);
void Sprites_GetSpriteSize(int index, Math::Vector2* size);
void Sprites_GetSpriteSize(const char* name, Math::Vector2* size);
int Sprites_GetSpriteIndex(const char* name);
// Reads a sprite description file and adds or updates its sprites.
void Sprites_AddSpritesFromFile(const char* fileName);
