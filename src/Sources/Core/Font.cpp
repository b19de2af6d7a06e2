/*
 * Loads bitmap fonts from text descriptions, measures strings and turns them into textured quads.
 * AddFont reads a file, ReadFont splits it into tokens and fills the glyph and kerning tables, and
 * the page image becomes the font's texture. GetTextSize and PrintText then find the font by name
 * and walk the text byte by byte with the same "#" and line-break rules. Loading shares one
 * kerning scratch array and printing one set of vertex arrays, each overwritten by the next call,
 * so calls must not overlap.
 */
#include "Core/Font.h"
#include "Game/Game.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "Core/AppCore.h"
#include "Core/DrawRecorder.h"
#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"

// Indexed by the digit minus one, so "#1" takes element 0. All are opaque, so a digit code also
// replaces the alpha the caller passed.
const color::rgba<unsigned char> FontColourCodes[9] = {
    {170, 159, 159, 255}, {255, 224, 32, 255}, {255, 0, 0, 255},     {255, 64, 64, 255},  {255, 64, 64, 255},
    {255, 202, 128, 255}, {105, 242, 14, 255}, {255, 255, 255, 255}, {96, 96, 255, 255},
};

// Scans only the group ReadFont stored for the first glyph. If the file repeats a pair, the
// earlier one wins.
float FontRecord::Kerning(unsigned char first, unsigned char next) const {
  const GlyphRecord& glyph = glyphs[first];
  for (int i = 0; i < glyph.kerningCount; ++i) {
    const int k = glyph.firstKerning + i;
    if (k < 0 || k >= kFontMaxKernings) break;
    if (kerningSecond[k] == next) return kerningAmount[k];
  }
  return 0;
}

FontManager* FontManager::GetInstance() {
  static FontManager* instance = new FontManager();
  return instance;
}

// Up to 16 fonts fit without moving the records; growth past that invalidates the pointers
// FindFont has returned.
FontManager::FontManager() { fonts.reserve(16); }

FontManager::~FontManager() { RemoveAllFonts(); }

const FontRecord* FontManager::FindFont(const char* name) const {
  if (!name) return nullptr;
  for (const FontRecord& font : fonts)
    if (font.name == name) return &font;
  return nullptr;
}

namespace {

bool IsFontDelimiter(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '='; }

// A decimal number; a token that is not a number counts as 0, one beyond
// a float's range reads as infinite.
float Number(std::string_view token) { return std::strtof(std::string(token).c_str(), nullptr); }

// The whole part (towards zero) held to int's range; NaN counts as 0.
int WholeNumber(float v) {
  if (std::isnan(v)) return 0;
  // INT_MAX has no exact float. 2^31 is the first float above it, and casting that or more to int
  // would be undefined.
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// The low 8 bits of the whole part. Floats of 2^31 and more are multiples
// of 256, so their low bits are 0, as they are for NaN and the infinities.
std::uint8_t LowByte(float v) {
  return std::fabs(v) < 2147483648.0f ? static_cast<std::uint8_t>(static_cast<int>(v) & 0xFF) : 0;
}

}  // namespace

// The section reader over the file's tokens; false on an error (logged).
bool FontManager::ReadFont(FontRecord& font, const char* name, char* text) {
  // The views point into text, so it must stay alive and unchanged until the parse ends; what the
  // font keeps is copied.
  std::vector<std::string_view> tokens;
  for (char* p = text; *p;) {
    while (*p && IsFontDelimiter(*p)) ++p;
    if (!*p) break;
    char* start = p;
    while (*p && !IsFontDelimiter(*p)) ++p;
    tokens.emplace_back(start, static_cast<std::size_t>(p - start));
  }

  enum Section { kInfo, kCommon, kPage, kChars, kChar, kKernings, kKerning };
  Section section = kInfo;
  int glyph = -1;      // the current glyph line's code; none before the first "id"
  int pairs = 0;       // kerning pairs started
  const std::size_t n = tokens.size();
  auto value = [&](std::size_t i) { return i + 1 < n ? tokens[i + 1] : std::string_view(); };
  // Pairs past kFontMaxKernings are still counted but have no slot, so their values are dropped
  // instead of written past the array.
  auto pair = [&]() -> KerningPair* { return pairs >= 1 && pairs <= kFontMaxKernings ? &kerningScratch_[pairs - 1] : nullptr; };
  auto startPair = [&]() {
    ++pairs;
    // The scratch array may still hold pairs of the font loaded before, so a slot is cleared
    // before its keys arrive.
    if (KerningPair* p = pair()) *p = {};
  };

  std::size_t i = 1;  // the first token is not read
  while (i < n) {
    const std::string_view token = tokens[i];
    if (token == "info") {
      section = kInfo;
      ++i;
      while (i < n && tokens[i] == "info") ++i;
      continue;
    }
    // Section words take one step and keys take two, which keeps keys and values in phase: "char
    // id=65 x=10" splits into char, id, 65, x, 10, read as one word and two pairs.
    switch (section) {
      case kInfo:
        if (token == "common") {
          section = kCommon;
          ++i;
          continue;
        }
        if (token == "unicode" && Number(value(i)) != 0) {
          LOG_E("unicode fonts are not supported! Font name: '%s'.", name);
          return false;
        }
        break;
      case kCommon:
        if (token == "page") {
          section = kPage;
          ++i;
          continue;
        }
        if (token == "lineHeight") {
          font.lineHeight = Number(value(i));
        } else if (token == "scaleW" || token == "scaleH") {
          // Kept as a reciprocal for the texture coordinates: a width of 256 gives 0.00390625.
          // Zero or less takes a fixed value, which avoids dividing by zero.
          const float v = Number(value(i));
          (token == "scaleW" ? font.inversePageWidth : font.inversePageHeight) = v > 0 ? 1.0f / v : 8388608.0f;
        } else if (token == "pages" && Number(value(i)) != 1) {
          LOG_E("too many pages in font! Font name: '%s'.", name);
          return false;
        }
        break;
      case kPage:
        if (token == "kernings" || token == "chars" || token == "page") {
          if (token == "kernings") section = kKernings;
          if (token == "chars") section = kChars;
          ++i;
          continue;
        }
        if (token == "file") {
          const std::string_view v = value(i);
          // Drops the first and last character, the quotes around the name.
          font.pageFile = v.size() >= 2 ? std::string(v.substr(1, v.size() - 2)) : std::string();
        }
        break;
      case kChars:
        if (token == "char") {
          section = kChar;
          ++i;
          continue;
        }
        break;
      case kChar: {
        if (token == "char" || token == "kernings") {
          if (token == "kernings") section = kKernings;
          ++i;
          continue;
        }
        if (token == "id") {
          glyph = WholeNumber(Number(value(i)));
          break;
        }
        // The id must come before the other keys of its line: they go to the glyph named last, and
        // a new "char" does not reset it. Keys of codes outside 0 to 255 are ignored.
        GlyphRecord* g = glyph >= 0 && glyph <= 255 ? &font.glyphs[glyph] : nullptr;
        float* field = nullptr;
        if (g) {
          if (token == "x") field = &g->x;
          else if (token == "y") field = &g->y;
          else if (token == "width") field = &g->width;
          else if (token == "height") field = &g->height;
          else if (token == "xoffset") field = &g->xoffset;
          else if (token == "yoffset") field = &g->yoffset;
          else if (token == "xadvance") field = &g->xadvance;
        }
        if (field) *field = Number(value(i));
        break;
      }
      case kKernings:
        if (token == "kerning") {
          startPair();
          section = kKerning;
          ++i;
          continue;
        }
        if (token == "count") {
          // Only the declared number, of which 2047 passes and 2048 is refused. The pairs actually
          // stored are counted from the "kerning" words.
          font.kerningCount = WholeNumber(Number(value(i)));
          if (font.kerningCount > kFontMaxKernings - 1) {
            LOG_E("too many kernings in font! Font name: '%s'.", name);
            return false;
          }
        }
        break;
      case kKerning:
        if (token == "kerning" || token == "chars") {
          if (token == "kerning") startPair();
          else section = kChars;
          ++i;
          continue;
        }
        if (KerningPair* p = pair()) {
          if (token == "first") p->first = LowByte(Number(value(i)));
          else if (token == "second") p->second = LowByte(Number(value(i)));
          else if (token == "amount") p->amount = Number(value(i));
        }
        break;
    }
    i += 2;  // a key and its value
  }

  // The pairs grouped by their first glyph, in file order within a group.
  const int stored = pairs < kFontMaxKernings ? pairs : kFontMaxKernings;
  // The pairs A-V, T-o, A-W are stored as V, W, o: "A" gets firstKerning 0 and count 2, "T" gets 2
  // and 1. Kerning relies on each group being contiguous.
  int next = 0;
  for (int c = 0; c < 256; ++c) {
    GlyphRecord& g = font.glyphs[c];
    g.kerningCount = 0;
    g.firstKerning = 0;
    for (int k = 0; k < stored; ++k) {
      if (kerningScratch_[k].first != c) continue;
      if (g.kerningCount == 0) g.firstKerning = next;
      font.kerningSecond[next] = kerningScratch_[k].second;
      font.kerningAmount[next] = kerningScratch_[k].amount;
      ++next;
      ++g.kerningCount;
    }
  }
  return true;
}

// The record is appended first and filled in place, so each failure path pops it again. A name
// already present is not checked for; FindFont returns the earlier record.
void FontManager::AddFont(const char* name) {
  if (!name) return;
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  fonts.emplace_back();
  FontRecord& font = fonts.back();
  font.scale = 0.5f;
  if (!files.OpenFileOfType(file, name, "fnthd", false)) {
    font.scale = 1.0f;
    if (!files.OpenFileOfType(file, name, "fnt", false)) {
      LOG_E("font '%s' not found!", name);
      fonts.pop_back();
      return;
    }
  }
  const std::int64_t size = files.GetFileSize(file);
  // One byte more than the file, for the terminator that ends ReadFont's scan. A negative size or
  // a failed allocation leaves text null, and the font is dropped.
  std::unique_ptr<char[]> text(size >= 0 ? new (std::nothrow) char[static_cast<std::size_t>(size) + 1] : nullptr);
  if (!text || !files.ReadFile(file, text.get(), static_cast<std::size_t>(size))) {
    files.CloseFile(file);
    fonts.pop_back();
    return;
  }
  text[static_cast<std::size_t>(size)] = 0;
  const std::string openedName = files.GetFileName(file);
  if (!ReadFont(font, name, text.get())) {
    files.CloseFile(file);
    fonts.pop_back();
    return;
  }
  files.CloseFile(file);
  text.reset();
  font.texture = TextureManager::GetInstance()->AddTexture(font.pageFile.c_str(), 0);
  font.name = openedName;
}

// The end of the text counts as a line end, so an empty text is one line high. Null arguments or
// an unknown font leave size untouched. The font's own scale is included, but a scale passed to
// PrintText has to be applied by the caller.
void FontManager::GetTextSize(const char* text, const char* fontName, Math::Vector2& size) {
  if (!text || !fontName) return;
  const FontRecord* font = FindFont(fontName);
  if (!font) {
    LOG_E("font name '%s' not found!", fontName);
    return;
  }
  float w = 0, widest = 0, height = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
    const unsigned char c = *p;
    if (c == 0 || c == '\n') {
      height += font->lineHeight;
      if (w > widest) widest = w;
      w = 0;
      if (c == 0) break;
    } else if (c == '#') {
      // A code's character is skipped; a "#" at the very end has none, and
      // the terminator after it still ends the text.
      if (p[1] != 0) ++p;
    } else if (c > 31) {
      w += font->glyphs[c].xadvance + font->Kerning(c, p[1]);
    }
  }
  size.x = widest * font->scale;
  size.y = height * font->scale;
}

void FontManager::PrintText(float x, float y, float scale, const color::rgba<unsigned char>& colour, const char* text,
                            unsigned int flags, const char* fontName, int layer) {
  if (!text || !fontName) return;
  // Done before the font lookup, so prints with an unknown font are seen too. A filter returning
  // true drops the draw but not its record.
  if (g_drawRecorder || g_drawFilter) {
    DrawRecord r;
    r.text = true;
    r.name = text;
    r.font = fontName;
    r.x = x;
    r.y = y;
    r.scaleX = r.scaleY = scale;
    r.colour = colour;
    r.flags = flags;
    r.layer = layer;
    if (g_drawRecorder) g_drawRecorder->push_back(r);
    if (g_drawFilter && g_drawFilter(r)) return;
  }
  const FontRecord* font = FindFont(fontName);
  if (!font) {
    LOG_E("font name '%s' not found!", fontName);
    return;
  }
  const float s = scale * font->scale;
  const float startX = std::round(x);
  // y grows upwards. With line height 40 and s 0.5 the first line's top is y + 20, or y + 10 when
  // centred; later lines go down from there.
  float lineTop = (flags & kTextCentreVertical) ? y + std::round(font->lineHeight * s * 0.5f) : y + font->lineHeight * s;
  color::rgba<unsigned char> current = colour;
  float penX = startX;
  int quads = 0;
  int lineFirst = 0;
  bool code = false;

  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
    const unsigned char c = *p;
    // The character after "#" is consumed whatever it is, so "##" prints nothing. A colour lasts
    // across line breaks until the next code.
    if (code && c != 0) {
      // A "#" at the very end has no code character: the terminator after
      // it still ends the text below.
      code = false;
      if (c >= '1' && c <= '9') {
        current = FontColourCodes[c - '1'];
      } else if (c == 'p') {
        current = colour;
        // Alpha swings around 200, between 145 and 255, in place of the caller's alpha.
        current.a = static_cast<unsigned char>(
            static_cast<int>(std::sin(3.1415927 * g_clockNow * 4.5) * 55.0 + 200.0));
      } else {
        current = colour;
      }
      continue;
    }
    if (c == 0 || c == '\n') {
      // The width is known only here, so quads are laid out from startX and then moved left: a
      // width of 61 moves by 31 when centred, by 61 when right-aligned. Starting at lineFirst
      // keeps earlier lines from moving twice.
      const float width = penX - startX;
      float move = 0;
      if (flags & kTextAlignCentre)
        move = std::round(width * 0.5f);
      else if (flags & kTextAlignRight)
        move = width;
      if (move != 0)
        for (int q = lineFirst; q < quads; ++q)
          for (int v = 0; v < 4; ++v) positions_[(q * 4 + v) * 2] -= move;
      lineTop -= font->lineHeight * s;
      penX = startX;
      lineFirst = quads;
      if (c == 0) break;
      continue;
    }
    if (c == '#') {
      code = true;
      continue;
    }
    if (c < 32) continue;
    const GlyphRecord& g = font->glyphs[c];
    if (g.width > 0 && g.height > 0) {
      if (quads >= kFontMaxQuads) break;
      const float nextX = penX + g.xadvance * s + font->Kerning(c, p[1]) * s;
      // With lineTop 100, s 0.5, yoffset 4 and height 20, bottom is 88 and top 98.
      const float bottom = lineTop - (g.yoffset + g.height) * s;
      const float top = bottom + g.height * s;
      // Glyphs wholly above or below the screen take no quad, but the pen still advances so that
      // the line's width stays right. x is not tested, since alignment may yet change it.
      if (!(top < 0 || bottom >= VirtualScreenSize.y)) {
        const float left = penX + g.xoffset * s;
        const float right = left + g.width * s;
        const float uLeft = g.x * font->inversePageWidth;
        const float uRight = (g.x + g.width) * font->inversePageWidth;
        const float vTop = g.y * font->inversePageHeight;
        const float vBottom = (g.y + g.height) * font->inversePageHeight;
        float* pos = positions_ + quads * 8;
        float* tc = texCoords_ + quads * 8;
        const float quad[8] = {left, bottom, right, bottom, right, top, left, top};
        // Page y runs down while screen y runs up, so the bottom corners take vBottom. Corners
        // must keep the same order as in quad.
        const float uv[8] = {uLeft, vBottom, uRight, vBottom, uRight, vTop, uLeft, vTop};
        std::memcpy(pos, quad, sizeof quad);
        std::memcpy(tc, uv, sizeof uv);
        for (int v = 0; v < 4; ++v) colours_[quads * 4 + v] = current;
        ++quads;
      }
      penX = nextX;
    } else {
      // A glyph without area moves the pen but uses up no quad.
      penX += g.xadvance * s;
    }
  }
  UIRenderer_AddQuadsToRenderList(positions_, texCoords_, colours_, quads, font->texture, layer);
}

void FontManager::RemoveAllFonts() {
  TextureManager* textures = TextureManager::GetInstance();
  for (const FontRecord& font : fonts) {
    // Looked up by page name, once per record; a negative index means there is nothing to release.
    const int id = textures->GetTextureIndexByName(font.pageFile.c_str());
    if (id >= 0) textures->ReleaseTexture(id);
  }
  fonts.clear();
}
