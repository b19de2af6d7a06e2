#pragma once
// Bitmap fonts in the BMFont text layout (one page image, glyph rectangles,
// kerning pairs) and the text drawn with them: 8-bit texts with "#" colour
// codes and line breaks, laid out into glyph quads that go to the interface
// quad batcher as one batch.

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Color.h"
#include "Core/Math.h"

// Print flags.
enum : unsigned int {
  kTextAlignRight = 1,     // each line ends at x
  kTextAlignCentre = 2,    // each line is centred on x (wins over kTextAlignRight)
  kTextCentreVertical = 4, // the first line is centred vertically on y
};

constexpr int kFontMaxKernings = 2048;
constexpr int kFontMaxQuads = 3072;

struct GlyphRecord {
  float x, y, width, height;  // rectangle in the page image, pixels, y from the top
  float xoffset, yoffset;     // from the pen; yoffset downwards from the line's top
  float xadvance;
  std::int32_t kerningCount;  // pairs whose first glyph is this one
  std::int32_t firstKerning;  // index into the kerning arrays
};

struct FontRecord {
  std::string name;
  std::string pageFile;
  std::int32_t texture = -1;
  float lineHeight = 0;
  float inversePageWidth = 0;
  float inversePageHeight = 0;
  float scale = 0;  // 0.5 for a "fnthd" file, 1 for a "fnt" file
  GlyphRecord glyphs[256] = {};
  std::uint8_t kerningSecond[kFontMaxKernings] = {};
  float kerningAmount[kFontMaxKernings] = {};
  std::int32_t kerningCount = 0;  // as the file declares

  // The advance correction of glyph first followed by next, 0 without a pair.
  float Kerning(unsigned char first, unsigned char next) const;
};

// The nine static colours of the codes "#1" to "#9".
extern const color::rgba<unsigned char> FontColourCodes[9];

class FontManager {
 public:
  static FontManager* GetInstance();
  ~FontManager();

  void AddFont(const char* name);
  void GetTextSize(const char* text, const char* fontName, Math::Vector2& size);
  void PrintText(float x, float y, float scale, const color::rgba<unsigned char>& colour, const char* text,
                 unsigned int flags, const char* fontName, int layer);
  void RemoveAllFonts();

  // The first font of that name, or null.
  const FontRecord* FindFont(const char* name) const;

  std::vector<FontRecord> fonts;

 private:
  FontManager();
  bool ReadFont(FontRecord& font, const char* name, char* text);

  struct KerningPair {
    std::uint8_t first;
    std::uint8_t second;
    float amount;
  };
  KerningPair kerningScratch_[kFontMaxKernings] = {};
  float positions_[kFontMaxQuads * 4 * 2] = {};
  float texCoords_[kFontMaxQuads * 4 * 2] = {};
  color::rgba<unsigned char> colours_[kFontMaxQuads * 4] = {};
};
