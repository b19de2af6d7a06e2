#pragma once
// A log of the sprite and font layers' draw calls for the tests: while a
// recorder is set, every sprite draw and every text print is appended to it
// with the arguments it was given, before it is queued. While a filter is
// set, a draw or print it answers true for is left out after it is
// recorded, so a test can take one part out of a picture. Neither is set
// in the program.

#include <functional>
#include <string>
#include <vector>

#include "Core/Color.h"

struct DrawRecord {
  bool text = false;   // a text print, else a sprite draw
  std::string name;    // the sprite's name (empty for an unknown index) or the text
  std::string font;    // of a text
  float x = 0, y = 0;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;
  color::rgba<unsigned char> colour{0, 0, 0, 0};
  unsigned int flags = 0;  // a sprite's placement flags or a text's print flags
  int layer = 0;
};

extern std::vector<DrawRecord>* g_drawRecorder;
extern std::function<bool(const DrawRecord&)> g_drawFilter;
