// The character types each game loads: a ".cat" description, a ".3dn" model
// of boxes and its ".ani" key frames for every weapon, the hunter, the
// ships, the supply bag and every species, with as many animations as the
// creature's behaviour plays, and the few sounds they name (a species' voice
// on its first animation and its roar); and a species of the tests, whose
// animations each have a sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Port/Mods/ModelWriter.h"
#include "SamplePack.h"

namespace samplepack {
namespace {

using Port::ModelFileData;
using Port::ModelFileFace;

struct CharacterFileSpec {
  const char* file;
  int animations;
  float size;        // the body's length in world units
  const char* sound;  // the sound of animation 0, or null
  // More sounds, bound to animations 1, 2 ... in turn.
  const char* moreSounds[2] = {nullptr, nullptr};
  // The species' roar animation, bound to the sound of animation 0 as
  // well; -1 none.
  int roar = -1;
};

// clang-format off
constexpr CharacterFileSpec kShared[] = {
    // A weapon's animations: 0 take out, 1 idle and fire, 2 hide, 3 reload;
    // the report is the sound of animation 1, played as a shot begins.
    {"pistol", 4, 48, "weapon_draw", {"weapon_shot"}},   {"shotgun", 4, 64, "weapon_draw", {"weapon_shot"}},
    {"dbsgun", 4, 64, "weapon_draw", {"weapon_shot"}},   {"x_bow", 4, 56, "weapon_draw", {"weapon_shot"}},
    {"rifle", 4, 72, "weapon_draw", {"weapon_shot"}},    {"sniper", 4, 80, "weapon_draw", {"weapon_shot"}},
    {"revolver", 4, 48, "weapon_draw", {"weapon_shot"}}, {"hunter1", 13, 96, nullptr},     {"ship2a", 1, 640, "ship_engine"},
    {"sship1", 1, 512, "ship_engine"}, {"bag1", 0, 48, nullptr},
    {kOverlaySpecies, 3, 180, "lizard_voice", {"lizard_step", "lizard_hiss"}},
};

constexpr CharacterFileSpec kFernmoor[] = {
    {"mosh", 8, 220, "creature_voice", {}, 3},           {"gall", 8, 200, "creature_voice", {}, 4},
    {"dimor2", 5, 120, "creature_voice"},                {"ptera", 5, 200, "creature_voice"},
    {"dimet", 8, 200, "creature_voice", {}, 2},          {"brachi1", 6, 900, "creature_voice"},
    {"par2", 6, 420, "creature_voice", {}, 2},           {"ankylo1", 6, 360, "creature_voice", {}, 2},
    {"stego", 6, 480, "creature_voice", {}, 3},          {"allo", 8, 400, "creature_voice"},
    {"chasmosa", 10, 400, "creature_voice", {}, 3},      {"velo2", 8, 240, "creature_voice"},
    {"spino", 9, 520, "creature_voice", {}, 3},          {"cerato1", 10, 380, "creature_voice", {}, 4},
    {"tirex", 10, 600, "creature_voice", {}, 2},         {"pach", 7, 320, "creature_voice", {}, 4},
    {"amargasaurus", 7, 600, "creature_voice", {}, 3},   {"oviraptor", 11, 200, "creature_voice", {}, 4},
    {"troodon", 10, 200, "creature_voice", {}, 4},       {"utahraptor", 10, 380, "creature_voice", {}, 4},
    {"carnotaurus", 10, 420, "creature_voice", {}, 4},   {"gigantoraptor", 10, 400, "creature_voice", {}, 4},
    {"coelophysis", 11, 200, "creature_voice", {}, 4},   {"iguanodon", 11, 420, "creature_voice", {}, 4},
    // Loaded by no hunt: the developer tools load it when one is spawned.
    {"dilophosaurus", 10, 300, "creature_voice", {}, 4},
};

constexpr CharacterFileSpec kRimefall[] = {
    {"hunter2", 13, 96, nullptr},                        {"pig1", 8, 160, "creature_voice", {}, 2},
    {"archeo", 5, 120, "creature_voice"},                {"bronto", 10, 420, "creature_voice", {}, 2},
    {"hog", 10, 200, "creature_voice", {}, 2},           {"wolf", 10, 200, "creature_voice", {}, 2},
    {"rhino", 10, 400, "creature_voice", {}, 2},         {"diatr", 10, 240, "creature_voice", {}, 2},
    {"deer", 10, 240, "creature_voice", {}, 2},          {"smilo", 10, 260, "creature_voice", {}, 2},
    {"mamm", 10, 600, "creature_voice", {}, 2},          {"bear", 10, 280, "creature_voice", {}, 2},
    {"indricothere", 12, 640, "creature_voice", {}, 2},  {"hyaenodon", 10, 200, "creature_voice", {}, 2},
    {"bigfoot", 10, 260, "creature_voice", {}, 3},       {"doedicurus", 11, 300, "creature_voice", {}, 2},
    {"andrewsarchus", 11, 360, "creature_voice", {}, 2}, {"titanis", 11, 260, "creature_voice", {}, 2},
};
// clang-format on

void AddBox(ModelFileData& m, float x0, float y0, float z0, float x1, float y1, float z1) {
  const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
  for (int i = 0; i < 8; ++i) m.vertices.push_back({i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0});
  const std::uint32_t quads[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7}, {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  const std::int16_t first[6] = {0, 255, 255, 255, 255, 0};
  const std::int16_t second[6] = {0, 255, 255, 0, 0, 0};
  for (const auto& q : quads) {
    ModelFileFace a, b;
    a.corners[0] = base + q[0];
    a.corners[1] = base + q[1];
    a.corners[2] = base + q[2];
    b.corners[0] = base + q[0];
    b.corners[1] = base + q[2];
    b.corners[2] = base + q[3];
    for (int i = 0; i < 6; ++i) {
      a.texCoords[i] = first[i];
      b.texCoords[i] = second[i];
    }
    m.faces.push_back(a);
    m.faces.push_back(b);
  }
}

// ---- the weapons in the hunter's hand ----

// A weapon is drawn in the camera's space: x to the right, y up and z ahead
// of the eye (the reader mirrors x and the drawing turns the model half
// round), in front of the near plane (16) and in the lower right of the
// view, as a right hand holds it.
enum class Part { kSteel, kWood };

// A box whose faces take the steel or the wood half of the weapon texture.
void AddPart(ModelFileData& m, Part part, float x0, float y0, float z0, float x1, float y1, float z1) {
  const std::size_t first = m.faces.size();
  AddBox(m, x0, y0, z0, x1, y1, z1);
  const std::int16_t u0 = part == Part::kSteel ? 16 : 144, u1 = part == Part::kSteel ? 112 : 240;
  for (std::size_t f = first; f < m.faces.size(); ++f)
    for (int c = 0; c < 3; ++c) m.faces[f].texCoords[2 * c] = m.faces[f].texCoords[2 * c] == 0 ? u0 : u1;
}

// The weapons of the characters table by file: a pistol and a revolver held
// out in the right hand, the long arms along the lower right of the view.
ModelFileData WeaponModel(const std::string& file) {
  ModelFileData m;
  m.texture = "weapon";
  if (file == "pistol" || file == "revolver") {
    const bool revolver = file == "revolver";
    AddPart(m, Part::kSteel, 6, -7.5f, 25, 8, -5.5f, revolver ? 50 : 44);  // barrel and slide
    if (revolver) AddPart(m, Part::kSteel, 5.5f, -8, 27, 8.5f, -5, 32);  // the cylinder
    AddPart(m, Part::kWood, 6.2f, -12, 25.5f, 7.8f, -7.5f, 29);          // the grip
    // The grip leans back at its foot.
    for (std::size_t v = m.vertices.size() - 8; v < m.vertices.size(); ++v)
      if (m.vertices[v].y < -10) m.vertices[v].z -= 2;
  } else if (file == "x_bow") {
    AddPart(m, Part::kWood, 5, -9, 17, 7, -6.5f, 62);       // the stock
    AddPart(m, Part::kSteel, -6, -6.8f, 58, 18, -6, 60);    // the bow across it
    AddPart(m, Part::kSteel, 5.6f, -6.5f, 24, 6.4f, -6, 58);  // the bolt's groove
  } else {
    const float length = file == "shotgun" || file == "dbsgun" ? 80 : file == "rifle" ? 96 : 104;
    if (file == "dbsgun") {
      AddPart(m, Part::kSteel, 4.2f, -6.5f, 30, 5.6f, -5, length);
      AddPart(m, Part::kSteel, 5.8f, -6.5f, 30, 7.2f, -5, length);
    } else {
      AddPart(m, Part::kSteel, 5, -6.5f, 30, 6.4f, -5.2f, length);
    }
    AddPart(m, Part::kSteel, 4.5f, -8.5f, 20, 7.5f, -5.5f, 34);  // the receiver
    AddPart(m, Part::kWood, 4.7f, -10, 16, 7.3f, -6.5f, 22);     // the stock
    AddPart(m, Part::kWood, 4.8f, -8, 36, 7.2f, -6.5f, 56);      // the fore-end
    if (file == "sniper") AddPart(m, Part::kSteel, 5.1f, -4.5f, 24, 6.7f, -3, 44);  // its scope
  }
  return m;
}

// The key frames of a weapon's animation: 0 brought up from below, 1 the
// shot's kick and its return (its first frame is the weapon held ready), 2
// lowered out of view, 3 the reload's dip. Each frame turns the weapon
// about its grip and moves it up and back.
std::vector<std::int16_t> WeaponAnimationFrames(const ModelFileData& model, int animation, int frameCount) {
  std::vector<std::int16_t> frames;
  const float last = static_cast<float>(std::max(frameCount - 1, 1));
  for (int f = 0; f < frameCount; ++f) {
    const float t = static_cast<float>(f) / last;
    float up = 0, back = 0, pitch = 0;  // units, units, radians (the muzzle up)
    if (animation == 0) {
      up = -12 * (1 - t) * (1 - t), pitch = -0.45f * (1 - t) * (1 - t);
    } else if (animation == 1) {
      const float kick = f == 0 ? 0 : std::pow(1 - t, 1.5f);
      up = 0.8f * kick, back = 3 * kick, pitch = 0.15f * kick;
    } else if (animation == 2) {
      up = -12 * t * t, pitch = -0.45f * t * t;
    } else {
      const float dip = std::sin(3.1415927f * t);
      up = -4 * dip, pitch = -0.35f * dip;
    }
    const float c = std::cos(pitch), sn = std::sin(pitch);
    for (const auto& v : model.vertices) {
      const float y = v.y + 9, z = v.z - 26;  // about the grip
      const float ty = y * c + z * sn - 9 + up, tz = z * c - y * sn + 26 - back;
      frames.push_back(static_cast<std::int16_t>(std::lround(v.x * 8)));
      frames.push_back(static_cast<std::int16_t>(std::lround(ty * 8)));
      frames.push_back(static_cast<std::int16_t>(std::lround(tz * 8)));
    }
  }
  return frames;
}

}  // namespace

Port::ModelFileData CharacterModel(float size) {
  // A body box along z with a head box in front of it, both on the ground.
  ModelFileData m;
  m.texture = "character";
  const float h = size * 0.35f, w = size * 0.15f;
  AddBox(m, -w, h * 0.5f, -size * 0.5f, w, h * 1.2f, size * 0.3f);
  AddBox(m, -w * 0.6f, h * 0.9f, size * 0.3f, w * 0.6f, h * 1.5f, size * 0.5f);
  return m;
}

Bytes AnimationBytes(std::int32_t kps, std::int32_t frameCount, std::int32_t vertexCount,
                     const std::vector<std::int16_t>& frames) {
  Bytes out;
  auto put32 = [&](std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  };
  put32(kps);
  put32(frameCount);
  put32(vertexCount);
  for (std::int16_t v : frames) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
  }
  return out;
}

std::vector<std::int16_t> CharacterAnimationFrames(const Port::ModelFileData& model, int animation, int frameCount) {
  // The head (second box) nods and the body bobs, a different stride per
  // animation; the cycle returns to its first frame after the last.
  std::vector<std::int16_t> frames;
  const float stride = 6.2831853f / static_cast<float>(frameCount);
  float top = 0;
  for (const auto& v : model.vertices) top = std::max(top, v.y);
  const float amplitude = top * (0.08f + 0.02f * static_cast<float>(animation % 4));
  for (int f = 0; f < frameCount; ++f) {
    const float p = stride * static_cast<float>(f) + 0.7f * static_cast<float>(animation);
    for (std::size_t i = 0; i < model.vertices.size(); ++i) {
      const auto& v = model.vertices[i];
      const bool head = i >= 8;
      const float dy = head ? amplitude * std::sin(p) : 0.3f * amplitude * std::cos(p);
      const float dz = head ? 0.5f * amplitude * std::cos(p) : 0;
      frames.push_back(static_cast<std::int16_t>(std::lround(v.x * 8)));
      frames.push_back(static_cast<std::int16_t>(std::lround((v.y + dy) * 8)));
      frames.push_back(static_cast<std::int16_t>(std::lround((v.z + dz) * 8)));
    }
  }
  return frames;
}

std::string CharacterFileText(const CharacterFileDescription& d) {
  std::string t = "character\n[general]\n";
  t += d.quotedModel ? "model = \"" + d.model + "\"\n" : "model=" + d.model + "\n";
  t += "[animations]\ncount = " + std::to_string(d.animations.size()) + "\n";
  for (std::size_t i = 0; i < d.animations.size(); ++i) {
    t += "animation_id = " + std::to_string(i) + "\nfile = " + d.animations[i] + "\n";
    if (i < d.animSounds.size() && d.animSounds[i] >= 0) t += "sound_index = " + std::to_string(d.animSounds[i]) + "\n";
  }
  t += "[sounds]\ncount = " + std::to_string(d.sounds.size()) + "\n";
  for (std::size_t i = 0; i < d.sounds.size(); ++i) {
    t += "sound_id = " + std::to_string(i) + "\nfile = " + d.sounds[i] + "\n";
  }
  return t;
}

int SampleAnimationFrames(int animation) { return 5 + animation % 3; }

int SampleAnimationFrames(const std::string& file, int animation) {
  if (file == kOverlaySpecies && animation == 0) return 11;
  return SampleAnimationFrames(animation);
}

std::vector<std::string> SampleCharacterFiles(int game) {
  std::vector<std::string> names;
  for (const auto& c : kShared) names.push_back(c.file);
  if (game == 1) {
    for (const auto& c : kRimefall) names.push_back(c.file);
  } else {
    for (const auto& c : kFernmoor) names.push_back(c.file);
  }
  return names;
}

void AddCharacters(Pack& pack) {
  auto add = [&](const CharacterFileSpec& c) {
    // Weapons have four animations and a model of their own.
    const bool weapon = c.animations == 4;
    const ModelFileData model = weapon ? WeaponModel(c.file) : CharacterModel(c.size);
    Bytes modelBytes;
    std::string error;
    Port::WriteModelFile(model, modelBytes, &error);  // boxes are always valid
    pack.Add(std::string("models/") + c.file + ".3dn", std::move(modelBytes));
    CharacterFileDescription d;
    d.model = c.file;
    // Weapons name their model with its type and in quotes; creatures without.
    if (weapon) {
      d.model += ".3dn";
      d.quotedModel = true;
    }
    for (int k = 0; k < c.animations; ++k) {
      const std::string name = std::string(c.file) + "_a" + std::to_string(k);
      d.animations.push_back(name);
      const bool bound = k == 0 ? c.sound != nullptr : k <= 2 && c.moreSounds[k - 1] != nullptr;
      // A weapon's shot sound plays as it comes out and as it fires (its
      // animation 1), which is also where another player's shot is heard.
      const bool shared = k == c.roar || (weapon && k == 1);
      d.animSounds.push_back(bound ? k : shared && c.sound ? 0 : -1);
      const int frames = SampleAnimationFrames(c.file, k);
      pack.Add("characters/" + name + ".ani",
               AnimationBytes(10, frames, static_cast<std::int32_t>(model.vertices.size()),
                              weapon ? WeaponAnimationFrames(model, k, frames)
                                     : CharacterAnimationFrames(model, k, frames)));
    }
    if (c.sound) d.sounds.push_back(c.sound);
    for (const char* more : c.moreSounds) {
      if (more) d.sounds.push_back(more);
    }
    pack.Add(std::string("characters/") + c.file + ".cat", CharacterFileText(d));
  };
  for (const auto& c : kShared) add(c);
  if (pack.game == 1) {
    for (const auto& c : kRimefall) add(c);
  } else {
    for (const auto& c : kFernmoor) add(c);
  }

  // The sounds the descriptions name.
  const WavFormat mono{22050, 1, 16, false};
  auto tone = [](float hz, float seconds, float rate) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
      const float t = static_cast<float>(i) / rate;
      s[i] = 0.4f * std::sin(6.2831853f * hz * t) * (1 - t / seconds);
    }
    return s;
  };
  pack.Add("sounds/creature_voice.wav", MakeWav(mono, tone(180, 0.3f, 22050)));
  pack.Add("sounds/weapon_shot.wav", MakeWav(mono, tone(90, 0.15f, 22050)));
  pack.Add("sounds/weapon_draw.wav", MakeWav(mono, tone(300, 0.08f, 22050)));
  pack.Add("sounds/ship_engine.wav", MakeWav(mono, tone(60, 0.4f, 22050)));
  pack.Add("sounds/lizard_voice.wav", MakeWav(mono, tone(440, 0.2f, 22050)));
  pack.Add("sounds/lizard_step.wav", MakeWav(mono, tone(120, 0.1f, 22050)));
  pack.Add("sounds/lizard_hiss.wav", MakeWav(mono, tone(900, 0.25f, 22050)));
  // The weapons' texture: blued steel on its left half, a brown wood on its
  // right, each with a faint grain.
  pack.Add("textures/weapon.tga", [] {
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 32, 8};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int grain = (x * 7 + y * 3) % 5 * 3;
        const bool steel = x < 8;
        const std::uint8_t bgra[4] = {static_cast<std::uint8_t>((steel ? 84 : 34) + grain),
                                      static_cast<std::uint8_t>((steel ? 70 : 72) + grain),
                                      static_cast<std::uint8_t>((steel ? 62 : 140) + grain), 255};
        out.insert(out.end(), bgra, bgra + 4);
      }
    }
    return out;
  }());
  pack.Add("textures/character.tga", [] {
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool stripe = ((x + y) / 2) % 2 == 0;
        const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(stripe ? 40 : 30),
                                      static_cast<std::uint8_t>(stripe ? 120 : 70),
                                      static_cast<std::uint8_t>(stripe ? 200 : 150), 255};
        out.insert(out.end(), bgra, bgra + 4);
      }
    }
    return out;
  }());
}

}  // namespace samplepack
