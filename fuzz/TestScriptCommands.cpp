// The test driver's creature, hunter and aiming commands run: a script
// (loaded from memory) drives frames 0 to 63 of a headless hunt of the
// sample package's creatures on flat ground, the creature AI thinking after
// each frame's commands, a hit map tracing a view of the world's corner.
// After every frame each creature in use and the hunter stand at finite
// places on the map's square (the playable square inside it bounds where
// creatures are put; their steps may take them a little beyond). The paths
// of "hitmap" lines are the scratch folder's, so that an input writes
// nowhere else; "shot" lines are dropped (no window is drawn), and so are
// "netallow" lines: the network words run with network use not allowed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Input/Input.h"
#include "Port/TestDriver/TestScript.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Support/HeadlessHunt.h"

VK_FUZZ_TARGET(TestScriptCommands, 0)

namespace {

Player& Hunter() { return vkfuzz::HuntHunter(); }

// The sample package served, its species loaded, the ground flat.
void PrepareOnce() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  vkfuzz::PrepareHeadlessHunt();
  // The drawn view: the identity, whose traces run at the world's corner
  // outside the map's cells and past every creature, so that a hit map
  // costs milliseconds rather than the seconds of a view of the hunt.
  Math::Matrix4x4& view = RenderPipeline::GetInstance()->viewProjection;
  for (int i = 0; i < 16; ++i) view.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// A new hunt: the hunter in the middle of the map looking north, a
// creature of each species in front of him, the tools at rest.
void NewHunt() {
  CharactersManager* cm = CharactersManager::GetInstance();
  if (cm->m_characterInfos[35].modelIndex >= 0) cm->CharacterInfo_Release(35);
  vkfuzz::ResetHeadlessHunt();
  devworld::ResetScriptControl();
  devworld::ResetForNewGame();
  vkfuzz::SpawnHuntRow();
}

// The script with "hitmap" paths in the scratch folder and no "shot".
std::string Sandboxed(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string out, line;
  const std::string map = vkfuzz::ScratchFolder() + "/hitmap.txt";
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string frame, command, path, rest;
    words >> frame >> command;
    if (command == "shot" || command == "netallow") continue;
    if (command == "hitmap") {
      words >> path;
      std::getline(words, rest);
      line = frame + " hitmap " + map + rest;
    }
    out += line + "\n";
  }
  return out;
}

// On the map's square of 1024 cells of 256 units a side.
bool OnTheMap(const Math::Vector3& p) {
  constexpr float kSide = 262144;
  return std::isfinite(p.y) && p.x >= 0 && p.x <= kSide && p.z <= 0 && p.z >= -kSide;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  PrepareOnce();
  NewHunt();
  Port::InputState input;
  TestScript script(nullptr, input);
  script.LoadText(Sandboxed(vkfuzz::View(data, size)));
  vkfuzz::Reached();
  CharactersManager* cm = CharactersManager::GetInstance();
  bool quit = false;
  for (std::uint32_t frame = 0; frame < 64; ++frame) {
    script.RunFrame(frame, quit);
    SDL_Event event;
    while (script.PollEvent(event)) {
    }
    UpdateAI();
    const Player& h = Hunter();
    vkfuzz::Check(OnTheMap({h.x, h.y, h.z}), "the hunter left the map");
    vkfuzz::Check(std::isfinite(h.yaw) && std::isfinite(h.pitch), "the hunter's view is no number");
    for (int i = 0; i < cm->m_charactersCount && i < devworld::kMaxCharacters; ++i) {
      const Character& c = cm->m_characters[i];
      if (!c.inUse) continue;
      if (!OnTheMap(c.pos))
        std::fprintf(stderr, "fuzz: frame %u: character %d (type %d) at %g %g %g\n", frame, i, c.cType, c.pos.x,
                     c.pos.y, c.pos.z);
      vkfuzz::Check(OnTheMap(c.pos), "a creature left the map");
      vkfuzz::Check(std::isfinite(c.alpha), "a creature's heading is no number");
    }
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("staged hunt",
            "0 species\n1 spawn 35\n2 spawn 24 600\n3 god on\n4 lookat last\n5 freeze\n6 aim\n7 status\n"
            "8 hitmap map.txt\n9 character last\n10 hunter\n20 killall\n21 clearbodies\n22 count\n30 removeall\n");
  seeds.Add("places",
            "0 spawnnear 21 0 1500\n1 spawnnear 21 last 0\n2 summon 800\n3 team 0 2\n4 team last 3\n5 clearteams\n"
            "6 watch 2 500\n10 watch -1\n11 alert 9000\n12 freeze 0\n13 invisible on\n14 pos\n");
  seeds.Add("numbers that are none",
            "0 spawn 24 nan\n1 spawn 24 1e30 1e30\n2 summon inf\n3 watch 0 1e38\n4 hitmap m -1\n5 hitmap m 1e30\n"
            "6 spawn 24 300000\n7 spawn -5\n8 spawn 2147483647\n9 alert -inf\n10 character 99999\n11 lookat -1\n");
  seeds.Add("network words",
            "0 net\n1 nethost\n2 netjoin 127.0.0.1\n3 netsend hi\n4 netsendto 2\n5 netbig 300\n6 netbig -1\n"
            "7 nettrace near 3\n8 nettrace 5\n9 nettrace 5 off\n10 nettp 0 nan\n11 netpeers\n12 netstats\n"
            "13 netcreatures\n14 netlook 1\n15 netkick 0\n16 netleave\n17 netlan\n18 netsync on\n");
}

}  // namespace
