/*
 * Keeps the sprites packed at the front of a fixed table and turns a draw call into one textured
 * quad for the interface batcher. Description files and run-time additions both go through
 * Sprites_UpdateSprite, which finds or loads the texture and converts the rectangle to texture
 * coordinates. Sprites can be reached by index or by name; a name costs a linear search, and an
 * index holds only until an earlier sprite is removed. Draw calls first pass the recorder and the
 * filter, which can log them or leave them out.
 */
#include "Core/Sprites.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Core/AppCore.h"
#include "Core/DrawRecorder.h"
#include "Core/Log.h"
#include "Core/Parser.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"

SpriteRecord Sprites[kMaxSprites];
std::int32_t SpritesCount = 0;

namespace {

// Copies at most limit characters of text into a zero-terminated buffer.
template <std::size_t N>
void CopyCut(char (&buffer)[N], const char* text, std::size_t limit) {
  static_assert(N > 0);
  // One place stays free for the zero whatever limit is asked: a 32-byte buffer takes at most 31
  // characters.
  if (limit > N - 1) limit = N - 1;
  std::size_t n = 0;
  while (n < limit && text[n]) {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = 0;
}

}  // namespace

// Forgets the sprites without releasing their textures, unlike Sprites_RemoveAll.
void Sprites_Reset() { SpritesCount = 0; }

void Sprites_RemoveAll() {
  TextureManager* textures = TextureManager::GetInstance();
  // The release comes before the count is cleared, since the loop finds the texture ids through
  // it.
  for (int i = 0; i < SpritesCount; ++i) textures->ReleaseTexture(Sprites[i].texture);
  SpritesCount = 0;
}

bool Sprites_UpdateSprite(int index, const char* textureName, float x, float y, float width, float height) {
  // The bound is the table's size, not SpritesCount, because Sprites_AddSprite fills the entry
  // just past the end before counting it. As unsigned, a negative index becomes huge and fails the
  // same test.
  if (static_cast<unsigned>(index) >= static_cast<unsigned>(kMaxSprites)) {
    LOG_E("Sprite with idx %d not found!", index);
    return false;
  }
  if (!textureName) {
    LOG_E("Null texture name!");
    return false;
  }
  TextureManager* textures = TextureManager::GetInstance();
  // Looked up first, so AddTexture runs only for a name the manager does not find.
  int texture = textures->GetTextureIndexByName(textureName);
  if (texture < 0) texture = textures->AddTexture(textureName, 0);
  int textureWidth = 0, textureHeight = 0;
  // A texture that fails to load does not fail the sprite: the entry is still written, with the
  // size it was given and zero texture coordinates.
  if (texture < 0 || !textures->GetTextureSize(texture, textureWidth, textureHeight)) textureWidth = textureHeight = 0;
  if (width <= 0) width = static_cast<float>(textureWidth);
  if (height <= 0) height = static_cast<float>(textureHeight);
  SpriteRecord& sprite = Sprites[index];
  // The sprites hold each of their textures once (the first to load it) and
  // let go of it at Sprites_RemoveAll; a sprite that moves to another
  // texture lets go of its old one when no other sprite draws with it, or
  // nothing would ever release it.
  if (index < SpritesCount && sprite.texture >= 0 && sprite.texture != texture) {
    // Entries past the count can hold leftovers of removed sprites; the count test above keeps
    // their texture ids from being released again.
    bool shared = false;
    for (int i = 0; i < SpritesCount && !shared; ++i) shared = i != index && Sprites[i].texture == sprite.texture;
    if (!shared) {
      LOG_I("Sprite '%s' takes another texture: texture %d released, no sprite draws with it", sprite.name,
            sprite.texture);
      textures->ReleaseTexture(sprite.texture);
    }
  }
  sprite.texture = texture;
  sprite.width = width;
  sprite.height = height;
  // Without a texture size the coordinates mean nothing; they stay finite.
  const float w = textureWidth > 0 ? static_cast<float>(textureWidth) : 0.0f;
  const float h = textureHeight > 0 ? static_cast<float>(textureHeight) : 0.0f;
  // For a texture 256 wide, x 64 and width 32 give u 0.25 and du 0.125.
  sprite.u = w > 0 ? x / w : 0.0f;
  sprite.du = w > 0 ? width / w : 0.0f;
  sprite.v = h > 0 ? y / h : 0.0f;
  sprite.dv = h > 0 ? height / h : 0.0f;
  return true;
}

int Sprites_AddSprite(const char* textureName, float x, float y, float width, float height) {
  if (SpritesCount >= kMaxSprites) {
    LOG_E("Too many sprites (%d)", SpritesCount);
    return -1;
  }
  const int index = SpritesCount;
  if (!Sprites_UpdateSprite(index, textureName, x, y, width, height)) return -1;
  // The entry may still carry a removed sprite's name, which a lookup would then find. A caller
  // that wants a name writes it afterwards.
  Sprites[index].name[0] = 0;
  ++SpritesCount;
  return index;
}

// Later sprites move down one place, so indices kept for them go stale: removing 1 of 5 moves
// three records, and sprite 4 becomes 3. Whether another sprite shares the texture is not checked
// here; the caller decides through releaseTexture.
void Sprites_RemoveSprite(int index, bool releaseTexture) {
  if (index < 0 || index >= SpritesCount) {
    LOG_E("Sprite with idx %d not found!", index);
    return;
  }
  if (releaseTexture) TextureManager::GetInstance()->ReleaseTexture(Sprites[index].texture);
  std::memmove(Sprites + index, Sprites + index + 1, sizeof(SpriteRecord) * static_cast<std::size_t>(SpritesCount - index - 1));
  --SpritesCount;
}

// The first match wins, and an empty name matches the first unnamed sprite.
int Sprites_GetSpriteIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < SpritesCount; ++i)
    if (std::strcmp(Sprites[i].name, name) == 0) return i;
  return -1;
}

// Null turns recording off; otherwise draw calls are appended to this vector, which the code here
// does not own.
std::vector<DrawRecord>* g_drawRecorder = nullptr;
// Answers true to leave a draw call out; an empty function lets everything through.
std::function<bool(const DrawRecord&)> g_drawFilter;

namespace {

// Set while the name form draws, which has recorded the call already.
bool g_recordedByName = false;

// Records the call; true when the filter leaves it out.
bool Record(const char* name, float x, float y, float scaleX, float scaleY, float rotation,
            const color::rgba<unsigned char>& colour, U32 flags, int layer) {
  if (!g_drawRecorder && !g_drawFilter) return false;
  DrawRecord r;
  r.name = name ? name : "";
  r.x = x;
  r.y = y;
  r.scaleX = scaleX;
  r.scaleY = scaleY;
  r.rotation = rotation;
  r.colour = colour;
  r.flags = flags;
  r.layer = layer;
  // Recorded before the filter is asked, so the list also holds the calls that are left out.
  if (g_drawRecorder) g_drawRecorder->push_back(r);
  return g_drawFilter && g_drawFilter(r);
}

}  // namespace

void Sprites_DrawSpriteEx(int index, float x, float y, float scaleX, float scaleY, float rotation,
                          const color::rgba<unsigned char>& colour, U32 flags, int layer) {
  // A bad index is recorded too, under an empty name, before it is reported below.
  if (!g_recordedByName && Record(index >= 0 && index < SpritesCount ? Sprites[index].name : "", x, y, scaleX,
                                  scaleY, rotation, colour, flags, layer))
    return;
  if (index < 0 || index >= SpritesCount) {
    LOG_E("Sprite with idx %d not found!", index);
    return;
  }
  const SpriteRecord& sprite = Sprites[index];
  const float w = sprite.width * scaleX;
  const float h = sprite.height * scaleY;
  // The edges are offsets from (x, y), which is also the point the sprite turns about. A width of
  // 100 spans -50 to 50 when centred and 0 to 100 with kSpriteLeft.
  float left, right, bottom, top;
  if (flags & kSpriteLeft) {
    left = 0;
    right = w;
  } else if (flags & kSpriteRight) {
    left = -w;
    right = 0;
  } else {
    left = -0.5f * w;
    right = 0.5f * w;
  }
  if (flags & kSpriteBottom) {
    bottom = 0;
    top = h;
  } else if (flags & kSpriteTop) {
    bottom = -h;
    top = 0;
  } else {
    bottom = -0.5f * h;
    top = 0.5f * h;
  }
  const float corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  float c = 1, s = 0;
  // Degrees become radians, and the minus sign makes a positive rotation clockwise with y upwards:
  // at 90 the offset (10, 0) turns into (0, -10).
  if (rotation != 0) {
    const float a = -rotation * 0.017453292f;
    c = std::cos(a);
    s = std::sin(a);
  }
  float positions[8];
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i][0], dy = corners[i][1];
    positions[i * 2] = x + dx * c - dy * s;
    positions[i * 2 + 1] = y + dx * s + dy * c;
  }
  // Mirroring swaps texture coordinates only, so the quad keeps its place and corner order.
  float uLeft = sprite.u, uRight = sprite.u + sprite.du;
  if (flags & kSpriteMirrorX) std::swap(uLeft, uRight);
  float vBottom = sprite.v + sprite.dv, vTop = sprite.v;
  if (flags & kSpriteMirrorY) std::swap(vBottom, vTop);
  // Must follow the order of corners: bottom left, bottom right, top right, top left.
  float texCoords[8] = {uLeft, vBottom, uRight, vBottom, uRight, vTop, uLeft, vTop};
  color::rgba<unsigned char> colours[4] = {colour, colour, colour, colour};
  UIRenderer_AddQuadsToRenderList(positions, texCoords, colours, 1, sprite.texture, layer);
}

void Sprites_DrawSpriteEx(const char* name, float x, float y, float scaleX, float scaleY, float rotation,
                          const color::rgba<unsigned char>& colour, U32 flags, int layer) {
  // An unknown name is reported by the index form, as index -1.
  if (Record(name, x, y, scaleX, scaleY, rotation, colour, flags, layer)) return;
  // Keeps the index form from recording and filtering the same call twice. It has to go back to
  // false, or later draws by index would skip both.
  g_recordedByName = true;
  Sprites_DrawSpriteEx(Sprites_GetSpriteIndex(name), x, y, scaleX, scaleY, rotation, colour, flags, layer);
  g_recordedByName = false;
}

// Going through the name form records the name asked for, even when no sprite bears it.
void Sprites_DrawSprite(const char* name, float x, float y, float scale, float rotation,
                        const color::rgba<unsigned char>& colour, U32 flags, int layer) {
  Sprites_DrawSpriteEx(name, x, y, scale, scale, rotation, colour, flags, layer);
}

void Sprites_DrawSprite(int index, float x, float y, float scale, float rotation,
                        const color::rgba<unsigned char>& colour, U32 flags, int layer) {
  Sprites_DrawSpriteEx(index, x, y, scale, scale, rotation, colour, flags, layer);
}

// On a bad index size is left untouched, so a caller should set it beforehand.
void Sprites_GetSpriteSize(int index, Math::Vector2* size) {
  if (index < 0 || index >= SpritesCount) {
    LOG_E("Sprite wit idx %d not found!", index);
    return;
  }
  if (!size) return;
  size->x = Sprites[index].width;
  size->y = Sprites[index].height;
}

void Sprites_GetSpriteSize(const char* name, Math::Vector2* size) { Sprites_GetSpriteSize(Sprites_GetSpriteIndex(name), size); }

void Sprites_AddSpritesFromFile(const char* fileName) {
  // Quotes, commas and equals signs are separators like blanks, so a key and its value come as two
  // plain tokens.
  if (!fileName || !Parser_OpenFile(fileName, " \n\r=\t\",")) {
    LOG_E("Sprites file '%s' not found!", fileName ? fileName : "");
    return;
  }
  // These carry an entry from its "sprite" line to its closing brace. The "sprite" branch clears
  // texture and rect, so an entry does not inherit from the one before.
  char name[32] = {};
  char texture[32] = {};
  float rect[4] = {};  // x, y, width, height
  const bool tablet = DeviceIsTablet;
  static const char* const kRectKeys[4] = {"tc_x", "tc_y", "tc_width", "tc_height"};
  static const char* const kTabletRectKeys[4] = {"tablet_tc_x", "tablet_tc_y", "tablet_tc_width", "tablet_tc_height"};
  auto textureValue = [&](const char* value) {
    // 27 characters, the 4 of ".tga" and the final zero fill the 32 bytes exactly.
    CopyCut(texture, value, 27);
    std::strcat(texture, ".tga");
  };

  bool more = Parser_GetToken() != nullptr;
  while (more) {
    if (Parser_IsToken("sprite")) {
      if (!Parser_NextToken()) break;
      // Cut to the length a record can hold, so the later lookup compares equal for long names
      // too.
      CopyCut(name, Parser_GetToken(), 31);
      texture[0] = 0;
      for (float& value : rect) value = 0;
      more = Parser_NextToken();
      continue;
    }
    if (!Parser_IsToken("{")) {
      more = Parser_NextToken();
      continue;
    }
    // The entry's block: keys with their values up to "}".
    bool closed = false;
    // more also ends the outer loop, while closed tells a finished block from a file that stops
    // inside it.
    while ((more = Parser_NextToken())) {
      if (Parser_IsToken("}")) {
        closed = true;
        break;
      }
      const char* key = Parser_GetToken();
      int rectKey = -1, tabletRectKey = -1;
      for (int i = 0; i < 4; ++i) {
        if (std::strcmp(key, kRectKeys[i]) == 0) rectKey = i;
        if (std::strcmp(key, kTabletRectKeys[i]) == 0) tabletRectKey = i;
      }
      const bool plainTexture = std::strcmp(key, "texture") == 0;
      const bool tabletTexture = std::strcmp(key, "tablet_texture") == 0;
      // The value of an unknown key comes round as the next key and is skipped likewise, unless it
      // spells a known one.
      if (!plainTexture && !tabletTexture && rectKey < 0 && tabletRectKey < 0) continue;  // skipped on its own
      if (!(more = Parser_NextToken())) break;
      const char* value = Parser_GetToken();
      if (plainTexture) {
        textureValue(value);
      } else if (tabletTexture) {
        // Off a tablet the value has been read but is dropped, which keeps keys and values in
        // step.
        if (tablet) textureValue(value);
      } else if (rectKey >= 0) {
        rect[rectKey] = static_cast<float>(std::atof(value));
      } else if (tablet) {
        // On a tablet both kinds of key write the same fields, so the later one in the block wins.
        // Tablet numbers are halved: 512 is kept as 256.
        rect[tabletRectKey] = static_cast<float>(std::atof(value)) * 0.5f;
      }
    }
    if (!closed) break;  // the tokens ran out inside the entry: it is dropped
    // A known name is updated in place and keeps its index, so a later file can replace sprites of
    // an earlier one.
    const int existing = Sprites_GetSpriteIndex(name);
    if (existing >= 0) {
      Sprites_UpdateSprite(existing, texture, rect[0], rect[1], rect[2], rect[3]);
      LOG_I("Sprite '%s' updated", name);
    } else {
      const int added = Sprites_AddSprite(texture, rect[0], rect[1], rect[2], rect[3]);
      // The name goes in last because Sprites_AddSprite empties it; a full table leaves added at
      // -1 and the entry is skipped.
      if (added >= 0) CopyCut(Sprites[added].name, name, 31);
    }
    more = Parser_NextToken();
  }
  Parser_CloseFile();
}
