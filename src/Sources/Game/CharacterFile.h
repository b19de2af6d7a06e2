#pragma once
// The two file formats of a character type: the ".cat" text that names its
// model, animation files and sounds, and the ".ani" key frames.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Game/CharacterAnimation.h"

// What a ".cat" file sets. Only the entries it names change the type's
// record; everything else keeps its value.
struct CharacterFileContents {
  static constexpr int kSlots = 64;
  static constexpr int kMaxName = 31;

  std::string model;     // empty when the file names none
  int aniCount = -1;     // -1 when the file sets none
  int soundCount = -1;
  std::string animationFiles[kSlots];  // empty: not named
  bool animationNamed[kSlots] = {};
  int animSound[kSlots] = {};
  bool animSoundSet[kSlots] = {};
  std::string soundFiles[kSlots];
  bool soundNamed[kSlots] = {};
};

// Cuts the text at runs of space, line feed, carriage return, '=', tab,
// '"' and ','.
std::vector<std::string_view> TokenizeCharacterFile(std::string_view text);

// A decimal integer from the token's start (an optional sign, then digits;
// anything else 0), held to the int range.
int CharacterFileNumber(std::string_view token);

// A file name the file manager may be asked for: 1 to 31 letters, digits,
// '_' and '-', so that nothing outside the data can be named.
bool IsPlainCharacterFileName(std::string_view name);

// Reads the text of a ".cat" file. False, with the reason, when the file
// asks for an index or a count outside 0..64 (indices below 64), a sound
// index for an animation outside -1..63, or names a file of 32 characters
// or more or with anything but letters, digits, '_', '-' and one '.' in a
// model name; nothing of such a file is used.
bool ReadCharacterFile(std::string_view text, CharacterFileContents& out, std::string* why);

constexpr int kAnimationMaxKps = 1000;

// Reads the bytes of a ".ani" file into the animation: its kps, frame and
// vertex counts, length and key frames (the frame array keeps its storage).
// False, with the reason and the animation untouched, for a file shorter
// than its header or its frames, a frame rate outside 1..kAnimationMaxKps,
// fewer than two key frames (no length to play) or no vertices;
// modelVertices >= 0 also refuses frames made for another vertex count.
bool ReadAnimationFile(const std::uint8_t* bytes, std::size_t size, int modelVertices, CharacterAnimation& out,
                       std::string* why);
