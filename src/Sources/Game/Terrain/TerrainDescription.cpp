// The map description file (".rst"): sections of keys and values that name
// the map's textures, object types, sounds, ambients, waters, fogs, start
// positions and the sky of the three times of day.
//
// The file can be replaced by mods, so every id and count is checked
// against its fixed table before anything is written: an id or count the
// table cannot hold is refused with a warning and changes nothing.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/Log.h"
#include "Core/ParticleSystem.h"
#include "Game/Terrain/Terrain.h"
#include "Game/Terrain/TerrainLog.h"
#include "Port/App/GameTable.h"

namespace {

// Start positions a description may ask for; the object layer gives the
// rest.
constexpr long kMaxBirthplaces = 4096;

// The tokenizer of the description being read: cuts the text in place at
// the delimiters and keeps its position between calls, so that the colour
// readers continue where the reader stopped.
struct Tokenizer {
  // Both pointers are null except while LoadRST is reading a description, and Next then returns
  // null. During a read, position moves towards end, which marks the zero byte LoadRST puts after
  // the file's text.
  char* position = nullptr;
  char* end = nullptr;

  // Runs of delimiters count as one, so "count = 12" gives "count" and then "12", and an empty
  // value in quotes gives no token at all. The delimiter after a token is overwritten with 0,
  // which turns the token into a C string inside the text buffer. The pointer lives only as long
  // as that buffer, so callers copy what they keep.
  const char* Next() {
    static constexpr const char* kDelimiters = " \n\r=\t\",";
    if (!position) return nullptr;
    while (position < end && (*position == 0 || std::strchr(kDelimiters, *position))) ++position;
    // Only delimiters were left. LoadRST takes this null as the end of the description, whether it
    // was looking for a key or for a value.
    if (position >= end) return nullptr;
    char* start = position;
    while (position < end && *position && !std::strchr(kDelimiters, *position)) ++position;
    // A token that runs up to the end of the text needs no cut, because the extra zero byte behind
    // the text already terminates it.
    if (position < end) *position++ = 0;
    return start;
  }
};

// Shared by the whole file because the colour readers are Terrain members that take no tokenizer.
// There is one position and no lock, so only one description can be read at a time.
Tokenizer g_tokens;

// The longest prefix of an optional sign and digits, kept to the int range;
// 0 without one.
int ToInt(const char* text) {
  errno = 0;
  // Parsed in a wider type so that a value outside int is still seen as too large or too small:
  // "3000000000" becomes INT_MAX instead of wrapping. "12abc" gives 12 and "1.9" gives 1.
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Like ToInt it takes the longest numeric prefix and gives 0 without one. It also accepts "nan"
// and "inf", which matters wherever the result is cast to an integer.
float ToFloat(const char* text) { return std::strtof(text, nullptr); }

// Colour channels: three tokens read as integers; false when the text ends
// first.
bool ReadColor(int out[3]) {
  // On false, out may already hold one or two new channels and their tokens are used up, so
  // callers must not use it then. The values are not limited to 0 to 255 here.
  for (int k = 0; k < 3; ++k) {
    const char* t = g_tokens.Next();
    if (!t) return false;
    out[k] = ToInt(t);
  }
  return true;
}

// None stands both for "no header seen yet" in LoadRST and for "not a header" in the result of
// HeaderOf.
enum class Section { None, General, Birthplaces, Sky, Tiles, Objects, Sounds, Ambients, Water, Fog };

// Compares whole tokens, case included. A bracketed name that is not in the table gives None, so
// LoadRST handles it as an unknown key and the current section stays open.
Section HeaderOf(const char* t) {
  static const struct {
    const char* text;
    Section section;
  } kHeaders[] = {{"[general]", Section::General}, {"[birthplaces]", Section::Birthplaces}, {"[sky]", Section::Sky},
                  {"[tiles]", Section::Tiles},     {"[objects]", Section::Objects},         {"[sounds]", Section::Sounds},
                  {"[ambients]", Section::Ambients}, {"[water]", Section::Water},           {"[fog]", Section::Fog}};
  for (const auto& h : kHeaders)
    if (std::strcmp(t, h.text) == 0) return h.section;
  return Section::None;
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// Reads into a local first, so out stays unchanged when the text ends early or no description is
// open. Each channel keeps only its low eight bits: 300 is stored as 44.
std::uint8_t* Terrain::ReadColorBytes(std::uint8_t* out) const {
  int c[3];
  if (ReadColor(c))
    for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(c[k]);
  return out;
}

// Maps 0 to 255 onto 0 to 1 without clamping, so 510 gives 2.0. As in ReadColorBytes, out is left
// as it was when three tokens cannot be read.
float* Terrain::ReadColorFloats(float* out) const {
  int c[3];
  if (ReadColor(c))
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(c[k]) / 255.0f;
  return out;
}

// Makes one pass over the whole text in memory, storing each value as its key is met. m_timeOfDay
// must be set before the call, because sky and water keys for other times are discarded as they
// are read. Only the four counts below are reset here; other fields, the table entries,
// m_birthplaces and m_objects keep their content until a key replaces it.
void Terrain::LoadRST(const char* name) {
  // Counts belong to the map being loaded: a section without its count has
  // no entries, whatever the previous map had.
  m_soundsCount = 0;
  m_ambientsCount = 0;
  m_watersCount = 0;
  m_fogsCount = 0;

  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  // On this return and on the read failure below, the four counts are already 0 and nothing else
  // has changed.
  if (!files.OpenFileOfType(file, name, "rst", false)) {
    TERRAIN_LOG(LOG_PRIORITY_ERROR, "File '%s.rst' not found!", name);
    return;
  }
  std::int64_t size = files.GetFileSize(file);
  // One byte more than the file, filled with 0, so that the last token is terminated. An empty
  // file leaves just that byte, and the key loop ends at once.
  std::vector<char> text(size > 0 ? static_cast<std::size_t>(size) + 1 : 1, 0);
  bool read = size <= 0 || files.ReadFile(file, text.data(), static_cast<std::size_t>(size));
  // Closed before the result is looked at, so the handle is released on both paths.
  files.CloseFile(file);
  if (!read) {
    TERRAIN_LOG(LOG_PRIORITY_ERROR, "Cannot read from file '%s.rst'!", name);
    return;
  }
  g_tokens.position = text.data();
  g_tokens.end = text.data() + text.size() - 1;

  const bool firstGame = Port::GetCurrentGame() == 0;
  Section section = Section::None;
  // Shared by five sections and not reset by a header: keys that come before a section's own id
  // key act on the id chosen last, or on entry 0 at the start.
  int current = 0;            // the id of the last birthplace, sound, ambient, water or fog id key
  int object = -1;            // the selected object type, -1 none
  // Choosing another ambient does not reset this, so a new ambient goes on with the same random
  // sound number until its own random_sound_id.
  int randomSound = 0;        // the selected random sound of an ambient, -1 none
  int scratch[3];

  // A null value means the text ended after a key. Each caller then jumps to done, which keeps
  // everything stored so far and still resets the tokenizer.
  auto value = [&]() -> const char* { return g_tokens.Next(); };

  for (const char* key = g_tokens.Next(); key; key = g_tokens.Next()) {
    // Headers are recognised only where a key is expected. One that directly follows a key lacking
    // its value is taken as that value.
    Section header = HeaderOf(key);
    if (header != Section::None) {
      section = header;
      continue;
    }
    // Text before the first header is skipped one token at a time, with no key and value pairing,
    // so the first header cannot be swallowed as a value.
    if (section == Section::None) continue;
    bool known = true;
    const char* v = nullptr;

    // A break with known still true means the key's value has been consumed. Every branch must
    // read its value even when it is not going to store it, or the value would be taken as the
    // next key.
    switch (section) {
      case Section::General:
        if (Is(key, "use_second_lod")) {
          if (!(v = value())) goto done;
          m_useSecondLod = ToInt(v) != 0;
        } else if (Is(key, "detailmap_texture")) {
          if (!(v = value())) goto done;
          m_detailMapTexture = std::string(v) + ".tga";
        } else if (Is(key, "bound_north")) {
          if (!(v = value())) goto done;
          // The bounds are multiplied by 256, the width of a cell. North and south keep their sign
          // while east and west are negated: 100 becomes 25600 here but -25600 for bound_east.
          m_boundNorth = ToFloat(v) * 256.0f;
        } else if (Is(key, "bound_south")) {
          if (!(v = value())) goto done;
          m_boundSouth = ToFloat(v) * 256.0f;
        } else if (Is(key, "bound_east")) {
          if (!(v = value())) goto done;
          m_boundEast = ToFloat(v) * -256.0f;
        } else if (Is(key, "bound_west")) {
          if (!(v = value())) goto done;
          m_boundWest = ToFloat(v) * -256.0f;
        } else if (Is(key, "additional_objects_rise")) {
          if (!(v = value())) goto done;
          m_additionalObjectsRise = ToInt(v);
        } else {
          known = false;
        }
        break;

      case Section::Birthplaces: {
        // Tested against the present size for each key, because a later count may shrink the
        // vector and current may have been set by another section.
        bool selected = current >= 0 && static_cast<std::size_t>(current) < m_birthplaces.size();
        if (Is(key, "count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          if (n < 0 || n > kMaxBirthplaces) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid birthplaces count: %d!", n);
          } else {
            // Entries that remain keep their values and added ones start from the defaults. Ids
            // are checked against this size, so count has to come before the first birthplace_id.
            m_birthplaces.resize(static_cast<std::size_t>(n), Birthplace{});
          }
        } else if (Is(key, "birthplace_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id >= 0 && static_cast<std::size_t>(id) < m_birthplaces.size()) {
            current = id;
          } else {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid 'birthplace_id': %d!", id);
            // With nothing selected, the keys that follow are read and dropped instead of changing
            // the previously chosen position.
            current = -1;
          }
        } else if (Is(key, "position")) {
          // The middle number is read only to keep the tokens in step, since a Birthplace holds
          // just x and z.
          float p[3];
          for (float& c : p) {
            if (!(v = value())) goto done;
            c = ToFloat(v);
          }
          if (selected) {
            m_birthplaces[current].x = p[0];
            m_birthplaces[current].z = p[2];
          }
        } else if (Is(key, "alpha")) {
          if (!(v = value())) goto done;
          if (selected) m_birthplaces[current].alpha = ToFloat(v);
        } else if (Is(key, "beta")) {
          if (!(v = value())) goto done;
          if (selected) m_birthplaces[current].beta = ToFloat(v);
        } else {
          known = false;
        }
        break;
      }

      case Section::Sky: {
        // The prefix picks the time of day and k points behind it: "night_fog_end" gives 2 and
        // "fog_end". Keys without a prefix keep -1 and apply at all times.
        int tod = -1;
        const char* k = key;
        if (std::strncmp(key, "dawn_", 5) == 0) tod = 0, k = key + 5;
        else if (std::strncmp(key, "day_", 4) == 0) tod = 1, k = key + 4;
        else if (std::strncmp(key, "night_", 6) == 0) tod = 2, k = key + 6;
        bool apply = tod == m_timeOfDay;
        if (tod < 0) {
          if (Is(key, "use_sky_sphere")) {
            if (!(v = value())) goto done;
            m_useSkySphere = ToInt(v) != 0;
          } else if (Is(key, "snow_density")) {
            if (!(v = value())) goto done;
            float d = ToFloat(v) * 2048.0f;
            // Limited while still a float, because casting an out-of-range float to int is
            // undefined. 0.25 gives 512, anything from 1 up gives 2048, and negative values and
            // NaN fail the first test and give 0.
            ParticleSystem::GetInstance().m_snowDensity = d > 0 ? (d < 2048 ? static_cast<int>(d) : 2048) : 0;
          } else {
            known = false;
          }
        } else if (Is(k, "sky_color") || Is(k, "sun_color") || Is(k, "shadows_color") || Is(k, "sky_plane_color")) {
          float* target = Is(k, "sky_color")       ? m_skyColor
                          : Is(k, "sun_color")     ? m_sunColor
                          : Is(k, "shadows_color") ? m_shadowsColor
                                                   : m_skyPlaneColor;
          // Read before apply is tested, so that the colours of the other two times are consumed
          // as well.
          if (!ReadColor(scratch)) goto done;
          if (apply)
            for (int c = 0; c < 3; ++c) target[c] = static_cast<float>(scratch[c]) / 255.0f;
        } else if (Is(k, "sky_texture") || Is(k, "sky_sphere_texture") || Is(k, "sky_plane_texture") ||
                   Is(k, "clouds_shadows_texture")) {
          if (!(v = value())) goto done;
          if (apply) {
            // These three names get the ".tga" ending here, while the clouds shadows name is
            // stored as written. The grass mask name in the tiles section is also kept without an
            // ending.
            if (Is(k, "sky_texture")) m_skyTexture = std::string(v) + ".tga";
            else if (Is(k, "sky_sphere_texture")) m_skySphereTexture = std::string(v) + ".tga";
            else if (Is(k, "sky_plane_texture")) m_skyPlaneTexture = std::string(v) + ".tga";
            else m_cloudsShadowsTexture = v;
          }
        } else if (Is(k, "sky_plane_opacity")) {
          if (!(v = value())) goto done;
          // Parsed as an integer on a scale of 0 to 255, so 51 gives 0.2 while a fraction such as
          // "0.5" is cut to 0.
          if (apply) m_skyPlaneColor[3] = static_cast<float>(ToInt(v)) / 255.0f;
        } else if (Is(k, "fog_start") || Is(k, "fog_end") || Is(k, "clouds_speed_scale")) {
          if (!(v = value())) goto done;
          if (apply) {
            // Fog distances are written as multiples of 19456: 0.5 gives 9728.
            if (Is(k, "fog_start")) m_fogStart = ToFloat(v) * 19456.0f;
            else if (Is(k, "fog_end")) m_fogEnd = ToFloat(v) * 19456.0f;
            else m_cloudsSpeedScale = ToFloat(v);
          }
        } else {
          known = false;
        }
        break;
      }

      case Section::Tiles:
        if (Is(key, "atlas_texture") || Is(key, "sprites_atlas_texture") || Is(key, "grass_atlas_texture") ||
            Is(key, "grass_mask_texture")) {
          if (!(v = value())) goto done;
          if (Is(key, "atlas_texture")) m_tilesAtlas.texture = std::string(v) + ".tga";
          else if (Is(key, "sprites_atlas_texture")) m_spritesAtlas.texture = std::string(v) + ".tga";
          else if (Is(key, "grass_atlas_texture")) m_grassAtlas.texture = std::string(v) + ".tga";
          else m_grassMaskTexture = v;
        } else if (Is(key, "atlas_tiles_in_row")) {
          if (!(v = value())) goto done;
          m_tilesAtlas.tilesInRow = static_cast<std::uint8_t>(ToInt(v));
        } else if (Is(key, "atlas_tiles_in_column")) {
          if (!(v = value())) goto done;
          m_tilesAtlas.tilesInColumn = static_cast<std::uint8_t>(ToInt(v));
        } else {
          known = false;
        }
        break;

      case Section::Objects: {
        // Must name every key of the chain below. A key missing from this list is treated as
        // unknown and never reaches its branch.
        static const char* const kObjectKeys[] = {
            "disabled",     "model",          "use_lod",   "lod_sprite_index",        "lod_dist_factor",
            "transparent",  "wind_waving",    "make_noise", "face_collision_detection", "radial_collision_detection",
            "bound_radius", "bound_bottom",   "bound_top", "additional_rise",         "use_custom_light",
            "custom_light_intensity"};
        if (Is(key, "count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          // A negative count leaves the table alone, while one that is too large is cut down: 300
          // gives 256 entries. Entries that survive the resize keep their fields, flags included.
          if (n < 0) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid objects count: %d!", n);
            break;
          }
          if (n > kMaxObjects) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Too many objects (Max: %d)!", kMaxObjects);
            n = kMaxObjects;
          }
          m_objects.resize(static_cast<std::size_t>(n));
        } else if (Is(key, "object_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id >= 0 && static_cast<std::size_t>(id) < m_objects.size()) {
            object = id;
            // Selecting a type enables it again, so a "disabled" key works only after its
            // object_id.
            m_objects[id].disabled = false;
          } else {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid object ID: %d!", id);
            object = -1;
          }
        } else {
          bool objectKey = false;
          for (const char* k : kObjectKeys) objectKey = objectKey || Is(key, k);
          if (!objectKey) {
            known = false;
            break;
          }
          if (!(v = value())) goto done;
          // Checked again because a count after the object_id may have made the table shorter than
          // the selected index.
          if (object < 0 || static_cast<std::size_t>(object) >= m_objects.size()) break;
          MapObjectType& o = m_objects[object];
          int n = ToInt(v);
          // The keys only add flag bits and never clear one. use_lod and transparent work in
          // reverse: 0 sets kNoLod or kOpaque, and any other value, or a missing key, leaves the
          // bit as it is.
          if (Is(key, "disabled")) o.disabled = n != 0;
          else if (Is(key, "model")) o.model = std::string(v) + ".3dn";
          else if (Is(key, "use_lod")) { if (n == 0) o.flags |= MapObjectType::kNoLod; }
          else if (Is(key, "lod_sprite_index")) o.lodSpriteIndex = n;
          else if (Is(key, "lod_dist_factor")) o.lodDistFactor = ToFloat(v);
          else if (Is(key, "transparent")) { if (n == 0) o.flags |= MapObjectType::kOpaque; }
          else if (Is(key, "wind_waving")) { if (n != 0) o.flags |= MapObjectType::kWindWaving; }
          else if (Is(key, "make_noise")) { if (n != 0) o.flags |= MapObjectType::kMakesNoise; }
          else if (Is(key, "face_collision_detection")) { if (n != 0) o.flags |= MapObjectType::kFaceCollision; }
          else if (Is(key, "radial_collision_detection")) { if (n != 0) o.flags |= MapObjectType::kRadialCollision; }
          else if (Is(key, "bound_radius")) o.boundRadius = ToFloat(v);
          else if (Is(key, "bound_bottom")) o.boundBottom = ToFloat(v);
          else if (Is(key, "bound_top")) o.boundTop = ToFloat(v);
          else if (Is(key, "additional_rise")) o.additionalRise = n;
          else if (Is(key, "use_custom_light")) { if (n != 0) o.flags |= MapObjectType::kCustomLight; }
          else if (Is(key, "custom_light_intensity")) o.customLightIntensity = n;
        }
        break;
      }

      case Section::Sounds:
        if (Is(key, "count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          // A refused count keeps the value from before, which is 0 unless an earlier count key of
          // this file set it.
          if (n < 0 || n > kMaxSounds) TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid sounds count: %d!", n);
          else m_soundsCount = static_cast<std::uint64_t>(n);
        } else if (Is(key, "sound_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id > kMaxSounds - 1) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Too many sounds (Max: %d)!", kMaxSounds);
            id = 0;
          } else if (id < 0) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid sound ID: %d!", id);
          }
          // An id past the table has become 0 by now and selects the first entry; a negative one
          // is kept and fails the range test of the file key. Ambients, waters and fogs treat
          // their ids the same way.
          current = id;
        } else if (Is(key, "file")) {
          if (!(v = value())) goto done;
          // Tested against the table size and not m_soundsCount, so files may be named before the
          // count key appears.
          if (current >= 0 && current < kMaxSounds) m_sounds[current].file = std::string(v) + ".wav";
        } else {
          known = false;
        }
        break;

      case Section::Ambients: {
        bool selected = current >= 0 && current < kMaxAmbients;
        // Both levels must be valid, since the random sound fields lie in an array of 16 inside
        // the selected ambient.
        bool randomSelected = selected && randomSound >= 0 && randomSound < 16;
        if (Is(key, "count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          if (n < 0 || n > kMaxAmbients) TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid ambients count: %d!", n);
          else m_ambientsCount = static_cast<std::uint64_t>(n);
        } else if (Is(key, "ambient_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id > kMaxAmbients - 1) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Too many ambients (Max: %d)!", kMaxAmbients);
            id = 0;
          } else if (id < 0) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid ambient ID: %d!", id);
          }
          current = id;
        } else if (Is(key, "file")) {
          if (!(v = value())) goto done;
          if (selected) m_ambients[current].file = std::string(v) + ".wav";
        } else if (Is(key, "volume")) {
          if (!(v = value())) goto done;
          if (selected) m_ambients[current].volume = ToFloat(v);
        } else if (Is(key, "random_sounds_count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          if (n < 0 || n > 16) TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid random sounds count: %d!", n);
          else if (selected) m_ambients[current].randomSoundsCount = n;
        } else if (Is(key, "random_sound_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id < 0 || id > 15) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid random sound ID: %d!", id);
            id = -1;
          }
          randomSound = id;
        } else if (Is(key, "random_sound_index") || Is(key, "random_sound_volume") ||
                   Is(key, "random_sound_frequency") || (firstGame && Is(key, "random_sound_daytime_only"))) {
          if (!(v = value())) goto done;
          // The value is already consumed here, so leaving the switch is enough to ignore the key.
          // Outside game 0, random_sound_daytime_only does not match above and is dropped with its
          // value as an unknown key.
          if (!randomSelected) break;
          RandomSound& r = m_ambients[current].randomSounds[randomSound];
          if (Is(key, "random_sound_index")) r.soundIndex = ToInt(v);
          else if (Is(key, "random_sound_volume")) r.volume = ToFloat(v);
          else if (Is(key, "random_sound_frequency")) r.frequency = ToInt(v);
          else r.daytimeOnly = ToInt(v) != 0;
        } else {
          known = false;
        }
        break;
      }

      case Section::Water: {
        bool selected = current >= 0 && current < kMaxWaters;
        if (Is(key, "count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          if (n < 0 || n > kMaxWaters) TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid waters count: %d!", n);
          else m_watersCount = static_cast<std::uint64_t>(n);
        } else if (Is(key, "water_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id > kMaxWaters - 1) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Too many waters (Max: %d)!", kMaxWaters);
            id = 0;
          } else if (id < 0) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid water ID: %d!", id);
          }
          current = id;
        } else if (Is(key, "tile_index") || Is(key, "level") || Is(key, "opacity")) {
          if (!(v = value())) goto done;
          if (!selected) break;
          if (Is(key, "tile_index")) m_waters[current].tileIndex = ToInt(v);
          else if (Is(key, "level")) m_waters[current].level = ToInt(v);
          else m_waters[current].opacity = ToFloat(v);
        } else if (Is(key, "color") || Is(key, "night_color")) {
          if (!ReadColor(scratch)) goto done;
          bool night = Is(key, "night_color");
          // Exactly one of the two keys counts for a given time of day: night_color when
          // m_timeOfDay is 2, color for 0 and 1. At night a water without night_color keeps the
          // colour it had.
          if (selected && night == (m_timeOfDay == 2)) {
            // Each channel is cut to its low eight bits, as in ReadColorBytes. The fourth byte is
            // set to 255 because the description gives only three, and opacity has a field of its
            // own.
            for (int c = 0; c < 3; ++c) m_waters[current].color[c] = static_cast<std::uint8_t>(scratch[c]);
            m_waters[current].color[3] = 255;
          }
        } else {
          known = false;
        }
        break;
      }

      case Section::Fog: {
        // An id from 0 to 15 can be filled whatever m_fogsCount says; the count and the entries
        // are set independently.
        bool selected = current >= 0 && current < kMaxFogs;
        if (Is(key, "count")) {
          if (!(v = value())) goto done;
          int n = ToInt(v);
          if (n < 0 || n > kMaxFogs) TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid fogs count: %d!", n);
          else m_fogsCount = static_cast<std::uint64_t>(n);
        } else if (Is(key, "fog_id")) {
          if (!(v = value())) goto done;
          int id = ToInt(v);
          if (id > kMaxFogs - 1) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Too many fogs (Max: %d)!", kMaxFogs);
            id = 0;
          } else if (id < 0) {
            TERRAIN_LOG(LOG_PRIORITY_WARN, "Invalid fog ID: %d!", id);
          }
          current = id;
        } else if (Is(key, "altitude")) {
          if (!(v = value())) goto done;
          if (selected) m_fogs[current].altitude = ToFloat(v);
        } else if (Is(key, "poisonous")) {
          if (!(v = value())) goto done;
          if (selected) m_fogs[current].poisonous = ToInt(v);
        } else {
          known = false;
        }
        break;
      }

      // Never reached, since the loop skips tokens while no section is open; it completes the list
      // of enum values.
      case Section::None:
        break;
    }
    // A key the section does not know: it and the next token are dropped.
    if (!known && !g_tokens.Next()) break;
  }
done:
  // The pointers lead into text, which is destroyed on return. Clearing them makes a later
  // ReadColorBytes or ReadColorFloats find no token instead of reading freed memory.
  g_tokens = Tokenizer{};
}
