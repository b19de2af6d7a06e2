/*
 * Turns the raw contents of a character type's two files into records, without touching the disk
 * or the type tables. The ".cat" text is cut into tokens, and a small state machine of section and
 * slot index sorts these into a CharacterFileContents; the ".ani" bytes are checked against their
 * own header and then copied into a CharacterAnimation. Both readers return false at the first bad
 * value and put the reason in an optional string. ReadAnimationFile checks everything before it
 * writes, whereas ReadCharacterFile fills its result as it goes, so callers must drop that result
 * on failure.
 */
#include "Game/CharacterFile.h"

#include <climits>
#include <cstring>

namespace {

// As '=' and the quote are delimiters, "count = 3", "count 3" and count="3" give the same two
// tokens. It also means that a quoted value with a space in it becomes two tokens.
bool IsDelimiter(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '=' || c == '\t' || c == '"' || c == ',';
}

enum class Section { kNone, kGeneral, kAnimations, kSounds };

// Dots and slashes are refused, so a name can carry neither a path nor an extension.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > CharacterFileContents::kMaxName) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A model name with or without its ".3dn"; with it added, it has to fit the
// model table's 31 characters.
bool IsModelName(std::string_view name) {
  // The base may have at most 27 characters, since 27 + 4 makes 31. A bare ".3dn" is not stripped
  // and then fails on its dot.
  std::string_view base = name;
  if (name.size() > 4 && name.substr(name.size() - 4) == ".3dn") base = name.substr(0, name.size() - 4);
  return IsPlainName(base) && base.size() + 4 <= CharacterFileContents::kMaxName;
}

// Assembled byte by byte, lowest first, so neither the alignment of p nor the byte order of the
// machine matters. The shifts are unsigned because the top byte may reach the sign bit.
std::int32_t ReadInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool IsPlainCharacterFileName(std::string_view name) { return IsPlainName(name); }

// The tokens are views into the text and own nothing, so the text has to outlive them.
std::vector<std::string_view> TokenizeCharacterFile(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsDelimiter(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsDelimiter(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

int CharacterFileNumber(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    // Held at one past INT_MAX after each digit, so long digit strings cannot overflow. The extra
    // one lets "-2147483648" through exactly, while the positive case is cut to INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

bool ReadCharacterFile(std::string_view text, CharacterFileContents& out, std::string* why) {
  out = CharacterFileContents{};
  const std::vector<std::string_view> tokens = TokenizeCharacterFile(text);
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  Section section = Section::kNone;
  // Changing the section does not reset it: a "file" before any id goes to slot 0, and a [sounds]
  // section after animation 5 starts at slot 5 until a sound_id is read.
  int index = 0;  // shared by the animations and the sounds
  // The first token is not part of the description.
  for (std::size_t k = 1; k < tokens.size(); ++k) {
    const std::string_view key = tokens[k];
    if (key == "[general]") {
      section = Section::kGeneral;
      continue;
    }
    if (key == "[animations]") {
      section = Section::kAnimations;
      continue;
    }
    if (key == "[sounds]") {
      section = Section::kSounds;
      continue;
    }
    // Before the first section tokens are passed over singly; inside one they are taken in pairs,
    // so an unknown key uses up its value too and the pairing holds.
    if (section == Section::kNone) continue;
    if (k + 1 >= tokens.size()) break;  // a key without its value ends the file
    const std::string_view value = tokens[++k];
    const std::string keyText(key);
    if (section == Section::kGeneral) {
      if (key == "model") {
        if (!IsModelName(value)) return fail("bad model name '" + std::string(value) + "'");
        out.model = std::string(value);
      }
      continue;
    }
    if (key == "count") {
      const int n = CharacterFileNumber(value);
      // 64 is valid as a count but not as an index, hence the different upper bounds here and for
      // the ids.
      if (n < 0 || n > CharacterFileContents::kSlots) return fail("count " + std::to_string(n) + " outside 0..64");
      (section == Section::kAnimations ? out.aniCount : out.soundCount) = n;
    } else if ((section == Section::kAnimations && key == "animation_id") ||
               (section == Section::kSounds && key == "sound_id")) {
      const int n = CharacterFileNumber(value);
      if (n < 0 || n >= CharacterFileContents::kSlots) return fail(keyText + " " + std::to_string(n) + " outside 0..63");
      index = n;
    } else if (key == "file") {
      if (!IsPlainName(value)) return fail("bad file name '" + std::string(value) + "'");
      if (section == Section::kAnimations) {
        out.animationFiles[index] = std::string(value);
        // The flag records that the file named this slot; a later "file" for the same slot
        // replaces the earlier one.
        out.animationNamed[index] = true;
      } else {
        out.soundFiles[index] = std::string(value);
        out.soundNamed[index] = true;
      }
    } else if (section == Section::kAnimations && key == "sound_index") {
      const int n = CharacterFileNumber(value);
      if (n < -1 || n >= CharacterFileContents::kSlots) return fail("sound_index " + std::to_string(n) + " outside -1..63");
      out.animSound[index] = n;
      // The flag is needed because 0 is a valid sound index and also the array's initial value.
      out.animSoundSet[index] = true;
    }
  }
  return true;
}

bool ReadAnimationFile(const std::uint8_t* bytes, std::size_t size, int modelVertices, CharacterAnimation& out,
                       std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // The header is three 32-bit numbers: frame rate, key frames and vertices.
  if (!bytes || size < 12) return fail("shorter than its header");
  const std::int32_t kps = ReadInt32(bytes), frames = ReadInt32(bytes + 4), vertices = ReadInt32(bytes + 8);
  if (kps < 1 || kps > kAnimationMaxKps) return fail("frame rate " + std::to_string(kps));
  if (frames < 2) return fail(std::to_string(frames) + " key frames");
  if (vertices < 1) return fail(std::to_string(vertices) + " vertices");
  // A negative modelVertices skips this test, for callers without a model to compare with.
  if (modelVertices >= 0 && vertices != modelVertices) {
    return fail(std::to_string(vertices) + " vertices for a model of " + std::to_string(modelVertices));
  }
  // Each vertex takes three 16-bit values, 6 bytes. Dividing instead of multiplying keeps huge
  // header counts from overflowing: 252 bytes hold 40 vertices, which is 10 key frames of 4. Bytes
  // beyond the last frame are ignored.
  const std::size_t available = (size - 12) / 6;
  if (static_cast<std::size_t>(frames) > available / static_cast<std::size_t>(vertices)) {
    return fail("shorter than its " + std::to_string(frames) + " key frames");
  }
  const std::size_t values = static_cast<std::size_t>(frames) * static_cast<std::size_t>(vertices) * 3;
  out.kps = kps;
  out.frameCount = frames;
  out.vertexCount = vertices;
  // The length counts the gaps between key frames: 21 frames at 10 per second last 2 seconds.
  out.length = static_cast<float>(frames - 1) / static_cast<float>(kps);
  out.frames.resize(values);
  const std::uint8_t* p = bytes + 12;
  for (std::size_t i = 0; i < values; ++i, p += 2) {
    out.frames[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
  }
  // New frames may have a fault of their own, so reporting is armed again.
  out.overflowReported = false;
  return true;
}
