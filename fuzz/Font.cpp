// The bitmap fonts' descriptions (".fnt", and ".fnthd" drawn at half size),
// read into the font list with their page texture, measured and laid out,
// and removed again with the texture. The first byte chooses the type, the
// rest is the file; the pages the sample fonts name are small stand-ins.
#include <cstring>
#include <string>

#include "Core/Font.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Font, 0)

namespace {

constexpr const char* kFiles[] = {"fonts/fuzz.fnt", "fonts/fuzzhd.fnthd"};
constexpr const char* kNames[] = {"fuzz", "fuzzhd"};

// Every byte a glyph can be, colour codes among them, on three lines.
std::string SampleText() {
  std::string text = "AV#3To #pLT#0\n";
  for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
  return text + "\n#";
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  vkfuzz::NeedGlContext();
  static const vkfuzz::Bytes pageBytes = vkfuzz::SmallTga(16, 8);
  static const std::string page(pageBytes.begin(), pageBytes.end());
  static const std::string text = SampleText();
  const int type = data[0] & 1;
  std::map<std::string, std::string_view> files;
  for (const char* file : kFiles) files[file] = type == (file == kFiles[1]) ? vkfuzz::View(data + 1, size - 1) : "";
  for (const char* name : {"ccra14", "lith18", "ofs13", "ofs15", "fuzz"})
    files[std::string("fonts/") + name + "_0.tga"] = page;
  vkfuzz::ServeFiles(files, kFiles[type]);

  FontManager& fonts = *FontManager::GetInstance();
  fonts.AddFont(kNames[type]);
  vkfuzz::ReaderReturned();
  if (const FontRecord* font = fonts.FindFont(kNames[type])) {
    int pairs = 0;
    for (const GlyphRecord& g : font->glyphs) {
      vkfuzz::Check(g.kerningCount >= 0 && g.firstKerning >= 0 &&
                        g.firstKerning + g.kerningCount <= kFontMaxKernings,
                    "a glyph's kerning pairs lie outside the font's arrays");
      pairs += g.kerningCount;
    }
    vkfuzz::Check(pairs <= kFontMaxKernings, "a font holds more kerning pairs than it has room for");
    Math::Vector2 measured{0, 0};
    fonts.GetTextSize(text.c_str(), kNames[type], measured);
    const color::rgba<unsigned char> white{255, 255, 255, 255};
    for (unsigned flags : {0u, 0u + kTextAlignRight + kTextCentreVertical, 0u + kTextAlignCentre}) {
      fonts.PrintText(240, 160, 1.5f, white, text.c_str(), flags, kNames[type], 0);
      vkfuzz::Check(UIQuadCount <= kFontMaxQuads, "a text laid out more quads than a print may");
      for (int b = 0; b < UIBatchCount; ++b)
        vkfuzz::Check(UIBatches[b].texture == font->texture, "a text's quads name another texture than its font's");
      UIBatchCount = UIQuadCount = 0;
    }
  }
  fonts.RemoveAllFonts();
  vkfuzz::Check(vkfuzz::LiveTextures() == 0 && vkfuzz::LiveGlObjects() == 0, "a removed font keeps a texture");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::Seeds files;
  vkfuzz::AddSampleFiles(files, ".fnt");
  vkfuzz::AddSampleFiles(files, ".fnthd");
  for (const auto& [name, bytes] : files.items()) {
    vkfuzz::Bytes input{static_cast<std::uint8_t>(name.size() > 6 && name.compare(name.size() - 6, 6, ".fnthd") == 0)};
    input.insert(input.end(), bytes.begin(), bytes.end());
    seeds.Add(name, input);
  }
}

}  // namespace
