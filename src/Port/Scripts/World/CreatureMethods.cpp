// The Creature handle's own methods: killing and removing (queued while the
// game is inside a creature loop), moving, turning and measuring, stepping
// and listing the animations, the species' sounds, alerting, possession and
// the watch camera, and the creature's place on the screen; with the
// projection of a world point onto the overlay's screen. Every number a
// method takes is finite and a point it moves to lies on the map square; a
// call that fails changes nothing.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include <SDL3/SDL.h>
#include <imgui.h>

#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

constexpr double kDegrees = 57.295776;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

Character& CreatureAt(lua_State* L, int arg = 1) { return Characters()->m_characters[CheckCreature(L, arg)]; }

const CharacterInfo* InfoOf(const Character& c) {
  return c.cType >= 0 && c.cType < kMaxCharacterTypes ? &Characters()->m_characterInfos[c.cType] : nullptr;
}

// The species' animation count, within the table.
int AnimationCount(const CharacterInfo* info) {
  if (!info) return 0;
  return info->aniCount < 0 ? 0 : info->aniCount > kMaxCharacterAnimations ? kMaxCharacterAnimations : info->aniCount;
}

// Argument arg as a number a float holds; the label names the method.
double FiniteNumber(lua_State* L, int arg, const char* label) { return UsableNumber(L, arg, label); }

double OptFiniteNumber(lua_State* L, int arg, const char* label, double fallback) {
  return lua_isnoneornil(L, arg) ? fallback : FiniteNumber(L, arg, label);
}

float GroundAt(double x, double z) {
  return Terrain::GetInstance()->GetHeight(static_cast<float>(x), static_cast<float>(z));
}

int Kill(lua_State* L) {
  const int index = CheckCreature(L, 1);
  if (deferDepth > 0) {
    creatureActions.push_back({index, creatureSlots[index].generation, false});
    lua_pushboolean(L, CreatureAlive(Characters()->m_characters[index]));
    return 1;
  }
  lua_pushboolean(L, KillCreature(index));
  return 1;
}

int Remove(lua_State* L) {
  const int index = CheckCreature(L, 1);
  if (deferDepth > 0) {
    creatureActions.push_back({index, creatureSlots[index].generation, true});
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, devworld::RemoveCharacterByScript(index));
  return 1;
}

int Teleport(lua_State* L) {
  Character& c = CreatureAt(L);
  const double x = FiniteNumber(L, 2, "c:teleport");
  const double z = FiniteNumber(L, 3, "c:teleport");
  const bool hasY = !lua_isnoneornil(L, 4);
  const double y = hasY ? NumberIn(L, 4, "c:teleport", -Data::kMapHeight, Data::kMapHeight) : 0;
  CheckOnMap(L, "c:teleport", x, z);
  c.pos.x = static_cast<float>(x);
  c.pos.z = static_cast<float>(z);
  c.pos.y = hasY ? static_cast<float>(y) : GroundAt(x, z);
  c.tgx = c.pos.x;
  c.tgz = c.pos.z;
  return 0;
}

int Face(lua_State* L) {
  Character& c = CreatureAt(L);
  const double x = FiniteNumber(L, 2, "c:face");
  const double z = FiniteNumber(L, 3, "c:face");
  c.alpha = c.tgalpha = static_cast<float>(std::atan2(z - c.pos.z, x - c.pos.x));
  // Its facing follows, or its next step would run the old way.
  Data::AfterHeadingChange(&c);
  return 0;
}

int Move(lua_State* L) {
  Character& c = CreatureAt(L);
  const double distance = FiniteNumber(L, 2, "c:move");
  const double heading =
      lua_isnoneornil(L, 3) ? c.alpha : (AngleIn(L, 3, "c:move", Data::kDegreesTurn) - 90) / kDegrees;
  const double x = c.pos.x + std::cos(heading) * distance;
  const double z = c.pos.z + std::sin(heading) * distance;
  // The distance as given, which would carry it there.
  if (!Data::OnMap(x, z)) {
    luaL_error(L, "c:move: %s would take it outside the map (x 0 to 262144, z -262144 to 0)", ShownNumber(distance).s);
  }
  c.pos.x = static_cast<float>(x);
  c.pos.z = static_cast<float>(z);
  c.pos.y = GroundAt(x, z);
  return 0;
}

int DistanceTo(lua_State* L) {
  const Character& c = CreatureAt(L);
  double x = 0;
  double z = 0;
  if (lua_type(L, 2) == LUA_TUSERDATA) {
    const Character& other = CreatureAt(L, 2);
    x = other.pos.x;
    z = other.pos.z;
  } else {
    x = FiniteNumber(L, 2, "c:distanceTo");
    z = FiniteNumber(L, 3, "c:distanceTo");
  }
  lua_pushnumber(L, std::hypot(x - c.pos.x, z - c.pos.z));
  return 1;
}

// t modulo length, kept below length where the float rounds up.
float Wrap(double t, float length) {
  const float wrapped = static_cast<float>(std::fmod(t, static_cast<double>(length)));
  return wrapped < length ? wrapped : 0.0f;
}

int Animate(lua_State* L) {
  Character& c = CreatureAt(L);
  const double dt = OptFiniteNumber(L, 2, "c:animate", g_gameTimeStep);
  if (dt < 0) luaL_error(L, "c:animate: %s is not a usable step (0 or more)", Data::FormatNumber(dt).c_str());
  const CharacterInfo* info = InfoOf(c);
  const int count = AnimationCount(info);
  if (c.phase < 0 || c.phase >= count) {
    lua_pushboolean(L, 0);
    return 1;
  }
  if (c.phase != c.prevPhase) {
    c.ppMorph = static_cast<float>(c.ppMorph + dt);
    if (c.ppMorph > 0.25f) {
      c.prevPhase = c.phase;
    } else if (c.prevPhase >= 0 && c.prevPhase < count && info->animations[c.prevPhase].length > 0) {
      c.prevPFTime = Wrap(c.prevPFTime + dt, info->animations[c.prevPhase].length);
    }
  }
  const double t = c.fTime + dt;
  const float length = info->animations[c.phase].length;
  if (length > 0 && t >= length) {
    c.fTime = Wrap(t, length);
    lua_pushboolean(L, 1);
    return 1;
  }
  c.fTime = static_cast<float>(t);
  lua_pushboolean(L, 0);
  return 1;
}

int Anims(lua_State* L) {
  const CharacterInfo* info = InfoOf(CreatureAt(L));
  const int count = AnimationCount(info);
  lua_createtable(L, count, 0);
  for (int i = 0; i < count; ++i) {
    const char* name = info->animations[i].name;
    lua_pushlstring(L, name, ::strnlen(name, sizeof info->animations[i].name));
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

std::string Lower(const char* text, std::size_t size) {
  std::string out(text, size);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

int FindAnim(lua_State* L) {
  const CharacterInfo* info = InfoOf(CreatureAt(L));
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 2, &size);
  const std::string wanted = Lower(text, size);
  const int count = AnimationCount(info);
  for (int i = 0; i < count; ++i) {
    const char* name = info->animations[i].name;
    if (Lower(name, ::strnlen(name, sizeof info->animations[i].name)).find(wanted) != std::string::npos) {
      lua_pushinteger(L, i);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

int Possess(lua_State* L) {
  lua_pushboolean(L, devworld::Possess(CheckCreature(L, 1)));
  return 1;
}

int Follow(lua_State* L) {
  const int index = CheckCreature(L, 1);
  const bool hasDistance = !lua_isnoneornil(L, 2);
  const double distance = hasDistance ? FiniteNumber(L, 2, "c:follow") : 0;
  devworld::SetWatchedCharacter(index);
  if (hasDistance) devworld::SetWatchDistance(static_cast<float>(distance));
  return 0;
}

int Alert(lua_State* L) {
  Character& c = CreatureAt(L);
  // Seconds alarmed: never below 0.
  const double fear = OptNumberIn(L, 2, "c:alert", 20, 0, Data::kNoBound);
  c.state = 2;
  c.afraid = static_cast<float>(fear);
  return 0;
}

int Sound(lua_State* L) {
  Character& c = CreatureAt(L);
  const lua_Integer sound = luaL_checkinteger(L, 2);
  double volume = OptFiniteNumber(L, 3, "c:sound", 1);
  const CharacterInfo* info = InfoOf(c);
  int count = info ? info->soundCount : 0;
  count = count < 0 ? 0 : count > kMaxCharacterSounds ? kMaxCharacterSounds : count;
  if (sound < 0 || sound >= count) {
    luaL_error(L, "c:sound: %d is not a sound of this species (0-%d)", static_cast<int>(sound), count - 1);
  }
  volume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
  SoundManager::GetInstance()->playSound(info->sounds[sound], c.soundSource, &c.pos, 0, static_cast<float>(volume));
  return 0;
}

int Screen(lua_State* L) {
  const Character& c = CreatureAt(L);
  const CharacterInfo* info = InfoOf(c);
  const Model* model = info ? ModelManager::GetInstance().GetModel(info->modelIndex) : nullptr;
  const float height = model && model->height > 0 ? model->height : 300.0f;
  float sx = 0;
  float sy = 0;
  if (!WorldToScreen(c.pos.x, c.pos.y + height * c.scale, c.pos.z, &sx, &sy)) return 0;
  lua_pushnumber(L, sx);
  lua_pushnumber(L, sy);
  return 2;
}

int Pos(lua_State* L) {
  const Character& c = CreatureAt(L);
  lua_pushnumber(L, c.pos.x);
  lua_pushnumber(L, c.pos.y);
  lua_pushnumber(L, c.pos.z);
  return 3;
}

// The overlay's units: the window's size as the overlay's frames take it,
// also before its first frame and after a resize it has not drawn (the
// overlay draws only while one of its windows is open, and Dear ImGui's
// display size is -1 x -1 until then); without the overlay's window, the
// display size its context holds.
ImVec2 OverlayDisplaySize() {
  const Port::OverlayState& overlay = Port::GetOverlayState();
  int width = 0, height = 0;
  if (overlay.window && SDL_GetWindowSize(overlay.window, &width, &height)) {
    return ImVec2(static_cast<float>(width), static_cast<float>(height));
  }
  return ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize : ImVec2(0, 0);
}

}  // namespace

bool WorldToScreen(float x, float y, float z, float* sx, float* sy) {
  const Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame || !game->player) return false;
  const float* m = RenderPipeline::GetInstance()->viewProjection.m;
  // Element (row r, column c) is m[4c + r].
  const auto row = [&](int r) { return m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]; };
  const float w = row(3);
  if (!(w > 1)) return false;
  const ImVec2 display = OverlayDisplaySize();
  if (!(display.x > 0 && display.y > 0)) return false;
  *sx = (row(0) / w * 0.5f + 0.5f) * display.x;
  *sy = (0.5f - row(1) / w * 0.5f) * display.y;
  return true;
}

void OverlayScreenSize(float* width, float* height) {
  const ImVec2 display = OverlayDisplaySize();
  *width = display.x;
  *height = display.y;
}

void RegisterCreatureMethods(lua_State* L, int methods) {
  static const luaL_Reg kMethodList[] = {
      {"kill", Kill},           {"remove", Remove},   {"teleport", Teleport},     {"face", Face},
      {"move", Move},           {"distanceTo", DistanceTo}, {"animate", Animate}, {"anims", Anims},
      {"findAnim", FindAnim},   {"possess", Possess}, {"follow", Follow},         {"alert", Alert},
      {"sound", Sound},         {"screen", Screen},   {"pos", Pos},               {nullptr, nullptr}};
  lua_pushvalue(L, methods);
  luaL_setfuncs(L, kMethodList, 0);
  lua_pop(L, 1);
}

}  // namespace Scripts
