// The Creature handle's own methods in a hunt on the flat world, both
// games: kills and removals queued inside event handlers and what the
// tick does with them, moving and turning with every refusal, the
// animation step that wraps at once, the animation list and search, the
// sound range, the sound played on the creature's source, the alert, and
// the screen point of the creature's top.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>

#include "Core/SoundManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

using CreatureMethods = scripttest::ScriptWorld;

// A kill or removal asked for inside a handler answers true at once and is carried out by Tick, so
// other handlers of the same event still find the creature as it was.
TEST_P(CreatureMethods, KillAndRemoveInsideHandlersWaitForTheTick) {
  // Two answers are logged: what kill() returns, and whether the creature still lives right after
  // it.
  EXPECT_EQ(Lua("answers = {} events.on('spawn', function(e) answers[#answers + 1] = e.creature:kill() "
                "answers[#answers + 1] = e.creature.alive end)"),
            "");
  const int a = devworld::SpawnCreature(species.predator, Ahead(2000), 0);
  ASSERT_GE(a, 0);
  EXPECT_EQ(Lua("return answers[1], answers[2]"), "true\ttrue");
  EXPECT_TRUE(cm().m_characters[a].health > 0) << "alive for the rest of the event";
  Scripts::Tick(0.016f);
  EXPECT_FALSE(cm().m_characters[a].health > 0);

  // Queued for a creature whose slot holds another by the tick: nothing.
  const int b = Add(species.prey, 2500);
  Bind("c", b);
  Scripts::AddDeferDepth(1);
  EXPECT_EQ(Lua("return c:kill(), c:remove()"), "true\ttrue");
  Scripts::AddDeferDepth(-1);
  ASSERT_TRUE(devworld::RemoveCharacterByScript(b));
  // Add must bring the creature in without a spawn event, since the handler above is still
  // registered and would queue a kill for it as well.
  ASSERT_EQ(Add(species.prey, 2500), b);
  // The queued kill and removal belong to the creature that was asked for, not to its slot, so
  // Tick drops both.
  Scripts::Tick(0.016f);
  EXPECT_TRUE(cm().m_characters[b].inUse);
  EXPECT_TRUE(cm().m_characters[b].health > 0) << "the slot's new creature is left alone";

  // A body: kill answers false outside events; remove inside a "death"
  // handler takes it at the tick.
  EXPECT_EQ(Lua("events.on('death', function(e) removed = e.creature:remove() end)"), "");
  Bind("d", b);
  // Outside an event the kill is immediate, so alive is already false in the same statement.
  EXPECT_EQ(Lua("return d:kill(), d.alive"), "true\tfalse");
  EXPECT_EQ(Lua("return d:kill()"), "false");
  // Sends the death event by hand, so that remove() is called on a body from inside a handler.
  ScriptHooks::OnDeath(b, Scripts::kOther);
  EXPECT_EQ(Lua("return removed"), "true");
  EXPECT_TRUE(cm().m_characters[b].inUse) << "the body stays until the tick";
  Scripts::Tick(0.016f);
  EXPECT_EQ(Lua("return d.valid"), "false");
}

TEST_P(CreatureMethods, MovingTurningAndMeasuring) {
  const int a = Add(species.prey);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  const float ground = c.pos.y;
  // The walk target is set to a place far from the creature, so the zero distance below can come
  // only from teleport moving the target along.
  c.tgx = 1;
  c.tgz = -1;
  EXPECT_EQ(Lua("c:teleport(c.x + 50, c.z - 50) return c:distanceTo(c.targetX, c.targetZ)"), "0.0");
  EXPECT_EQ(c.pos.y, ground) << "on the flat ground";
  // A third argument sets the height; without it the creature is put on the ground, as the line
  // before checks.
  EXPECT_EQ(Lua("c:teleport(c.x, c.z, 7) local x, y, z = c:pos() return y"), "7.0");

  const float x = c.pos.x;
  const float z = c.pos.z;
  EXPECT_EQ(c.tgx, x);
  EXPECT_EQ(c.tgz, z);
  // Move takes a distance and a heading in degrees: 90 goes towards +x and 180 towards +z. It also
  // puts the creature back on the ground, from the height of 7 given above.
  EXPECT_EQ(Lua("c:move(100, 90)"), "");
  EXPECT_NEAR(c.pos.x, x + 100, 0.01f);
  EXPECT_NEAR(c.pos.z, z, 0.01f);
  EXPECT_EQ(c.pos.y, ground);
  EXPECT_EQ(Lua("c:move(100, 180)"), "");
  EXPECT_NEAR(c.pos.z, z + 100, 0.01f);
  EXPECT_EQ(c.tgx, x) << "the walk target stays";
  EXPECT_EQ(c.tgz, z);
  EXPECT_EQ(Lua("c:face(c.x, c.z + 100) return math.floor(c.yaw + 0.5)"), "180");
  EXPECT_EQ(c.alpha, c.tgalpha);
  // Without a heading, move uses the creature's own, which face() has just set to 180, so z grows
  // by 10.
  EXPECT_EQ(Lua("local z = c.z c:move(10) return math.floor(c.z - z + 0.5)"), "10") << "along its heading";

  Bind("o", Add(species.prey, 2300));
  // Offsets of 30 and 40 give a distance of 50.
  EXPECT_EQ(Lua("o:teleport(c.x + 30, c.z + 40) return c:distanceTo(o)"), "50.0");

  // Refusals change nothing.
  const Character before = c;
  struct Case {
    const char* code;
    const char* error;
  };
  // Each call and a part of its error. In the distanceTo row the creature itself is not counted,
  // so Lua calls the missing z argument #2. The move of 1e9 is refused for where it would end, not
  // for its size.
  const Case cases[] = {
      {"c:teleport(0/0, c.z)", "c:teleport: nan is not a usable number"},
      {"c:teleport(c.x, c.z, 1/0)", "c:teleport: inf is not a usable number"},
      {"c:teleport(300000, c.z)", "c:teleport: 300000 is outside the map (x 0 to 262144, z -262144 to 0)"},
      {"c:teleport(c.x, 5)", "c:teleport: 5 is outside the map (x 0 to 262144, z -262144 to 0)"},
      {"c:move(1e9, 90)", "c:move: 1000000000 would take it outside the map (x 0 to 262144, z -262144 to 0)"},
      {"c:move(10, 0/0)", "c:move: nan is not a usable number"},
      {"c:move(-1/0)", "c:move: -inf is not a usable number"},
      {"c:face(c.x, 0/0)", "c:face: nan is not a usable number"},
      {"c:distanceTo(5)", "bad argument #2 to 'distanceTo' (number expected, got no value)"},
      {"c:alert(0/0)", "c:alert: nan is not a usable number"},
      {"c:follow(1/0)", "c:follow: inf is not a usable number"},
      {"c:sound(0, 0/0)", "c:sound: nan is not a usable number"},
  };
  for (const Case& k : cases) {
    const std::string error = Lua(k.code);
    EXPECT_NE(error.find(k.error), std::string::npos) << k.code << ": " << error;
  }
  EXPECT_EQ(std::memcmp(&before.pos, &c.pos, sizeof c.pos), 0);
  EXPECT_EQ(before.alpha, c.alpha);
  EXPECT_EQ(before.afraid, c.afraid);
}

TEST_P(CreatureMethods, AnimateWrapsAtOnceAndRefusesBadSteps) {
  const int a = Add(species.prey);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  // Sets up a blend in progress from animation 1 to 2, with ppMorph at its start, so the end of
  // the blend can be seen below.
  c.phase = 2;
  c.prevPhase = 1;
  c.fTime = 0.5f;
  c.prevPFTime = 0.5f;
  c.ppMorph = 0;
  // A step of a billion lengths: true once, the time below the length.
  EXPECT_EQ(Lua("return c:animate(1e9)"), "true");
  EXPECT_GE(c.fTime, 0.0f);
  EXPECT_LT(c.fTime, 1.0f);
  EXPECT_EQ(c.prevPhase, 2) << "the blend ended";
  EXPECT_EQ(Lua("return c:animate(0.1), c:animate(0.1)"), "false\tfalse");
  // Choosing an animation restarts its time at 0, so a step of 0.1 stays short of the length and
  // reports no wrap.
  EXPECT_EQ(Lua("c.anim = 1 return c:animate(0.1), c.animTime < 1"), "false\ttrue");

  const float t = c.fTime;
  // rfind with position 0 tests whether the text begins with this; the rest of the message is left
  // open.
  EXPECT_EQ(Lua("return c:animate(-1)").rfind("c:animate: -1", 0), 0u);
  EXPECT_EQ(Lua("return c:animate(0/0)"), "c:animate: nan is not a usable number");
  EXPECT_EQ(Lua("return c:animate(1/0)"), "c:animate: inf is not a usable number");
  EXPECT_EQ(c.fTime, t);

  std::strcpy(cm().m_characterInfos[species.prey].animations[0].name, "walk");
  std::strcpy(cm().m_characterInfos[species.prey].animations[3].name, "Roar_Loud");
  // The Lua list starts at 1, so animation 3 stands at a[4].
  EXPECT_EQ(Lua("local a = c:anims() return #a, a[1], a[4]"), "12\twalk\tRoar_Loud");
  // findAnim ignores case, matches any part of a name and answers the animation's own index,
  // counted from 0. An empty search fits the first name and gives 0.
  EXPECT_EQ(Lua("return c:findAnim('ROAR'), c:findAnim('oar_l'), c:findAnim(''), c:findAnim('swim')"),
            "3\t3\t0\tnil");
  // A missing argument raises an error, which is not the same as finding nothing.
  EXPECT_NE(Lua("return c:findAnim()"), "nil");
}

TEST_P(CreatureMethods, SoundRangeAlertAndScreen) {
  const int a = Add(species.prey);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  EXPECT_EQ(Lua("c:sound(1)"), "c:sound: 1 is not a sound of this species (0-0)");
  EXPECT_EQ(Lua("c:sound(-1)"), "c:sound: -1 is not a sound of this species (0-0)");
  EXPECT_EQ(Lua("c:sound(0.5)").find("number has no integer representation") != std::string::npos, true);

  // Starts above the default, so the 20 below shows that alert sets the value even when that
  // shortens it.
  c.afraid = 30;
  c.state = 0;
  EXPECT_EQ(Lua("c:alert() return c.afraid, c.state"), "20.0\t2");
  EXPECT_EQ(Lua("c:alert(5) return c.afraid"), "5.0");

  // A projection with w the distance north of the hunter and x the offset
  // east.
  Math::Matrix4x4& m = RenderPipeline::GetInstance()->viewProjection;
  const Math::Matrix4x4 saved = m;
  m = Math::Matrix4x4{};
  // These four entries give clip x = x - hunter.x and w = hunter.z - z, and clip y stays 0.
  m.m[0] = 1;
  m.m[12] = -hunter.x;
  m.m[11] = -1;
  m.m[15] = hunter.z;
  ImGuiContext* context = ImGui::CreateContext();
  c.pos.x = hunter.x + 1000;
  // select('#') counts the results, so 0 means that nothing is returned, not even a nil.
  EXPECT_EQ(Lua("return select('#', c:screen())"), "0") << "no display size before the overlay's first frame";
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  // The creature is 1000 east and 2000 north, so x / w = 0.5. On a width of 800 that is (0.5 + 1)
  // * 400 = 600, and a clip y of 0 is the middle of 600, or 300.
  EXPECT_EQ(Lua("return c:screen()"), "600.0\t300.0");
  // Placed 2000 behind the hunter, so w is negative and there is no point on the screen.
  Bind("behind", Add(species.prey, -2000));
  EXPECT_EQ(Lua("return select('#', behind:screen())"), "0");
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return select('#', c:screen())"), "0");
  ImGui::DestroyContext(context);
  m = saved;
}

// The engine's voice of a channel while it lives, else null.
const FMOD::System::Voice* CmVoice(const FMOD::Channel* channel) {
  FMOD::System* system = SoundManager::GetInstance()->getSystem();
  const auto h = reinterpret_cast<std::uintptr_t>(channel);
  if (!system || (h & 0xFFFF) == 0 || (h & 0xFFFF) > system->voices.size()) return nullptr;
  const FMOD::System::Voice& v = system->voices[(h & 0xFFFF) - 1];
  // A voice can be reused by a later sound, so the generation must match too; a voice without a
  // sound is no longer playing.
  return v.sound && v.generation == static_cast<std::uint32_t>(h >> 16) ? &v : nullptr;
}

// The sound plays on the creature's own source at its place, its volume
// kept in 0..1, on SDL's dummy audio device.
TEST_P(CreatureMethods, SoundPlaysOnTheCreaturesSource) {
  vktest::EnvGuard env;
  // Set before the sound engine is initialized, because SDL chooses its audio driver when the
  // device is opened.
  env.Set("SDL_AUDIO_DRIVER", "dummy");
  env.Unset("VELDRAKKEN_RECORD");
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  SoundManager& sounds = *SoundManager::GetInstance();
  {
    vktest::StderrCapture quiet;
    sounds.initialize();
  }
  ASSERT_NE(sounds.getSystem(), nullptr);
  CharacterInfo& info = cm().m_characterInfos[species.prey];
  info.sounds[0] = sounds.addSound("creature_voice.wav", SoundManager::kFlag3D, 768, 3840);
  ASSERT_GE(info.sounds[0], 0);
  const int a = Add(species.prey);
  Character& c = cm().m_characters[a];
  // The creature gets its source by hand here, and the same source is released at the end.
  c.soundSource = sounds.createSource();
  ASSERT_GE(c.soundSource, 0);
  Bind("c", a);

  struct Case {
    const char* call;
    float volume;
  };
  const Case cases[] = {{"c:sound(0)", 1}, {"c:sound(0, 0.25)", 0.25f}, {"c:sound(0, 5)", 1}, {"c:sound(0, -2)", 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(Lua(k.call), "") << k.call;
    // The channel is looked up anew after each call, because playing again can put another one on
    // the source.
    const FMOD::System::Voice* voice = CmVoice(sounds.getSource(c.soundSource).channel);
    ASSERT_NE(voice, nullptr) << k.call;
    EXPECT_EQ(voice->sound, sounds.getSlot(info.sounds[0]).sound) << k.call;
    EXPECT_FALSE(voice->paused) << k.call;
    EXPECT_FLOAT_EQ(voice->volume, k.volume) << k.call;
    EXPECT_FLOAT_EQ(voice->position.x, c.pos.x) << k.call;
    // The engine's z axis runs opposite to the game's, so the sign is turned.
    EXPECT_FLOAT_EQ(voice->position.z, -c.pos.z) << k.call;
  }
  sounds.releaseSource(c.soundSource);
  sounds.releaseAll();
  // The slot went with releaseAll, so the species must not keep its index.
  info.sounds[0] = -1;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

INSTANTIATE_TEST_SUITE_P(Games, CreatureMethods, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
