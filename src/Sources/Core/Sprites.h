#pragma once
// The sprite table: named rectangles of textures, at most 1024.

#include <cstdint>

struct SpriteRecord {
  char name[32];
  float width, height;
  float u, v, du, dv;
  std::int32_t texture;
};

constexpr int kMaxSprites = 1024;
extern SpriteRecord g_sprites[kMaxSprites];
extern int g_spritesCount;

void Sprites_Reset();
void Sprites_RemoveAll();
int Sprites_AddSprite(const char* textureName, float x, float y, float width, float height);
bool Sprites_UpdateSprite(int index, const char* textureName, float x, float y, float width, float height);
void Sprites_RemoveSprite(int index, bool releaseTexture);
int Sprites_GetSpriteIndex(const char* name);
