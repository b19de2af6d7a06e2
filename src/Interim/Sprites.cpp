// Stand-in for the sprite table until the sprites land: adding, naming and
// removing entries over the texture table; nothing is drawn.
#include "Core/Sprites.h"

#include <cstring>

#include "Core/TextureManager.h"

SpriteRecord g_sprites[kMaxSprites];
int g_spritesCount = 0;

// Forgets the entries without releasing their textures, unlike Sprites_RemoveAll.
void Sprites_Reset() { g_spritesCount = 0; }

void Sprites_RemoveAll() {
  for (int i = 0; i < g_spritesCount; ++i) TextureManager::GetInstance()->ReleaseTexture(g_sprites[i].texture);
  g_spritesCount = 0;
}

// Accepts an index at or past the count, which Sprites_AddSprite relies on to fill a slot before
// counting it. A width or height of zero or less means the texture's own. On a 256 by 128 texture,
// x 64, y 0, width 128 and height 0 give u 0.25, v 0, du 0.5 and dv 1. An unknown texture size
// counts as 0, which leaves the coordinates 0 instead of dividing by it.
bool Sprites_UpdateSprite(int index, const char* textureName, float x, float y, float width, float height) {
  if (index < 0 || index >= kMaxSprites || !textureName) return false;
  TextureManager* textures = TextureManager::GetInstance();
  int id = textures->GetTextureIndexByName(textureName);
  if (id < 0) id = textures->AddTexture(textureName, 0);
  int w = 0, h = 0;
  if (!textures->GetTextureSize(id, w, h)) w = h = 0;
  SpriteRecord& s = g_sprites[index];
  s.texture = id;
  s.width = width > 0 ? width : static_cast<float>(w);
  s.height = height > 0 ? height : static_cast<float>(h);
  s.u = w ? x / w : 0;
  s.v = h ? y / h : 0;
  s.du = w ? s.width / w : 0;
  s.dv = h ? s.height / h : 0;
  return true;
}

int Sprites_AddSprite(const char* textureName, float x, float y, float width, float height) {
  if (g_spritesCount >= kMaxSprites) return -1;
  int index = g_spritesCount;
  g_sprites[index].name[0] = 0;
  if (!Sprites_UpdateSprite(index, textureName, x, y, width, height)) return -1;
  // The count rises only after the slot is filled, so a failed update adds no entry.
  return g_spritesCount++;
}

void Sprites_RemoveSprite(int index, bool releaseTexture) {
  if (index < 0 || index >= g_spritesCount) return;
  if (releaseTexture) TextureManager::GetInstance()->ReleaseTexture(g_sprites[index].texture);
  // Later entries move down by one, so indices held for them go stale: removing entry 1 of 5 moves
  // three records. The ranges overlap, hence memmove.
  std::memmove(&g_sprites[index], &g_sprites[index + 1], sizeof(SpriteRecord) * (g_spritesCount - index - 1));
  --g_spritesCount;
}

int Sprites_GetSpriteIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < g_spritesCount; ++i)
    if (std::strcmp(g_sprites[i].name, name) == 0) return i;
  return -1;
}
