// Script mods in a hunt of the program itself: the sample mods beside a
// copy of the program and a mod of the test's that cancels every
// creature's AI step; a hunt on area1 started by clicks through the hunt
// set-up, on recorded time. The sampler logs each creature of the hunt as
// it takes its place, and the creatures held from the hunt's second
// second on stand still from one picture to the next one a second and a
// half later; a mod that tints every creature red as it spawns shows them
// red where a run without it shows them yellow; three creatures a mod
// spawns in front of the hunter stand in the picture where their screen
// points say; a species' health a mod doubles reaches its living creature,
// and the credits a mod gave the profile are saved; a mod's fog changes the
// sky and the distance, and a reload of the scripts gives the map's own
// weather back; a mod's numbers no member can hold leave a hunt of sky,
// ground and creatures, the hunter on the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/ModdedProgram.h"
#include "Support/SampleData.h"
#include "Support/Screenshots.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Holds every creature where it stands from the hunt's second second on,
// once the creatures have settled on the ground.
constexpr const char* kShHoldStill =
    "local frames, held, seen = 0, 0, {}\n"
    "events.on('hunt_start', function() frames = 0 end)\n"
    "events.on('frame', function() frames = frames + 1 end)\n"
    "events.on('creature_ai', function(e)\n"
    "  if frames <= 60 then return end\n"
    "  held = held + 1\n"
    "  seen[e.creature] = true\n"
    "  e.cancelled = true\n"
    "end)\n"
    "events.on('unload', function()\n"
    "  local n = 0\n"
    "  for _ in pairs(seen) do n = n + 1 end\n"
    "  print('held ' .. n .. ' creatures for ' .. held .. ' steps')\n"
    "end)\n";

// The sample creatures' yellow below the interface's top line, where the
// grass and the trees are green: how many pixels and their middle.
struct ShYellow {
  int count = 0;
  double x = 0, y = 0;
};
ShYellow ShYellowPixels(const vktest::Picture& p) {
  ShYellow out;
  for (int y = p.height / 10; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
      if (r > 150 && g > 100 && b < 90 && r > g) {
        ++out.count;
        out.x += x;
        out.y += y;
      }
    }
  }
  if (out.count > 0) {
    out.x /= out.count;
    out.y /= out.count;
  }
  return out;
}

// The sample creatures reddened by a full red tint: red well above green
// and blue, below the interface's top line.
int ShRedPixels(const vktest::Picture& p) {
  int count = 0;
  for (int y = p.height / 10; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
      if (r > 120 && g * 2 < r && b * 2 < r) ++count;
    }
  }
  return count;
}

class ScriptHuntProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Prepare(GetParam()));
    std::string error;
    ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  }

  vktest::ProgramResult Run(const std::string& lines) {
    return ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + lines);
  }
};

// The sampler's lines for the creatures of the hunt, in the order they
// came.
std::vector<std::string> ShArrivals(const std::string& err) {
  return vktest::LinesWith(err, "lua: [Script Sampler] a creature arrives: ");
}

TEST_P(ScriptHuntProgram, TheSamplerLogsEachCreatureAndAHeldHerdStandsStill) {
  vktest::WriteFile(mods() + "/Hold Still/mod.json",
                    "{\"name\": \"Hold Still\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Hold Still/main.lua", kShHoldStill);
  const vktest::ProgramResult held =
      Run("330 shot " + Shot("held-early") + "\n420 shot " + Shot("held-late") + "\n421 quit\n");
  ASSERT_EQ(held.exitCode, 0) << held.err;
  EXPECT_NE(held.err.find("lua: [Script Sampler] the hunt begins\n"), std::string::npos) << held.err;
  // One line a creature, the slots in order from the first.
  const std::vector<std::string> arrivals = ShArrivals(held.err);
  ASSERT_FALSE(arrivals.empty()) << held.err;
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    EXPECT_EQ(arrivals[i].rfind("Creature #" + std::to_string(i) + " ", 0), 0u) << arrivals[i];
  }
  // Every one of them was held at every frame of the hunt.
  const std::vector<std::string> summary = vktest::LinesWith(held.err, "lua: [Hold Still] held ");
  ASSERT_EQ(summary.size(), 1u) << held.err;
  EXPECT_EQ(summary[0].substr(0, summary[0].find(' ')), std::to_string(arrivals.size())) << summary[0];

  // The held creatures stand where they stood a second and a half before
  // (the grass sways in front of them); in the first game one stands in
  // the hunter's view.
  vktest::Picture early, late;
  ASSERT_TRUE(vktest::LoadBmp(Shot("held-early"), early));
  ASSERT_TRUE(vktest::LoadBmp(Shot("held-late"), late));
  const ShYellow before = ShYellowPixels(early), after = ShYellowPixels(late);
  if (GetParam() == 0) {
    EXPECT_GT(before.count, 20);
  }
  EXPECT_NEAR(after.count, before.count, 2 + before.count / 10);
  EXPECT_NEAR(after.x, before.x, 3);
  EXPECT_NEAR(after.y, before.y, 3);
}

TEST_P(ScriptHuntProgram, ASpawnHandlersTintReddensEveryCreature) {
  // The same hunt twice on the same numbers, the second time with the tint.
  const std::string lines = "330 shot " + Shot("plain") + "\n331 quit\n";
  const vktest::ProgramResult plain = Run(lines);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  vktest::Picture before;
  ASSERT_TRUE(vktest::LoadBmp(Shot("plain"), before));
  vktest::WriteFile(mods() + "/Red Tint/mod.json", "{\"name\": \"Red Tint\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Red Tint/main.lua",
                    "events.on('spawn', function(e) e.creature.tint = '#ff0000' end)\n"
                    "events.on('unload', function() print('tinted') end)\n");
  const vktest::ProgramResult tinted = Run("330 shot " + Shot("tinted") + "\n331 quit\n");
  ASSERT_EQ(tinted.exitCode, 0) << tinted.err;
  EXPECT_NE(tinted.err.find("lua: [Red Tint] tinted\n"), std::string::npos) << tinted.err;
  EXPECT_EQ(tinted.err.find("error in"), std::string::npos) << tinted.err;
  vktest::Picture after;
  ASSERT_TRUE(vktest::LoadBmp(Shot("tinted"), after));
  const ShYellow yellow = ShYellowPixels(before), stillYellow = ShYellowPixels(after);
  // In the first game a creature stands in the hunter's view; in the
  // second none does at that moment.
  if (GetParam() != 0) return;
  ASSERT_GT(yellow.count, 20);
  EXPECT_LT(stillYellow.count, yellow.count / 4 + 1);
  EXPECT_GT(ShRedPixels(after), ShRedPixels(before) + yellow.count / 2);
}

// A mod that doubles the nearest creature's species' health a second and a
// half into the hunt and rescales the living ones: the creature's health
// doubles, the stop undoes the one change, and the credits the mod gave the
// profile are saved at the exit and read back by the next start.
constexpr const char* kShDoubleHealth =
    "local frames\n"
    "events.on('hunt_start', function() frames = 0 end)\n"
    "events.on('frame', function()\n"
    "  if not frames then return end\n"
    "  frames = frames + 1\n"
    "  if frames ~= 90 then return end\n"
    "  local s = world.species(world.nearest().type)\n"
    "  local before = world.nearest(s.id).health\n"
    "  s.health = s.health * 2\n"
    "  local n = s:applyToLiving()\n"
    "  print(string.format('health %.4f -> %.4f (%d)', before, world.nearest(s.id).health, n))\n"
    "  profile.credits(5)\n"
    "end)\n";

TEST_P(ScriptHuntProgram, DoubledSpeciesHealthReachesTheLivingAndCreditsAreSaved) {
  vktest::WriteFile(mods() + "/Double Health/mod.json",
                    "{\"name\": \"Double Health\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Double Health/main.lua", kShDoubleHealth);
  const vktest::ProgramResult run = Run("330 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("error in"), std::string::npos) << run.err;
  const std::vector<std::string> lines = vktest::LinesWith(run.err, "lua: [Double Health] health ");
  ASSERT_EQ(lines.size(), 1u) << run.err;
  double before = 0, after = 0;
  int rescaled = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf -> %lf (%d)", &before, &after, &rescaled), 3) << lines[0];
  EXPECT_GT(before, 0);
  EXPECT_NEAR(after, 2 * before, 1e-3) << lines[0];
  EXPECT_GE(rescaled, 1);
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Double Health] profile.credits: ").size(), 1u) << run.err;
  EXPECT_NE(run.err.find("scripts: 1 script change(s) of the game's definitions undone\n"), std::string::npos)
      << run.err;

  // The next start reads the saved credits.
  vktest::WriteFile(mods() + "/Double Health/main.lua",
                    "local frames = 0\n"
                    "events.on('frame', function()\n"
                    "  frames = frames + 1\n"
                    "  if frames == 20 then print('credits ' .. profile.credits()) end\n"
                    "end)\n");
  const vktest::ProgramResult again = ModdedProgram::Run(GetParam(), "40 quit\n");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("lua: [Double Health] credits 5\n"), std::string::npos) << again.err;
}

// At the hunt's start: three creatures of the first loaded species that is
// no predator, 1200 ahead of the hunter and 400 apart across his view, the
// creatures frozen; every half second their screen points.
constexpr const char* kShThreeAhead =
    "local spawned, frames = {}, 0\n"
    "events.on('hunt_start', function()\n"
    "  local pick\n"
    "  for _, s in ipairs(world.species()) do\n"
    "    if s.loaded and not s.predator and not pick then pick = s.type end\n"
    "  end\n"
    "  world.frozen(true)\n"
    "  local x0, _, z0 = world.inFront(0)\n"
    "  local x1, _, z1 = world.inFront(1000)\n"
    "  local dx, dz = (x1 - x0) / 1000, (z1 - z0) / 1000\n"
    "  for i, across in ipairs({-400, 0, 400}) do\n"
    "    local c = world.spawnNear(pick, 1200)\n"
    "    c:teleport(c.x - dz * across, c.z + dx * across)\n"
    "    spawned[i] = c\n"
    "  end\n"
    "  print('spawned ' .. #spawned .. ' of type ' .. pick)\n"
    "end)\n"
    "events.on('frame', function()\n"
    "  frames = frames + 1\n"
    "  if frames % 30 ~= 0 then return end\n"
    "  for i, c in ipairs(spawned) do\n"
    "    local x, y = c:screen()\n"
    "    print(string.format('screen %d %s %s', i, tostring(x), tostring(y)))\n"
    "  end\n"
    "end)\n";

TEST_P(ScriptHuntProgram, ThreeSpawnedCreaturesStandWhereTheirScreenPointsSay) {
  vktest::WriteFile(mods() + "/Three Ahead/mod.json",
                    "{\"name\": \"Three Ahead\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Three Ahead/main.lua", kShThreeAhead);
  // In 640 x 400, the size the picture and the points are checked against
  // below.
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + "330 shot " + Shot("three") + "\n331 quit\n", 640, 400);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vktest::CountOf(run.err, "lua: [Three Ahead] spawned 3 of type "), 1) << run.err;
  EXPECT_EQ(run.err.find("error in"), std::string::npos) << run.err;
  // The last point of each, frozen as it has stood since the spawn.
  std::map<int, std::pair<float, float>> last;
  for (const std::string& line : vktest::LinesWith(run.err, "lua: [Three Ahead] screen ")) {
    int i = 0;
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %f %f", &i, &x, &y), 3) << line;
    last[i] = {x, y};
  }
  ASSERT_EQ(last.size(), 3u) << run.err;
  const vktest::Picture p = Load("three");
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 400);
  for (const auto& [i, at] : last) {
    const auto [x, y] = at;
    EXPECT_GT(x, 0) << i;
    EXPECT_LT(x, 640) << i;
    EXPECT_GT(y, 0) << i;
    EXPECT_LT(y, 400) << i;
    // The creature's pale yellow (the grass is green, the sky blue and
    // white) lies below its top, around its point.
    int yellow = 0;
    for (int py = std::max(0, static_cast<int>(y) - 8); py < std::min(p.height, static_cast<int>(y) + 60); ++py) {
      for (int px = std::max(0, static_cast<int>(x) - 30); px < std::min(p.width, static_cast<int>(x) + 30); ++px) {
        const std::size_t k = (static_cast<std::size_t>(py) * p.width + px) * 4;
        const int r = p.rgba[k], g = p.rgba[k + 1], b = p.rgba[k + 2];
        if (r > 200 && g > 200 && b < 190 && r - b > 60) ++yellow;
      }
    }
    EXPECT_GT(yellow, 100) << "creature " << i << " at " << x << " " << y;
  }
  // Three places across the view, left to right.
  EXPECT_LT(last[1].first + 20, last[2].first);
  EXPECT_LT(last[2].first + 20, last[3].first);
}

// F7 brings the fog at once, F8 reloads the scripts.
constexpr const char* kShFogKeys =
    "events.on('key', function(e)\n"
    "  if not e.down then return end\n"
    "  if e.key == 'F7' then weather.set('fog') print('fog: ' .. weather.current().preset) end\n"
    "  if e.key == 'F8' then print('reloading') mods.reload() end\n"
    "end)\n";

// The mean colour of the rows from top to bottom (fractions of the height).
struct ShMean {
  double r = 0, g = 0, b = 0;
};
ShMean ShBandMean(const vktest::Picture& p, double top, double bottom) {
  ShMean m;
  long n = 0;
  for (int y = static_cast<int>(p.height * top); y < static_cast<int>(p.height * bottom); ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      m.r += p.rgba[i];
      m.g += p.rgba[i + 1];
      m.b += p.rgba[i + 2];
      ++n;
    }
  }
  if (n > 0) {
    m.r /= n;
    m.g /= n;
    m.b /= n;
  }
  return m;
}
double ShDifference(const ShMean& a, const ShMean& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST_P(ScriptHuntProgram, AModsFogVeilsTheSkyAndTheDistanceUntilTheScriptsReload) {
  vktest::WriteFile(mods() + "/Fog Keys/mod.json", "{\"name\": \"Fog Keys\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Fog Keys/main.lua", kShFogKeys);
  const vktest::ProgramResult run = Run("330 shot " + Shot("clear") + "\n335 key F7\n350 shot " + Shot("fog") +
                                        "\n355 key F8\n380 shot " + Shot("reloaded") + "\n381 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vktest::CountOf(run.err, "lua: [Fog Keys] fog: fog\n"), 1) << run.err;
  EXPECT_EQ(vktest::CountOf(run.err, "lua: [Fog Keys] reloading\n"), 1) << run.err;
  EXPECT_EQ(run.err.find("error in"), std::string::npos) << run.err;
  const vktest::Picture clear = Load("clear"), fog = Load("fog"), reloaded = Load("reloaded");
  // The sky below the interface's top line, and the band of the horizon
  // where the distance fog lies.
  const double bands[2][2] = {{0.1, 0.35}, {0.35, 0.6}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band[0]);
    const ShMean before = ShBandMean(clear, band[0], band[1]);
    EXPECT_GT(ShDifference(ShBandMean(fog, band[0], band[1]), before), 12);
    EXPECT_LT(ShDifference(ShBandMean(reloaded, band[0], band[1]), before), 6);
  }
}

// A mod that makes every write of numbers no member can hold, a frame into
// the hunt, and whose content rules give numbers the game cannot hold; then
// three creatures in front of the hunter, tame and standing still. The
// hunt goes on: the hunter's place stays finite, and the pictures at the
// start and 300 frames later hold sky, ground and creatures as a hunt
// without the mod.
constexpr const char* kShHostile =
    "local frames, refused, taken = nil, 0, 0\n"
    "local c\n"
    "local function try(f) if pcall(f) then taken = taken + 1 else refused = refused + 1 end end\n"
    "events.on('hunt_start', function() frames = 0 end)\n"
    "events.on('frame', function()\n"
    "  if not frames then return end\n"
    "  frames = frames + 1\n"
    "  if frames == 1 then\n"
    "    c = world.nearest()\n"
    "    try(function() player.set('yaw', 1e39) end)\n"
    "    try(function() player.set('verticalSpeed', 1e39) end)\n"
    "    try(function() player.set('pos.y', 1e39) end)\n"
    "    try(function() player.speed(1e300) end)\n"
    "    try(function() c.yaw = 1e300 end)\n"
    "    try(function() c.health = 1e300 end)\n"
    "    try(function() c.y = 1e39 end)\n"
    "    try(function() c.afraid = 1e39 end)\n"
    "    for _, k in ipairs({'alpha', 'tgx', 'pos.y', 'scale', 'ppMorph'}) do try(function() c:set(k, 1e300) end) end\n"
    "    try(function() c:teleport(c.x, c.z, 1e300) end)\n"
    "    try(function() c:alert(1e300) end)\n"
    "    try(function() c:alert(-5) end)\n"
    "    try(function() ai.rotate(c, true, -1, 0.4, 1.5, 1e39) end)\n"
    "    try(function() ai.thinkSpeed(c, 0, -1, 1e39, 1e39) end)\n"
    "    try(function() ai.begin(c, 1e39) end)\n"
    "    try(function() world.species(c.type).mass = 1e39 end)\n"
    "    try(function() weapons.list()[1].power = 1e39 end)\n"
    "    try(function() weapons.list()[1].power = -1 end)\n"
    "    try(function() player.slot():set('cooldown', 1e39) end)\n"
    "    try(function() world.creatures{radius = 0/0} end)\n"
    "    try(function() world.creatures{team = 2^40} end)\n"
    "    try(function() world.inFront(1e300) end)\n"
    "    try(function() world.ground(1e300, 1e300) end)\n"
    "    try(function() world.slope(0/0, 0/0) end)\n"
    "    try(function() world.nearWater(0/0, 0) end)\n"
    "    try(function() world.wind.yaw = 1e300 end)\n"
    "    try(function() world.wind:set('alpha', 1e300) end)\n"
    "    try(function() world.wind:set('m_windAlphaDelta', 1e39) end)\n"
    "    try(function() world.weather.fogStart = 1e39 end)\n"
    "    try(function() world.weather.fogEnd = 1e39 end)\n"
    "    try(function() world.weather.cloudsSpeed = 1e39 end)\n"
    "    try(function() world.weather:setFog(1, 1e39) end)\n"
    "    try(function() weather.strike(1e300, -1e300) end)\n"
    "    try(function() menu.move('main', 'quit', 0/0, 0/0) end)\n"
    "    try(function() menu.move('main', 'trophy', math.huge, -math.huge) end)\n"
    "    try(function() camera.orbit(1e39) end)\n"
    "    local it = menu.button('main', 'hostile')\n"
    "    try(function() it:move(1e39, 0) end)\n"
    "    try(function() it:move(0, 0/0) end)\n"
    "    try(function() menu.button('main', 'hx', nil, {x = 1e39, y = 0}) end)\n"
    "    try(function() menu.button('main', 'hy', nil, {x = 0, y = -math.huge}) end)\n"
    "    try(function() c:face(1e300, c.z) end)\n"
    "    try(function() c:face(c.x + 1000, c.z) end)\n"
    "    try(function() c.yaw = 270 end)\n"
    "    try(function() zone.circle('hostile', c.x, c.z, 1e39) end)\n"
    "    local z = zone.circle('held', c.x, c.z, 100)\n"
    "    try(function() z.radius = 1e39 end)\n"
    "    try(function() zone.polygon('p', {{0, 0}, {1, 0/0}, {0, 1}}) end)\n"
    "    try(function() world.randomPoint{maxHunterDistance = 0/0} end)\n"
    "    try(function() population.spawn('x', 0/0) end)\n"
    "    print('hostile: ' .. refused .. ' refused, ' .. taken .. ' taken')\n"
    "    local pick\n"
    "    for _, s in ipairs(world.species()) do\n"
    "      if s.loaded and not s.predator and not pick then pick = s.type end\n"
    "    end\n"
    "    local x0, _, z0 = world.inFront(0)\n"
    "    local x1, _, z1 = world.inFront(1000)\n"
    "    local dx, dz = (x1 - x0) / 1000, (z1 - z0) / 1000\n"
    "    for _, across in ipairs({-300, 0, 300}) do\n"
    "      local t = world.spawnNear(pick, 900)\n"
    "      t:teleport(t.x - dz * across, t.z + dx * across)\n"
    "      t.tame = true\n"
    "      t.speed = 0\n"
    "    end\n"
    "  end\n"
    "  if frames <= 60 then ai.begin(c) ai.thinkSpeed(c, 5) end\n"
    "  if frames % 100 == 0 then print(string.format('pos %.9g %.9g %.9g', player.pos())) end\n"
    "end)\n";

TEST_P(ScriptHuntProgram, AModsHostileNumbersLeaveTheHuntAsItWas) {
  const std::string lines = "330 shot " + Shot("start") + "\n630 shot " + Shot("later") + "\n631 quit\n";
  const vktest::ProgramResult plain = Run(lines);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const vktest::Picture plainStart = Load("start"), plainLater = Load("later");

  vktest::WriteFile(mods() + "/Hostile/mod.json", "{\"name\": \"Hostile\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Hostile/main.lua", kShHostile);
  vktest::WriteFile(mods() + "/Hostile/content/rules.json",
                    R"({"startCredits": 3e9, "score": {"multiplier": 1e39}, "resupplyPrice": -1000,
                        "priceScale": {"ammo": 1e39}})");
  vktest::WriteFile(mods() + "/Hostile/content/species/odd.json",
                    std::string(R"({"id": ")") + (GetParam() == 0 ? "trex" : "bear") +
                        R"(", "score": 1e39, "health": 1e300, "mass": -1e300})");
  vktest::WriteFile(mods() + "/Hostile/content/equipment/flare.json",
                    R"({"id": "flare", "info": "+%d%", "scoreBonus": 1e39, "default": true})");
  const vktest::ProgramResult run = Run(lines);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("error in"), std::string::npos) << run.err;
  const std::vector<std::string> said = vktest::LinesWith(run.err, "lua: [Hostile] hostile: ");
  ASSERT_EQ(said.size(), 1u) << run.err;
  int refused = 0, taken = 0;
  ASSERT_EQ(std::sscanf(said[0].c_str(), "%d refused, %d taken", &refused, &taken), 2) << said[0];
  EXPECT_GE(refused, 42) << said[0];
  EXPECT_GE(vktest::CountOf(run.err, ", not taken\n"), 8) << run.err;
  // The hunter's place, every 100 frames of the hunt.
  const std::vector<std::string> places = vktest::LinesWith(run.err, "lua: [Hostile] pos ");
  ASSERT_GE(places.size(), 3u) << run.err;
  for (const std::string& place : places) {
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "%lf %lf %lf", &x, &y, &z), 3) << place;
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << place;
    EXPECT_TRUE(x >= 0 && x <= 262144 && z >= -262144 && z <= 0) << place;
  }

  // Sky above, ground below, as in the hunt without the mod; the three
  // creatures in front of the hunter at the start.
  const vktest::Picture start = Load("start"), later = Load("later");
  const std::pair<const vktest::Picture*, const vktest::Picture*> pairs[] = {{&start, &plainStart},
                                                                            {&later, &plainLater}};
  for (const auto& [shot, plainShot] : pairs) {
    const ShMean sky = ShBandMean(*shot, 0.1, 0.3), ground = ShBandMean(*shot, 0.75, 0.95);
    EXPECT_LT(std::min({sky.r, sky.g, sky.b}), 235) << "not a white picture";
    EXPECT_GE(sky.b, sky.r) << "a sky";
    EXPECT_LT(ShDifference(sky, ShBandMean(*plainShot, 0.1, 0.3)), 40);
    EXPECT_LT(ShDifference(ground, ShBandMean(*plainShot, 0.75, 0.95)), 40);
    EXPECT_GT(ground.g, ground.b) << "the ground";
  }
  // The creatures' pale yellow (as the three ahead's in their test), at
  // the start and 300 frames later.
  for (const vktest::Picture* shot : {&start, &later}) {
    int pale = 0;
    for (int y = shot->height / 10; y < shot->height; ++y) {
      for (int x = 0; x < shot->width; ++x) {
        const std::size_t k = (static_cast<std::size_t>(y) * shot->width + x) * 4;
        const int r = shot->rgba[k], g = shot->rgba[k + 1], b = shot->rgba[k + 2];
        if (r > 200 && g > 200 && b < 190 && r - b > 60) ++pale;
      }
    }
    EXPECT_GT(pale, 100) << (shot == &start ? "start" : "later");
  }
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptHuntProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
