// The interface's files: the sprite description files the menus load, the
// sprite sheets they name, and the four bitmap fonts with their page
// images.
//
// The glyphs come from a small built-in 5 x 7 pixel set (with two rows for
// descenders and two above for accents), drawn at a whole-pixel scale per
// font. Accented letters are a base letter with an accent mark; the set
// covers printable ASCII and the Latin-1 letters and marks of English,
// German, French and Spanish.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "SamplePack.h"

namespace samplepack {
namespace {

// One glyph a line: the character (or xHH for a Latin-1 code), then seven
// rows of five pixels and up to two descender rows.
const char* const kGlyphRows = R"GLYPHS(
! ..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..
" .#.#. .#.#. ..... ..... ..... ..... .....
# .#.#. ##### .#.#. .#.#. ##### .#.#. .....
$ ..#.. .#### #.#.. .###. ..#.# ####. ..#..
% ##..# ##.#. ...#. ..#.. .#... .#.## #..##
& .##.. #..#. .##.. .#... #.#.# #..#. .##.#
' ..#.. ..#.. ..... ..... ..... ..... .....
( ...#. ..#.. .#... .#... .#... ..#.. ...#.
) .#... ..#.. ...#. ...#. ...#. ..#.. .#...
* ..... ..#.. #.#.# .###. #.#.# ..#.. .....
+ ..... ..#.. ..#.. ##### ..#.. ..#.. .....
, ..... ..... ..... ..... ..... ..#.. ..#.. .#...
- ..... ..... ..... ##### ..... ..... .....
. ..... ..... ..... ..... ..... ..... ..#..
/ ....# ...#. ...#. ..#.. .#... .#... #....
0 .###. #...# #..## #.#.# ##..# #...# .###.
1 ..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.
2 .###. #...# ....# ...#. ..#.. .#... #####
3 ##### ...#. ..#.. ...#. ....# #...# .###.
4 ...#. ..##. .#.#. #..#. ##### ...#. ...#.
5 ##### #.... ####. ....# ....# #...# .###.
6 ..##. .#... #.... ####. #...# #...# .###.
7 ##### ....# ...#. ..#.. .#... .#... .#...
8 .###. #...# #...# .###. #...# #...# .###.
9 .###. #...# #...# .#### ....# ...#. .##..
: ..... ..... ..#.. ..... ..... ..#.. .....
; ..... ..... ..#.. ..... ..... ..#.. ..#.. .#...
< ...#. ..#.. .#... #.... .#... ..#.. ...#.
= ..... ..... ##### ..... ##### ..... .....
> .#... ..#.. ...#. ....# ...#. ..#.. .#...
? .###. #...# ....# ...#. ..#.. ..... ..#..
@ .###. #...# ....# .##.# #.#.# #.#.# .###.
A .###. #...# #...# #...# ##### #...# #...#
B ####. #...# #...# ####. #...# #...# ####.
C .###. #...# #.... #.... #.... #...# .###.
D ###.. #..#. #...# #...# #...# #..#. ###..
E ##### #.... #.... ####. #.... #.... #####
F ##### #.... #.... ####. #.... #.... #....
G .###. #...# #.... #.### #...# #...# .####
H #...# #...# #...# ##### #...# #...# #...#
I .###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
J ..### ...#. ...#. ...#. ...#. #..#. .##..
K #...# #..#. #.#.. ##... #.#.. #..#. #...#
L #.... #.... #.... #.... #.... #.... #####
M #...# ##.## #.#.# #.#.# #...# #...# #...#
N #...# #...# ##..# #.#.# #..## #...# #...#
O .###. #...# #...# #...# #...# #...# .###.
P ####. #...# #...# ####. #.... #.... #....
Q .###. #...# #...# #...# #.#.# #..#. .##.#
R ####. #...# #...# ####. #.#.. #..#. #...#
S .#### #.... #.... .###. ....# ....# ####.
T ##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
U #...# #...# #...# #...# #...# #...# .###.
V #...# #...# #...# #...# #...# .#.#. ..#..
W #...# #...# #...# #.#.# #.#.# #.#.# .#.#.
X #...# #...# .#.#. ..#.. .#.#. #...# #...#
Y #...# #...# .#.#. ..#.. ..#.. ..#.. ..#..
Z ##### ....# ...#. ..#.. .#... #.... #####
[ .###. .#... .#... .#... .#... .#... .###.
\ #.... .#... .#... ..#.. ...#. ...#. ....#
] .###. ...#. ...#. ...#. ...#. ...#. .###.
^ ..#.. .#.#. #...# ..... ..... ..... .....
_ ..... ..... ..... ..... ..... ..... #####
` .#... ..#.. ..... ..... ..... ..... .....
a ..... ..... .###. ....# .#### #...# .####
b #.... #.... #.##. ##..# #...# #...# ####.
c ..... ..... .###. #.... #.... #...# .###.
d ....# ....# .##.# #..## #...# #...# .####
e ..... ..... .###. #...# ##### #.... .###.
f ..##. .#..# .#... ###.. .#... .#... .#...
g ..... ..... .#### #...# #...# .#### ....# ....# .###.
h #.... #.... #.##. ##..# #...# #...# #...#
i ..#.. ..... .##.. ..#.. ..#.. ..#.. .###.
j ...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##..
k #.... #.... #..#. #.#.. ##... #.#.. #..#.
l .##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
m ..... ..... ##.#. #.#.# #.#.# #...# #...#
n ..... ..... #.##. ##..# #...# #...# #...#
o ..... ..... .###. #...# #...# #...# .###.
p ..... ..... ####. #...# #...# ####. #.... #.... #....
q ..... ..... .##.# #..## #...# .#### ....# ....# ....#
r ..... ..... #.##. ##..# #.... #.... #....
s ..... ..... .###. #.... .###. ....# ####.
t .#... .#... ###.. .#... .#... .#..# ..##.
u ..... ..... #...# #...# #...# #..## .##.#
v ..... ..... #...# #...# #...# .#.#. ..#..
w ..... ..... #...# #...# #.#.# #.#.# .#.#.
x ..... ..... #...# .#.#. ..#.. .#.#. #...#
y ..... ..... #...# #...# #...# .#### ....# ....# .###.
z ..... ..... ##### ...#. ..#.. .#... #####
{ ...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.
| ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
} .#... ..#.. ..#.. ...#. ..#.. ..#.. .#...
~ ..... ..... .#... #.#.# ...#. ..... .....
xC6 .#### #.#.. #.#.. ##### #.#.. #.#.. #.###
xE6 ..... ..... ##.#. ..#.# .#### #.#.. ##.##
xDF .##.. #..#. #..#. #.#.. #..#. #...# #.##.
xD8 .#### #..## #.#.# #.#.# #.#.# ##..# ####.
xF8 ..... ..... .###. #..## #.#.# ##..# .###.
xD7 ..... #...# .#.#. ..#.. .#.#. #...# .....
xF7 ..... ..#.. ..... ##### ..... ..#.. .....
xD0 ###.. #..#. #...# ###.# #...# #..#. ###..
xF0 ..#.# ...#. .#### #...# #...# #...# .###.
xDE #.... ####. #...# #...# ####. #.... #....
xFE ..... #.... ####. #...# #...# ####. #.... #.... .....
xA1 ..#.. ..... ..#.. ..#.. ..#.. ..#.. ..#..
xBF ..#.. ..... ..#.. .#... #.... #...# .###.
xAB ..... ..#.# .#.#. #.#.. .#.#. ..#.# .....
xBB ..... #.#.. .#.#. ..#.# .#.#. #.#.. .....
xB0 .##.. #..#. .##.. ..... ..... ..... .....
xAA .##.. ...#. .###. .###. ..... .###. .....
xBA .##.. #..#. .##.. ..... .###. ..... .....
xB7 ..... ..... ..... ..#.. ..... ..... .....
)GLYPHS";

constexpr int kCellWidth = 5;
constexpr int kCellHeight = 11;  // two accent rows, seven rows, two descender rows

using Bitmap = std::array<std::array<bool, kCellWidth>, kCellHeight>;

void PutRows(Bitmap& bitmap, int firstRow, const std::vector<std::string>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int x = 0; x < kCellWidth && x < static_cast<int>(rows[r].size()); ++x)
      if (rows[r][x] == '#') bitmap[firstRow + r][x] = true;
}

std::map<int, Bitmap> BaseGlyphs() {
  std::map<int, Bitmap> glyphs;
  std::istringstream lines(kGlyphRows);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    int code;
    std::size_t rest;
    if (line.size() > 3 && line[0] == 'x' && line[3] == ' ') {
      code = std::stoi(line.substr(1, 2), nullptr, 16);
      rest = 4;
    } else {
      code = static_cast<unsigned char>(line[0]);
      rest = 2;
    }
    std::istringstream rowText(line.substr(rest));
    std::vector<std::string> rows;
    for (std::string row; rowText >> row;) rows.push_back(row);
    Bitmap bitmap{};
    PutRows(bitmap, 2, rows);
    glyphs[code] = bitmap;
  }
  return glyphs;
}

enum Accent { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla };

const std::vector<std::string>& AccentRows(Accent accent) {
  static const std::vector<std::string> rows[] = {
      {".#...", "..#.."}, {"...#.", "..#.."}, {"..#..", ".#.#."}, {".##.#", "#.##."},
      {".#.#.", "....."}, {".###.", ".###."}, {"..#..", ".##.."},
  };
  return rows[accent];
}

// The accented letters: code, base letter, accent.
struct Composed {
  int code;
  int base;
  Accent accent;
};
const Composed kComposed[] = {
    {0xC0, 'A', kGrave},      {0xC1, 'A', kAcute},      {0xC2, 'A', kCircumflex}, {0xC3, 'A', kTilde},
    {0xC4, 'A', kDiaeresis},  {0xC5, 'A', kRing},       {0xC7, 'C', kCedilla},    {0xC8, 'E', kGrave},
    {0xC9, 'E', kAcute},      {0xCA, 'E', kCircumflex}, {0xCB, 'E', kDiaeresis},  {0xCC, 'I', kGrave},
    {0xCD, 'I', kAcute},      {0xCE, 'I', kCircumflex}, {0xCF, 'I', kDiaeresis},  {0xD1, 'N', kTilde},
    {0xD2, 'O', kGrave},      {0xD3, 'O', kAcute},      {0xD4, 'O', kCircumflex}, {0xD5, 'O', kTilde},
    {0xD6, 'O', kDiaeresis},  {0xD9, 'U', kGrave},      {0xDA, 'U', kAcute},      {0xDB, 'U', kCircumflex},
    {0xDC, 'U', kDiaeresis},  {0xDD, 'Y', kAcute},      {0xE0, 'a', kGrave},      {0xE1, 'a', kAcute},
    {0xE2, 'a', kCircumflex}, {0xE3, 'a', kTilde},      {0xE4, 'a', kDiaeresis},  {0xE5, 'a', kRing},
    {0xE7, 'c', kCedilla},    {0xE8, 'e', kGrave},      {0xE9, 'e', kAcute},      {0xEA, 'e', kCircumflex},
    {0xEB, 'e', kDiaeresis},  {0xEC, 0x131, kGrave},    {0xED, 0x131, kAcute},    {0xEE, 0x131, kCircumflex},
    {0xEF, 0x131, kDiaeresis}, {0xF1, 'n', kTilde},     {0xF2, 'o', kGrave},      {0xF3, 'o', kAcute},
    {0xF4, 'o', kCircumflex}, {0xF5, 'o', kTilde},      {0xF6, 'o', kDiaeresis},  {0xF9, 'u', kGrave},
    {0xFA, 'u', kAcute},      {0xFB, 'u', kCircumflex}, {0xFC, 'u', kDiaeresis},  {0xFD, 'y', kAcute},
    {0xFF, 'y', kDiaeresis},
};

// Every glyph of the fonts, by code (32 is the space, which has no pixels).
const std::map<int, Bitmap>& FontGlyphs() {
  static const std::map<int, Bitmap> glyphs = [] {
    std::map<int, Bitmap> all = BaseGlyphs();
    Bitmap dotless{};  // the i without its dot, under the accents
    PutRows(dotless, 2, {".....", ".....", ".##..", "..#..", "..#..", "..#..", ".###."});
    all[0x131] = dotless;
    for (const Composed& c : kComposed) {
      Bitmap bitmap = all.at(c.base);
      const bool capital = c.base >= 'A' && c.base <= 'Z';
      const int row = c.accent == kCedilla ? 9 : capital ? 0 : 2;
      PutRows(bitmap, row, AccentRows(c.accent));
      all[c.code] = bitmap;
    }
    all.erase(0x131);
    all[' '] = Bitmap{};
    return all;
  }();
  return glyphs;
}

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// A 32-bit TGA, rows bottom first, from RGBA pixels with the top row first.
Bytes Tga32(int width, int height, const std::vector<std::uint32_t>& rgba) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0};
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(width));
  Put16(out, static_cast<unsigned>(height));
  out.push_back(32);
  out.push_back(8);
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgba[static_cast<std::size_t>(y) * width + x];
      out[at++] = static_cast<std::uint8_t>(c >> 8);
      out[at++] = static_cast<std::uint8_t>(c >> 16);
      out[at++] = static_cast<std::uint8_t>(c >> 24);
      out[at++] = static_cast<std::uint8_t>(c);
    }
  }
  return out;
}

int PowerOfTwo(int v) {
  int p = 8;
  while (p < v) p *= 2;
  return p;
}

// ---- fonts ----

struct FontSpec {
  const char* name;
  const char* type;  // "fnthd" (drawn at half size) or "fnt"
  int pixel;         // font pixels per glyph pixel
  int lineHeight;    // font pixels
  int yoffset;       // font pixels from the line's top to the glyph cell
};

const FontSpec kFonts[] = {
    {"ccra14", "fnt", 1, 14, 1},
    {"lith18", "fnthd", 3, 36, 2},
    {"ofs13", "fnthd", 2, 26, 2},
    {"ofs15", "fnthd", 2, 30, 4},
};

// A few kerning pairs, one of them starting with an accented capital.
const int kKerningPairs[][2] = {{'A', 'V'}, {'V', 'A'}, {'T', 'o'}, {'L', 'T'}, {0xC4, 'V'}};

void AddFont(Pack& pack, const FontSpec& spec) {
  const auto& glyphs = FontGlyphs();
  const int k = spec.pixel;
  const int cellW = kCellWidth * k + 2, cellH = kCellHeight * k + 2;
  const int count = static_cast<int>(glyphs.size());
  // The grid whose page is smallest (and squarest).
  int columns = 1, pageW = 0, pageH = 0;
  for (int c = 1; c <= count; ++c) {
    const int w = PowerOfTwo(c * cellW), h = PowerOfTwo((count + c - 1) / c * cellH);
    const bool smaller = w * h < pageW * pageH || (w * h == pageW * pageH && std::max(w, h) < std::max(pageW, pageH));
    if (pageW == 0 || smaller) columns = c, pageW = w, pageH = h;
  }
  std::vector<std::uint32_t> page(static_cast<std::size_t>(pageW) * pageH, 0xFFFFFF00u);
  const std::string pageFile = std::string(spec.name) + "_0.tga";

  std::string text;
  char line[256];
  std::snprintf(line, sizeof line,
                "info face=\"SampleMono\" size=%d bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 smooth=0 aa=1 "
                "padding=0,0,0,0 spacing=1,1\n",
                spec.lineHeight);
  text += line;
  std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                spec.lineHeight, spec.yoffset + 9 * k, pageW, pageH);
  text += line;
  std::snprintf(line, sizeof line, "page id=0 file=\"%s\"\n", pageFile.c_str());
  text += line;
  std::snprintf(line, sizeof line, "chars count=%d\n", count);
  text += line;
  int index = 0;
  for (const auto& [code, bitmap] : glyphs) {
    if (code == ' ') {
      std::snprintf(line, sizeof line,
                    "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=0     xadvance=%d    "
                    " page=0  chnl=15\n",
                    4 * k);
      text += line;
      continue;
    }
    const int gx = (index % columns) * cellW + 1, gy = (index / columns) * cellH + 1;
    ++index;
    for (int r = 0; r < kCellHeight; ++r)
      for (int c = 0; c < kCellWidth; ++c)
        if (bitmap[r][c])
          for (int dy = 0; dy < k; ++dy)
            for (int dx = 0; dx < k; ++dx)
              page[static_cast<std::size_t>(gy + r * k + dy) * pageW + gx + c * k + dx] = 0xFFFFFFFFu;
    std::snprintf(line, sizeof line,
                  "char id=%-4d x=%-5d y=%-5d width=%-5d height=%-5d xoffset=0     yoffset=%-5d xadvance=%-5d "
                  "page=0  chnl=15\n",
                  code, gx, gy, kCellWidth * k, kCellHeight * k, spec.yoffset, (kCellWidth + 1) * k);
    text += line;
  }
  std::snprintf(line, sizeof line, "kernings count=%d\n", static_cast<int>(std::size(kKerningPairs)));
  text += line;
  for (const auto& pair : kKerningPairs) {
    std::snprintf(line, sizeof line, "kerning first=%d  second=%d  amount=%d\n", pair[0], pair[1], -k);
    text += line;
  }
  pack.Add("fonts/" + std::string(spec.name) + "." + spec.type, text);
  pack.Add("fonts/" + pageFile, Tga32(pageW, pageH, page));
}

// ---- sprites ----

// How a sprite's picture is drawn into its sheet. The menus lay their
// sprites out by these shapes: cells tile as hexagons standing on a point,
// panels are drawn as one quarter mirrored into four around the screen's
// centre, and a cell's picture is drawn over the whole cell.
enum class Shape {
  kPanel,    // filled, with a darker frame
  kScreen,   // a full-screen background: dark, lighter towards the top, framed
  kQuarter,  // the upper-left quarter of a mirrored panel: framed on its outer (top and left) edges only
  kHex,      // a cell: a hexagon standing on a point, framed; clear outside
  kHexRing,  // a cell's selection frame: the hexagon's rim alone
  kIcon,     // a cell's picture: a framed disc in the cell's upper middle; clear elsewhere
  // The binoculars' left half, stretched over the left half of the view and
  // mirrored into the right: dark, with the left eyepiece's round field
  // clear; the two fields meet in the middle.
  kBinoculars,
  // The scope's left half, whose right edge is the sight's centre: dark,
  // with a clear half disc around that centre crossed by the crosshair's
  // half (thick posts from the rim, a thin line at the middle).
  kScope,
  // A crosshair: a thin ring and four ticks pointing at the centre; clear
  // elsewhere.
  kCrosshair,
};

struct SpriteSpec {
  std::string name;
  int width, height;  // interface units
  std::string picture;  // sprites with the same picture share its upper-left corner; empty: its own
  bool dim = false;     // the inactive look: a darker picture
  Shape shape = Shape::kPanel;
  int clearLeft = 0;  // units of clear picture along the left edge
  std::uint32_t colour = 0;  // 0xRRGGBB00 of its fill; 0: a colour of its own from its name
};

struct SpriteFile {
  std::string file;   // without ".cfg"
  std::string sheet;  // sheet texture base name
  std::vector<SpriteSpec> sprites;
  int sheetUnits = 256;  // a sheet is at most this many units (twice as many pixels) on a side
};

std::uint32_t Hash(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::uint32_t Rgba(unsigned r, unsigned g, unsigned b) { return (r << 24) | (g << 16) | (b << 8) | 0xFF; }

// The disc of a cell picture, in units from the sprite's upper-left corner.
struct Disc {
  float x, y, radius;
};
Disc IconDisc(const SpriteSpec& s) { return {s.width * 0.5f, s.height * 0.42f, s.width * 0.27f}; }

// Pixel (px, py) of a sprite's picture, counted from its upper-left corner;
// 0 is clear.
std::uint32_t PicturePixel(const SpriteSpec& s, int px, int py, unsigned r, unsigned g, unsigned b) {
  const int pw = s.width * 2, ph = s.height * 2;
  if (px < s.clearLeft * 2) return 0;
  const std::uint32_t fill = Rgba(r, g, b), frame = Rgba(r / 2, g / 2, b / 2);
  switch (s.shape) {
    case Shape::kPanel: {
      const int left = s.clearLeft * 2;
      const bool edge = px < left + 2 || py < 2 || px >= pw - 2 || py >= ph - 2;
      return edge ? frame : fill;
    }
    case Shape::kScreen: {
      if (px < 4 || py < 4 || px >= pw - 4 || py >= ph - 4) return frame;
      // Darker towards the bottom, where the menus put their buttons and texts.
      const float t = 0.55f + 0.45f * (1.0f - static_cast<float>(py) / ph);
      return Rgba(static_cast<unsigned>(r * t), static_cast<unsigned>(g * t), static_cast<unsigned>(b * t));
    }
    case Shape::kQuarter:
      return px < 4 || py < 4 ? frame : fill;
    case Shape::kHex:
    case Shape::kHexRing: {
      // Corners (0, +-1) and (+-1, +-0.5) in coordinates of -1 to 1 across
      // the picture; the distance to the rim in pixels.
      const float hw = pw * 0.5f, hh = ph * 0.5f;
      const float dx = std::fabs((px + 0.5f - hw) / hw), dy = std::fabs((py + 0.5f - hh) / hh);
      if (dx > 1 || dy > 1 - 0.5f * dx) return 0;
      const float toSide = (1 - dx) * hw;
      const float toSlant = (1 - 0.5f * dx - dy) / std::sqrt(1 / (hh * hh) + 0.25f / (hw * hw));
      const float rim = std::min(toSide, toSlant);
      if (s.shape == Shape::kHexRing) return rim < 6 ? fill : 0;
      return rim < 2 ? frame : fill;
    }
    case Shape::kBinoculars: {
      // The field in the view's coordinates: the sprite spans the left half
      // of a 16:10 view (512 x 320 units), the field's centre stands 0.19 of
      // the view's width left of the middle, its radius 0.45 of its height.
      const float ux = (px + 0.5f) / pw * 256.0f, uy = (py + 0.5f) / ph * 320.0f;
      const float dx = ux - (256.0f - 0.19f * 512.0f), dy = uy - 160.0f;
      const float rim = 144.0f - std::sqrt(dx * dx + dy * dy);  // view units inside the field
      if (rim >= 6) return 0;
      const float a = rim <= 0 ? 1.0f : 1.0f - rim / 6;
      return (fill & 0xFFFFFF00u) | static_cast<std::uint32_t>(std::lround(255 * a));
    }
    case Shape::kScope: {
      const float radius = pw * 0.44f;
      const float dx = px + 0.5f - pw, dy = py + 0.5f - ph * 0.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d >= radius) return fill;
      const bool post = std::fabs(dy) < 3 && d > radius * 0.55f;
      const bool line = std::fabs(dy) < 1 || px >= pw - 1;
      return post || line ? fill : 0;
    }
    case Shape::kCrosshair: {
      const float dx = px + 0.5f - pw * 0.5f, dy = py + 0.5f - ph * 0.5f, r = pw * 0.5f - 2;
      const float d = std::sqrt(dx * dx + dy * dy);
      const bool ring = std::fabs(d - r) < 1.5f;
      const bool tick = d < r && d > r * 0.45f && (std::fabs(dx) < 1 || std::fabs(dy) < 1);
      return ring || tick ? fill : 0;
    }
    case Shape::kIcon: {
      const Disc disc = IconDisc(s);
      const float dx = px + 0.5f - disc.x * 2, dy = py + 0.5f - disc.y * 2, d2 = dx * dx + dy * dy;
      const float outer = disc.radius * 2, inner = outer - 2;
      if (d2 > outer * outer) return 0;
      return d2 > inner * inner ? frame : fill;
    }
  }
  return fill;
}

// The scripts' game-menu cell, a cell of the in-hunt menu's size (54 x 57
// units) that the game's own files lack.
void AddScriptMenuSprites(SpriteFile& gui) { gui.sprites.push_back({"game_menu_cell", 54, 57, ""}); }

std::vector<SpriteFile> SpriteFiles(int game) {
  const int areas = game == 0 ? 7 : 5, species = game == 0 ? 18 : 15, weapons = 8;
  std::vector<SpriteFile> files;

  // The screens' backgrounds are drawn at the scale that makes a picture
  // of 512 x 384 units cover the screen; the popups' panels are quarters
  // mirrored around the centre.
  SpriteFile backgrounds{"sprites_backgrounds", "ui_backgrounds", {}, 512};
  for (const char* n : {"menu_main_background", "menu_hunt_background", "menu_more_background", "menu_options_background",
                        "menu_help_background", "menu_about_background", "menu_shop_background",
                        "game_gallery_background"})
    backgrounds.sprites.push_back({n, 512, 384, "screen", false, Shape::kScreen});
  // One picture for the windows, the larger first: the others take its
  // upper-left part, the outer corner of a mirrored quarter.
  // A dark plum, on which the results' light grey labels and gold values
  // read clearly (the labels' contrast is about 5 to 1), and which the
  // trophy's window, drawn half clear, darkens what lies behind with.
  backgrounds.sprites.push_back(
      {"game_stats_window", 132, 108, "window", false, Shape::kQuarter, 0, 0x442440u << 8});
  backgrounds.sprites.push_back({"game_stats_window_2", 132, 88, "window", false, Shape::kQuarter});
  backgrounds.sprites.push_back({"trophy_info_window", 100, 64, "window", false, Shape::kQuarter});
  backgrounds.sprites.push_back({"base_popup_background", 120, 80, "", false, Shape::kQuarter});
  // The frames over the popups' panels, drawn at 2.1875 times their size.
  for (const char* n : {"buy_area_popup_background", "buy_dino_popup_background", "buy_weapon_popup_background",
                        "daily_reward_popup_background"})
    backgrounds.sprites.push_back({n, 120, 80, "popup"});
  backgrounds.sprites.push_back({"notification_bar", 128, 36, ""});
  backgrounds.sprites.push_back({"few_points_popup_background", 200, 240, ""});
  files.push_back(backgrounds);

  // The buttons are as tall as their texts' offsets centre a line of
  // "lith18" in them: 40 units the medium ones (11 above the lower edge),
  // 36 the small ones (9); the main screen's two columns stand 142 apart,
  // the hunt set-up's toggles 84 across and 42 up; the slider's track is
  // centred under the options' value texts.
  SpriteFile buttons{"sprites_buttons", "ui_buttons", {}, 512};
  buttons.sprites = {{"button_small_01", 120, 36, ""},       {"button_small_02", 120, 36, ""},
                     {"button_small_03", 120, 36, ""},       {"button_small_04", 80, 38, ""},
                     {"button_small_05", 80, 38, ""},        {"button_med_01", 136, 40, ""},
                     {"button_med_02", 136, 40, ""},         {"button_med_03", 136, 40, ""},
                     {"button_med_04", 136, 40, ""},         {"button_back", 120, 36, ""},
                     {"button_close", 24, 24, ""},           {"button_close_pressed", 24, 24, "", true},
                     {"button_mini", 72, 20, ""},            {"button_tiny", 18, 12, ""},
                     {"button_cell_lock", 24, 24, ""},       {"slider_body", 166, 10, ""},
                     {"slider_controller", 16, 16, ""},      {"button_game_delete_trophy", 24, 24, ""},
                     {"button_game_relocate", 24, 24, ""},   {"button_game_trophy_lock", 24, 24, ""},
                     {"button_game_trophy_unlock", 24, 24, ""}};
  // The cells' pictures cover their cells.
  auto icons = [&](const char* kind, int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      buttons.sprites.push_back({"button_" + std::string(kind) + "_active_" + n, 90, 104, "", false, Shape::kIcon});
      buttons.sprites.push_back({"button_" + std::string(kind) + "_inactive_" + n, 90, 104, "", true, Shape::kIcon});
    }
  };
  icons("area", areas);
  icons("dino", species);
  icons("weapon", weapons);
  files.push_back(buttons);

  SpriteFile gui{"sprites_game_gui", "ui_game_gui", {}};
  gui.sprites = {{"game_fire", 36, 36, ""},
                 {"game_alternative_fire", 30, 30, ""},
                 {"game_binoculars", 24, 24, ""},
                 {"game_call", 24, 24, ""},
                 {"game_call_circle", 24, 24, ""},
                 {"game_cell", 30, 30, ""},
                 {"game_active_cell", 30, 30, ""},
                 // The fill is one unit wide: the bar stretches it to its length.
                 {"game_health_bar_overlay", 132, 15, ""},
                 {"game_health_bar_progress", 1, 2, ""},
                 {"game_photomode_shot", 30, 30, ""},
                 {"game_photomode_zoom_in", 24, 24, ""},
                 {"game_photomode_zoom_out", 24, 24, ""},
                 {"game_resuply_button", 30, 30, ""},
                 {"game_show_gallery", 24, 24, ""},
                 {"movement_controller", 48, 48, ""},
                 {"movement_controller_center", 18, 18, ""},
                 {"binoculars_crosshair", 48, 48, "", false, Shape::kCrosshair, 0, 0xE8E8E8u << 8},
                 // The binoculars' half covers half the view (scaled by a 236th of
                 // its width and a 158th of its height); the scope's half, at
                 // its scale of 2.5, the view's height.
                 {"binoculars_sight", 118, 158, "", false, Shape::kBinoculars, 0, 0x101418u << 8},
                 {"optic_sight", 128, 128, "", false, Shape::kScope, 0, 0x0C0C0Cu << 8},
                 {"viewfinder_part_1", 24, 24, ""},
                 {"viewfinder_part_2", 24, 24, ""},
                 // The map's frame, at the scales the map draws it: bars along
                 // the 256 units of the map square and its sides, and corner
                 // pieces that meet the side bars.
                 {"map_left_border", 11, 232, ""},
                 {"map_right_border", 11, 232, ""},
                 {"map_upper_border", 274, 16, ""},
                 {"map_upper_border2", 30, 11, ""},
                 {"map_lower_border", 274, 15, ""},
                 {"map_lower_border2", 30, 10, ""},
                 {"character_on_map", 6, 6, ""},
                 {"player_on_map", 6, 6, ""},
                 {"player_view_on_map", 24, 24, ""}};
  for (int i = 1; i <= weapons; ++i) gui.sprites.push_back({"game_weapon_button_" + std::to_string(i), 36, 36, ""});
  for (const char* n : {"icon_camouflage", "icon_cover_scent", "icon_dawn", "icon_day", "icon_night", "icon_observer",
                        "icon_radar", "icon_tranquilizer"})
    gui.sprites.push_back({n, 16, 16, ""});
  AddScriptMenuSprites(gui);
  files.push_back(gui);

  // The hunt grid steps 90 units across and 79 up: its cells are hexagons
  // of 90 x 104 units.
  SpriteFile menu{"sprites_menu", "ui_menu", {}, 512};
  menu.sprites = {{"menu_main_logo", 240, 96, ""},
                  {"menu_main_logo_small", 72, 30, ""},
                  {"menu_hunt_cell_button", 90, 104, "", false, Shape::kHex},
                  {"menu_hunt_cell_button_inactive", 90, 104, "", true, Shape::kHex},
                  {"menu_hunt_cell_empty", 90, 104, "", false, Shape::kHex},
                  {"menu_hunt_cell_selector", 90, 104, "", false, Shape::kHexRing},
                  // The daily reward's two cells stand 40 units apart across and 65 up.
                  {"menu_cell_daily_reward", 76, 86, "", false, Shape::kHex},
                  {"menu_profile_info_points", 22, 22, ""},
                  {"menu_profile_info_relocates", 22, 22, ""},
                  {"menu_profile_info_resupplies", 22, 22, ""},
                  {"icon_cloud_save", 14, 14, ""},
                  {"icon_cloud_load", 14, 14, ""}};
  files.push_back(menu);

  if (game == 0) {
    files.push_back({"sprites_free_to_play_shop",
                     "ui_shop",
                     {{"menu_shop_footer", 212, 36, ""},
                      {"menu_shop_plus_fx", 24, 24, ""},
                      {"menu_shop_plus_icon", 26, 32, ""},
                      {"menu_shop_relocates", 90, 104, "", false, Shape::kIcon},
                      {"menu_shop_resupplies", 90, 104, "", false, Shape::kIcon}}});
    // The game's own logo replaces the common one.
    files.push_back({"sprites_menu_fernchase",
                     "ui_menu_fernchase",
                     {{"menu_main_logo", 240, 96, ""}, {"service_google_analytics", 24, 24, ""}}});
  } else {
    // This logo stands further left, its picture clear of the sprite's left part.
    files.push_back({"sprites_menu_rimefall",
                     "ui_menu_rimefall",
                     {{"menu_main_logo", 300, 96, "", false, Shape::kPanel, 60}, {"service_google_analytics", 24, 24, ""}},
                     512});
    files.push_back({"sprites_free_version",
                     "ui_free_version",
                     {{"menu_shop_plus_fx", 24, 24, ""}, {"menu_shop_plus_icon", 26, 32, ""}}});
  }
  return files;
}

struct Placed {
  int sheet, x, y;  // x, y in interface units (the sheet's half-pixel units)
};

// Cell pictures are clear outside their discs, so their rectangles may
// overlap in a sheet as long as no rectangle reaches into another's disc:
// the step between neighbours.
std::pair<int, int> IconStep(const SpriteSpec& s) {
  const Disc disc = IconDisc(s);
  const int x0 = static_cast<int>(std::floor(disc.x - disc.radius)), x1 = static_cast<int>(std::ceil(disc.x + disc.radius));
  const int y0 = static_cast<int>(std::floor(disc.y - disc.radius)), y1 = static_cast<int>(std::ceil(disc.y + disc.radius));
  return {std::max(s.width - x0, x1), std::max(s.height - y0, y1)};
}

void AddSpriteFile(Pack& pack, const SpriteFile& file) {
  // Shelf packing in file order, the cell pictures on a grid of sheets of
  // their own; sprites of one picture share the first's place.
  const int units = file.sheetUnits;
  std::map<std::string, Placed> pictures;
  std::vector<Placed> places;
  std::vector<std::pair<int, int>> sheetExtent(1, {0, 0});
  int sheet = 0, x = 0, y = 0, shelf = 0;
  bool iconGrid = false;
  for (const SpriteSpec& s : file.sprites) {
    auto shared = s.picture.empty() ? pictures.end() : pictures.find(s.picture);
    if (shared != pictures.end()) {
      places.push_back(shared->second);
      continue;
    }
    int stepX = s.width, stepY = s.height;
    if (s.shape == Shape::kIcon) {
      std::tie(stepX, stepY) = IconStep(s);
      if (!iconGrid && (x > 0 || y > 0)) {
        ++sheet;
        sheetExtent.push_back({0, 0});
        x = y = shelf = 0;
      }
      iconGrid = true;
    }
    if (x + s.width > units) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (y + s.height > units) {
      ++sheet;
      sheetExtent.push_back({0, 0});
      x = y = shelf = 0;
    }
    Placed p{sheet, x, y};
    places.push_back(p);
    if (!s.picture.empty()) pictures[s.picture] = p;
    x += stepX;
    shelf = std::max(shelf, stepY);
    sheetExtent[sheet].first = std::max(sheetExtent[sheet].first, p.x + s.width);
    sheetExtent[sheet].second = std::max(sheetExtent[sheet].second, p.y + s.height);
  }

  // The sheets: each sprite its shape in a colour of its own; the rest
  // transparent. A shared picture is drawn by its first and largest sprite.
  std::vector<std::vector<std::uint32_t>> pixels;
  std::vector<std::pair<int, int>> sizes;
  for (const auto& [w, h] : sheetExtent) {
    const int pw = PowerOfTwo(w * 2), ph = PowerOfTwo(h * 2);
    sizes.push_back({pw, ph});
    pixels.emplace_back(static_cast<std::size_t>(pw) * ph, 0u);
  }
  std::map<std::string, bool> drawn;
  std::string text = "// Sprites of " + file.file + ".cfg\n";
  for (std::size_t i = 0; i < file.sprites.size(); ++i) {
    const SpriteSpec& s = file.sprites[i];
    const Placed& p = places[i];
    if (s.picture.empty() || !drawn[s.picture]) {
      drawn[s.picture] = true;
      const std::uint32_t h = Hash(s.picture.empty() ? file.file + s.name : s.picture);
      unsigned r = 64 + (h & 0x7F), g = 64 + ((h >> 8) & 0x7F), b = 64 + ((h >> 16) & 0x7F);
      if (s.shape == Shape::kScreen) r = 24 + (h & 0x1F), g = 24 + ((h >> 8) & 0x1F), b = 40 + ((h >> 16) & 0x1F);
      if (s.colour != 0) r = s.colour >> 24, g = (s.colour >> 16) & 0xFF, b = (s.colour >> 8) & 0xFF;
      if (s.dim) r /= 2, g /= 2, b /= 2;
      auto& sheetPixels = pixels[p.sheet];
      const int pw = sizes[p.sheet].first;
      for (int py = 0; py < s.height * 2; ++py)
        for (int px = 0; px < s.width * 2; ++px)
          if (const std::uint32_t c = PicturePixel(s, px, py, r, g, b))
            sheetPixels[static_cast<std::size_t>(p.y * 2 + py) * pw + p.x * 2 + px] = c;
    }
    const std::string texture = file.sheet + "_" + std::to_string(p.sheet);
    char line[512];
    // The tablet keys name the same sheet with the rectangle in its pixels.
    std::snprintf(line, sizeof line,
                  "sprite = %s\n{\n\ttexture = \"%s\"\n\ttc_x = %d\n\ttc_y = %d\n\ttc_width = %d\n\ttc_height = %d\n"
                  "\ttablet_texture = \"%s\"\n\ttablet_tc_x = %d\n\ttablet_tc_y = %d\n\ttablet_tc_width = %d\n"
                  "\ttablet_tc_height = %d\n}\n\n",
                  s.name.c_str(), texture.c_str(), p.x, p.y, s.width, s.height, texture.c_str(), p.x * 2, p.y * 2,
                  s.width * 2, s.height * 2);
    text += line;
  }
  pack.Add("sprites/" + file.file + ".cfg", text);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pack.Add("textures/" + file.sheet + "_" + std::to_string(i) + ".tga",
             Tga32(sizes[i].first, sizes[i].second, pixels[i]));
}

}  // namespace

Bytes InterfaceTga(int width, int height, const std::vector<std::uint32_t>& rgba) {
  return Tga32(width, height, rgba);
}

void AddInterface(Pack& pack) {
  for (const SpriteFile& file : SpriteFiles(pack.game)) AddSpriteFile(pack, file);
  for (const FontSpec& font : kFonts) AddFont(pack, font);
}

}  // namespace samplepack
