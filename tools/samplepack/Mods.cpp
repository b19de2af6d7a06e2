// The sample mods folder: a few small mods that show what the mod manager
// does with the folders and zips players put into the mods folder, well
// packed and badly packed.
//
//   Green Fern/          both games; turns the menus' backgrounds green
//   Wrapped Pack.zip     both games; its files in one more folder, "Wrapped Pack/"
//   Frost Only/          Rimefall only
//   Packing Mistakes/    no mod.json, but Mod.json.txt and main.lua.txt
//   Missing Script/      mod.json names the main script start.lua, which is not there
//   Script Sampler/      both games; a script mod: print, a module, a
//                        setting, event handlers (the hunt's creatures
//                        among them) and a timer
//   Zoo Carvings/        both games; glTF models for the tree of the maps and
//                        each game's first species (par2, bronto)
//   sample-populations/  both games; zones and population files, with a
//                        zone and entries the game refuses and warns of
//   sample-zone-events/  both games; a script mod that prints the zone
//                        events
//   sample-quiet/        both games; replaces every species of the game's
//                        own placement with none, switched off in modlist.txt
//   sample-population-events/  both games; a script mod that prints each
//                        planned spawn and each change of a rule's creatures
//   sample-zone-scripts/ both games; a zone and a capped population rule
//                        in its files, and a script that makes a zone and
//                        a group of its own and reads the files' zone and
//                        rule at a hunt's start
//   sample-content/      both games; "Content Sampler", content files: a
//                        weapon, a species, a hunting area and an item of
//                        equipment of its own, changes of the game's
//                        species and of the rules (WriteContentMod)
//   modlist.txt          every mod above in byte order, sample-quiet off
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SamplePack.h"
#include "Zip.h"

namespace samplepack {

namespace {

std::filesystem::path Utf8Path(const std::string& path) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

bool WriteBytes(const std::string& file, const Bytes& data, std::string* error) {
  std::error_code ec;
  const std::filesystem::path path = Utf8Path(file);
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + file;
    return false;
  }
  return true;
}

std::string ModJson(const std::string& name, const std::string& description, const std::string& games,
                    const std::string& extra = "") {
  return "{\n"
         "  // Written by veldrakken-samplepack.\n"
         "  \"name\": \"" + name + "\",\n"
         "  \"version\": \"1.0\",\n"
         "  \"author\": \"Veldrakken samples\",\n"
         "  \"description\": \"" + description + "\",\n" + extra +
         "  \"games\": " + games + ",\n"
         "}\n";
}

// The menus' background sheet of the sample package in one flat green, of
// the sheet's own size.
Bytes GreenBackground() {
  Pack pack;
  pack.game = 0;
  AddInterface(pack);
  const Bytes& sheet = pack.assets.at(kMenuBackgroundTexture);
  const int width = sheet[12] | (sheet[13] << 8), height = sheet[14] | (sheet[15] << 8);
  return InterfaceTga(width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0x2E8B3AFFu));
}

const char* const kWrappedMain =
    "-- Wrapped Pack: its files lie in the folder \"Wrapped Pack\" inside the zip,\n"
    "-- and the mod manager reads them from there.\n"
    "local loaded = true\n"
    "return loaded\n";

// Each part tests for its library first, so the script runs in a game
// that lacks one.
const char* const kSamplerMain =
    "-- Script Sampler: a small script mod.\n"
    "print(\"hello from \" .. mod.name .. \" \" .. mod.version)\n"
    "\n"
    "-- A module of the mod's own, lib/greeting.lua.\n"
    "if require then\n"
    "  local greeting = require(\"lib.greeting\")\n"
    "  print(greeting.text)\n"
    "end\n"
    "\n"
    "-- A setting the player changes in the mod menu.\n"
    "local loud = mod.setting and mod.setting(\"loud\", false, {label = \"Say more\"})\n"
    "-- And a number between two bounds, a slider there.\n"
    "if mod.setting then\n"
    "  mod.setting(\"pace\", 0.5, {label = \"Pace\", min = 0, max = 1, help = \"How fast the lines come\"})\n"
    "end\n"
    "\n"
    "-- A handler of an event.\n"
    "if events.on then\n"
    "  events.on(\"mods_loaded\", function()\n"
    "    print(loud and \"ALL MODS ARE LOADED\" or \"all mods are loaded\")\n"
    "  end)\n"
    "  events.on(\"hunt_start\", function() print(\"the hunt begins\") end)\n"
    "  events.on(\"hunt_end\", function() print(\"the hunt is over\") end)\n"
    "  -- Each creature as it takes its place in the hunt.\n"
    "  events.on(\"spawn\", function(e) print(\"a creature arrives: \" .. tostring(e.creature)) end)\n"
    "end\n"
    "\n"
    "-- A timer: a line for every minute of play.\n"
    "if timer and timer.every then\n"
    "  local minutes = 0\n"
    "  timer.every(60, function()\n"
    "    minutes = minutes + 1\n"
    "    print(minutes .. \" minute(s) of play\")\n"
    "  end)\n"
    "end\n";

const char* const kSamplerModule =
    "-- Script Sampler's module: what require gives back.\n"
    "return {text = \"a module of Script Sampler\"}\n";

// Area1 of the sample maps: the hunter's three start markers in column
// 512, rows 500 to 524 (x 131072 + 128, z from -128000 to -134144); the lake
// in column 440, row 560 in Fernmoor Chase and row 496 in Rimefall, 22 cells
// across; the yard's ridge in columns 620 to 640, rows 380 to 420.
const char* const kPopulationZones =
    "// Zones of sample-populations, for both games.\n"
    "[\n"
    "  {\"name\": \"camp\", \"circle\": {\"x\": 131200, \"z\": -131200, \"radius\": 4000}, \"area\": 0},\n"
    "  {\"name\": \"lake\", \"game\": \"fernmoor\", \"circle\": {\"x\": 112768, \"z\": -143488, \"radius\": 5000},\n"
    "   \"water\": \"water\", \"area\": 0},\n"
    "  {\"name\": \"lake\", \"game\": \"rimefall\", \"circle\": {\"x\": 112768, \"z\": -127104, \"radius\": 5000},\n"
    "   \"water\": \"water\", \"area\": 0},\n"
    "  {\"name\": \"ridge\", \"box\": [158720, -107776, 164096, -97280], \"area\": 0, \"creatures\": true},\n"
    "  {\"name\": \"field\", \"polygon\": [[140000, -150000], [150000, -150000], [150000, -140000], [142000, -142000]],\n"
    "   \"terrain\": {\"water\": \"land\"}},\n"
    "  // Two open circles away from the markers, for the rules.\n"
    "  {\"name\": \"meadow\", \"circle\": {\"x\": 136200, \"z\": -131200, \"radius\": 2000}},\n"
    "  {\"name\": \"pasture\", \"circle\": {\"x\": 131200, \"z\": -120200, \"radius\": 3000}},\n"
    "  // Refused: a box of three numbers.\n"
    "  {\"name\": \"broken\", \"box\": [1, 2, 3]},\n"
    "]\n";

// The rules of each game, in its own entries: the herd in the meadow,
// first, walking to its pasture and coming back once 2 s after it died; an
// ambient species in the camp in place of the game's own; a pack by night
// alone; and a rule that never takes part.
const char* const kPopulationRules =
    "// Rules of sample-populations; its zones come first.\n"
    "{\n"
    "  \"zones\": [{\"name\": \"clearing\", \"radius\": 1500, \"x\": 126200, \"z\": -131200}],\n"
    "  \"populations\": [\n"
    "    {\"id\": \"sample-herd\", \"game\": \"fernmoor\", \"species\": \"parasaurolophus\",\n"
    "     \"where\": {\"zones\": [\"meadow\"], \"minHunterDistance\": 2000},\n"
    "     \"herd\": {\"size\": 5, \"formation\": \"line\", \"spacing\": 700, \"territory\": \"pasture\"},\n"
    "     \"respawn\": {\"delay\": 2, \"minHunterDistance\": 2000, \"max\": 1}, \"cap\": 5},\n"
    "    {\"id\": \"sample-herd\", \"game\": \"rimefall\", \"species\": \"deer\",\n"
    "     \"where\": {\"zones\": [\"meadow\"], \"minHunterDistance\": 2000},\n"
    "     \"herd\": {\"size\": 5, \"formation\": \"line\", \"spacing\": 700, \"territory\": \"pasture\"},\n"
    "     \"respawn\": {\"delay\": 2, \"minHunterDistance\": 2000, \"max\": 1}, \"cap\": 5},\n"
    "    // Three on their own in the camp, and none of the game's own.\n"
    "    {\"id\": \"sample-camp\", \"game\": \"fernmoor\", \"species\": \"moschops\", \"mode\": \"replace\",\n"
    "     \"count\": 3, \"where\": {\"zones\": [\"camp\"], \"minHunterDistance\": 1500}},\n"
    "    {\"id\": \"sample-camp\", \"game\": \"rimefall\", \"species\": \"pig\", \"mode\": \"replace\",\n"
    "     \"count\": 3, \"where\": {\"zones\": [\"camp\"], \"minHunterDistance\": 1500}},\n"
    "    // By night only.\n"
    "    {\"id\": \"sample-night\", \"game\": \"fernmoor\", \"species\": \"velociraptor\", \"time\": \"night\",\n"
    "     \"pack\": 3, \"where\": {\"zones\": [\"field\"], \"minHunterDistance\": 4000}},\n"
    "    {\"id\": \"sample-night\", \"game\": \"rimefall\", \"species\": \"wolf\", \"time\": \"night\",\n"
    "     \"pack\": 3, \"where\": {\"zones\": [\"field\"], \"minHunterDistance\": 4000}},\n"
    "    // Never drawn.\n"
    "    {\"id\": \"sample-never\", \"game\": \"fernmoor\", \"species\": \"trex\", \"chance\": 0},\n"
    "    {\"id\": \"sample-never\", \"game\": \"rimefall\", \"species\": \"mammoth\", \"chance\": 0},\n"
    "  ],\n"
    "}\n";

// Entries the game refuses or warns of, and one read in Rimefall alone.
const char* const kSpawnsA =
    "[\n"
    "  {\"id\": \"nameless\", \"count\": 2},\n"
    "  {\"id\": \"dusk\", \"species\": 3, \"time\": \"dusk\", \"chance\": 0},\n"
    "  {\"id\": \"frost\", \"species\": 3, \"game\": \"rimefall\", \"chance\": 0},\n"
    "]\n";
const char* const kSpawnsB = "[{\"id\": \"b\", \"species\": 4, \"chance\": 0, \"where\": {\"zone\": \"meadow\"}}]\n";
// Never read: the extension is not exactly .json, and sub-folders are not entered.
const char* const kSpawnsUnread = "[{\"id\": \"never read\"}]\n";

const char* const kZoneEventsMain =
    "-- sample-zone-events: a line for each zone the hunter or a creature\n"
    "-- enters or leaves.\n"
    "local function show(e)\n"
    "  local who = e.hunter and \"hunter\" or (\"creature \" .. tostring(e.creature and e.creature.index))\n"
    "  print(e.name .. \" zone \" .. tostring(e.zone) .. \" hunter \" .. tostring(e.hunter) .. \" \" .. who)\n"
    "end\n"
    "events.on(\"zone_enter\", show)\n"
    "events.on(\"zone_leave\", show)\n";

// The species names of each game's table, for the quiet mod's rules.
const char* const kFernmoorSpeciesNames[] = {
    "moschops",     "gallimimus",    "dimorphodon",   "pteranodon",   "dimetrodon",  "brachiosaurus",
    "parasaurolophus", "ankylosaurus", "stegosaurus", "allosaurus",   "chasmosaurus", "velociraptor",
    "spinosaurus",  "ceratosaurus",  "trex",          "pachycephalosaurus", "amargasaurus", "oviraptor",
    "troodon",      "utahraptor",    "carnotaurus",   "gigantoraptor", "coelophysis", "iguanodon",
    "dilophosaurus"};
const char* const kRimefallSpeciesNames[] = {
    "pig",    "archaeopteryx", "brontoteriy", "wildboar", "wolf",    "rhinoceros", "diatryma",
    "deer",   "smilodon",      "mammoth",     "bear",     "indricothere", "hyaenodon", "bigfoot",
    "doedicurus", "andrewsarchus", "titanis"};

// sample-quiet: for every species of each game a rule that replaces the
// game's own placement with no creature at all, so that the population
// rules' creatures take the first slots of a hunt.
std::string QuietRules() {
  std::string text =
      "// Rules of sample-quiet: none of the game's own creatures. Switched off\n"
      "// in the sample's modlist.txt; a test switches it on.\n"
      "[\n";
  const auto add = [&text](const char* game, const char* name) {
    text += std::string("  {\"id\": \"quiet-") + name + "\", \"game\": \"" + game + "\", \"species\": \"" + name +
            "\", \"mode\": \"replace\", \"count\": 0},\n";
  };
  for (const char* name : kFernmoorSpeciesNames) add("fernmoor", name);
  for (const char* name : kRimefallSpeciesNames) add("rimefall", name);
  return text + "]\n";
}

const char* const kPopulationEventsMain =
    "-- sample-population-events: a line for each planned spawn and each\n"
    "-- change of a population rule's creatures.\n"
    "events.on(\"spawn_planned\", function(e)\n"
    "  print(\"spawn_planned \" .. tostring(e.source) .. \" \" .. tostring(e.species) .. \" \" .. tostring(e.count))\n"
    "end)\n"
    "events.on(\"population_changed\", function(e)\n"
    "  print(\"population_changed \" .. tostring(e.rule) .. \" \" .. tostring(e.reason) .. \" \" ..\n"
    "        tostring(e.change) .. \" \" .. tostring(e.count))\n"
    "end)\n";

bool WritePopulationSampleMods(const std::string& at, std::string* error) {
  const std::string both = "[\"fernmoor\", \"rimefall\"]";
  return WriteBytes(at + "sample-quiet/mod.json",
                    TextBytes(ModJson("sample-quiet", "None of the game's own creatures in a hunt.", both)), error) &&
         WriteBytes(at + "sample-quiet/populations.json", TextBytes(QuietRules()), error) &&
         WriteBytes(at + "sample-population-events/mod.json",
                    TextBytes(ModJson("sample-population-events",
                                      "Prints the planned spawns and the changes of the population rules.", both,
                                      "  \"api\": 4,\n")),
                    error) &&
         WriteBytes(at + "sample-population-events/main.lua", TextBytes(kPopulationEventsMain), error);
}

// The load order of every mod in the folder, in the byte order the mod
// manager gives unlisted ones, with sample-quiet switched off.
bool WriteSampleModList(const std::string& modsFolder, std::string* error) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(modsFolder), ec)) {
    const std::u8string name = entry.path().filename().u8string();
    std::string text(name.begin(), name.end());
    if (text.empty() || text[0] == '.') continue;
    const bool zip = text.size() > 4 && text.compare(text.size() - 4, 4, ".zip") == 0;
    if (entry.is_directory(ec) || (zip && entry.is_regular_file(ec))) names.push_back(text);
  }
  std::sort(names.begin(), names.end());
  std::string list =
      "# Load order: later lines win. A leading '-' switches a mod off.\n"
      "# Written by veldrakken-samplepack.\n";
  for (const std::string& name : names) list += (name == "sample-quiet" ? "-" : "") + name + "\n";
  return WriteBytes(modsFolder + "/modlist.txt", TextBytes(list), error);
}

// sample-zone-scripts: its zones far from the hunter's start markers and
// reporting nobody, its rule never drawn for a hunt (chance 0), so that the
// other sample mods' hunts stay as they are.
const char* const kZoneScriptsZones =
    "// A zone of sample-zone-scripts, for both games.\n"
    "[{\"name\": \"sample-watch\", \"circle\": {\"x\": 250000, \"z\": -12000, \"radius\": 1500},\n"
    "  \"hunter\": false}]\n";

const char* const kZoneScriptsRules =
    "// A rule with a cap: at most three of its creatures live at once.\n"
    "[{\"id\": \"sample-capped\", \"species\": 3, \"cap\": 3, \"chance\": 0, \"where\": {\"zone\": \"sample-watch\"}}]\n";

const char* const kZoneScriptsMain =
    "-- sample-zone-scripts: a zone and a group that the script makes (they go\n"
    "-- when the scripts are reloaded and are made again), and a look at the\n"
    "-- zone and the rule of the mod's files, which stay.\n"
    "local spot = zone.circle(\"sample-script-zone\", 250000, -250000, 800, {hunter = false})\n"
    "local band = group.create{kind = \"herd\", name = \"sample-band\"}\n"
    "print(\"made \" .. tostring(spot) .. \" and \" .. band.name)\n"
    "events.on(\"hunt_start\", function()\n"
    "  local rule = population.get(\"sample-capped\")\n"
    "  print(\"hunt: \" .. tostring(zone.get(\"sample-watch\")) .. \", rule \" ..\n"
    "        (rule and (rule.id .. \" cap \" .. rule.cap) or \"none\"))\n"
    "end)\n";

// Writes sample-zone-scripts into the mods folder at `at`.
bool WriteZoneScriptsMod(const std::string& at, const std::string& games, std::string* error) {
  const std::string folder = at + "sample-zone-scripts/";
  return WriteBytes(folder + "mod.json",
                    TextBytes(ModJson("sample-zone-scripts", "A zone, a group and a capped population rule.", games,
                                      "  \"api\": 4,\n")),
                    error) &&
         WriteBytes(folder + "zones.json", TextBytes(kZoneScriptsZones), error) &&
         WriteBytes(folder + "populations.json", TextBytes(kZoneScriptsRules), error) &&
         WriteBytes(folder + "main.lua", TextBytes(kZoneScriptsMain), error);
}

}  // namespace

bool WriteModsFolder(const std::string& modsFolder, std::string* error) {
  const std::string both = "[\"fernmoor\", \"rimefall\"]";
  const std::string at = modsFolder + "/";

  if (!WriteBytes(at + "Green Fern/mod.json",
                  TextBytes(ModJson("Green Fern", "Turns the backgrounds of the menus green.", both)), error) ||
      !WriteBytes(at + "Green Fern/" + kMenuBackgroundTexture, GreenBackground(), error)) {
    return false;
  }

  const Bytes wrappedJson =
      TextBytes(ModJson("Wrapped Pack", "A zipped mod whose files lie in one more folder.", both));
  const Bytes wrappedMain = TextBytes(kWrappedMain);
  const Bytes wrapped = MakeZip({{"Wrapped Pack/mod.json", &wrappedJson, true},
                                 {"Wrapped Pack/main.lua", &wrappedMain, true}});
  if (!WriteBytes(at + "Wrapped Pack.zip", wrapped, error)) return false;

  if (!WriteBytes(at + "Frost Only/mod.json",
                  TextBytes(ModJson("Frost Only", "Made for Rimefall alone.", "\"rimefall\"")), error) ||
      !WriteBytes(at + "Frost Only/main.lua", TextBytes("-- Frost Only: Rimefall loads it, Fernmoor Chase lists it.\n"),
                  error)) {
    return false;
  }

  // The mistakes of a mod renamed by a system that hides extensions.
  if (!WriteBytes(at + "Packing Mistakes/Mod.json.txt",
                  TextBytes(ModJson("Packing Mistakes", "Its files are misnamed.", both)), error) ||
      !WriteBytes(at + "Packing Mistakes/main.lua.txt", TextBytes("-- Packing Mistakes: never run under this name.\n"),
                  error)) {
    return false;
  }

  if (!WriteBytes(at + "Missing Script/mod.json",
                  TextBytes(ModJson("Missing Script", "Names a main script it does not hold.", both,
                                    "  \"main\": \"start.lua\",\n")),
                  error) ||
      !WriteBytes(at + "Missing Script/helpers.lua", TextBytes("-- Missing Script: a module, not its main script.\n"),
                  error)) {
    return false;
  }

  if (!WriteBytes(at + "Script Sampler/mod.json",
                  TextBytes(ModJson("Script Sampler", "Prints, loads a module, has a setting and a handler.", both,
                                    "  \"api\": 4,\n")),
                  error) ||
      !WriteBytes(at + "Script Sampler/main.lua", TextBytes(kSamplerMain), error) ||
      !WriteBytes(at + "Script Sampler/lib/greeting.lua", TextBytes(kSamplerModule), error)) {
    return false;
  }

  const std::string populations = at + "sample-populations/";
  if (!WriteBytes(populations + "mod.json",
                  TextBytes(ModJson("sample-populations", "Zones and population rules for the hunts.", both)), error) ||
      !WriteBytes(populations + "zones.json", TextBytes(kPopulationZones), error) ||
      !WriteBytes(populations + "populations.json", TextBytes(kPopulationRules), error) ||
      !WriteBytes(populations + "spawns/A.json", TextBytes(kSpawnsA), error) ||
      !WriteBytes(populations + "spawns/b.json", TextBytes(kSpawnsB), error) ||
      !WriteBytes(populations + "spawns/x.JSON", TextBytes(kSpawnsUnread), error) ||
      !WriteBytes(populations + "spawns/sub/c.json", TextBytes(kSpawnsUnread), error)) {
    return false;
  }
  if (!WriteBytes(at + "sample-zone-events/mod.json",
                  TextBytes(ModJson("sample-zone-events", "Prints the zone events of the hunter and the creatures.", both,
                                    "  \"api\": 4,\n")),
                  error) ||
      !WriteBytes(at + "sample-zone-events/main.lua", TextBytes(kZoneEventsMain), error)) {
    return false;
  }
  if (!WriteZoneScriptsMod(at, both, error)) return false;

  // Sizes and animation counts of the game's own boxes of these creatures.
  if (!WriteBytes(at + "Zoo Carvings/mod.json",
                  TextBytes(ModJson("Zoo Carvings", "Carved stand-ins for a tree and two creatures, as glTF models.",
                                    both)),
                  error) ||
      !WriteBytes(at + "Zoo Carvings/models/map_tree.glb", SampleTreeGlb(), error) ||
      !WriteBytes(at + "Zoo Carvings/models/par2.glb", SampleCreatureGlb(420 / 128.0f, 6), error) ||
      !WriteBytes(at + "Zoo Carvings/models/bronto.glb", SampleCreatureGlb(420 / 128.0f, 10), error)) {
    return false;
  }
  if (!WritePopulationSampleMods(at, error)) return false;
  if (!WriteContentMod(at + "sample-content", error)) return false;
  // Last: it lists what the folder holds.
  return WriteSampleModList(modsFolder, error);
}

// What a modder's content folder holds for both games:
//   content/weapons/long_rifle.json        a rifle of its own, from the game's rifle
//   content/species/swift.json             a species' texts and values, for both games
//   content/fernmoor/species/swift.json    its template in Fernmoor Chase, merged over them
//   content/rimefall/species/swift.json    and in Rimefall
//   content/fernmoor/species/changes.json  changes of the game's own species, as an array
//   content/rimefall/species/changes.json
//   content/maps/misty_vale.json           a hunting area on the game's second terrain
//   content/equipment/night_vision.json    an equipment item of its own
//   content/rules.json                     the mod's rules
const std::vector<std::pair<std::string, std::string>>& ContentModFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"mod.json", ModJson("Content Sampler", "Adds a rifle and a swift hunter, and changes two of the game's species.",
                           "[\"fernmoor\", \"rimefall\"]")},
      {"content/weapons/long_rifle.json",
       "// A weapon of its own in the rifle's slot.\n"
       "{\n"
       "  \"id\": \"long_rifle\",\n"
       "  \"copy\": \"rifle\",\n"
       "  \"name\": {\"en\": \"Long Rifle\", \"de\": \"Langes Gewehr\", \"fr\": \"Fusil long\", \"es\": \"Rifle largo\"},\n"
       "  \"power\": 6.5,\n"
       "  \"precision\": 1.4,\n"
       "  \"price\": 420,\n"
       "  \"ammoPrice\": 12,\n"
       "  \"iconColor\": [200, 220, 255],\n"
       "}\n"},
      {"content/species/swift.json",
       "{\n"
       "  \"id\": \"swift\",\n"
       "  \"name\": {\"en\": \"Swift Hunter\", \"de\": \"Flinker J\u00e4ger\"},\n"
       "  \"card\": {\"length\": \"3 m\", \"diet\": \"meat\"},\n"
       "  \"health\": 4,\n"
       "  \"scale\": [0.9, 1.2],\n"
       "  \"group\": [2, 4],\n"
       "  \"price\": 60,\n"
       "  \"order\": 1,\n"
       "  \"icon\": \"myicon.TGA\",\n"
       "}\n"},
      {"content/fernmoor/species/swift.json", "{\"copy\": \"velociraptor\", \"maps\": [\"area1\", \"area2\"]}\n"},
      {"content/rimefall/species/swift.json", "{\"copy\": \"wolf\", \"maps\": [\"area1\"]}\n"},
      {"content/fernmoor/species/changes.json",
       "[\n"
       "  {\"id\": \"T-Rex\", \"health\": 30, \"price\": 1400},\n"
       "  {\"id\": \"raptor\", \"dangerous\": true, \"calls\": [\"call6_a\", \"call6_b\"]},\n"
       "]\n"},
      {"content/rimefall/species/changes.json",
       "[\n"
       "  {\"id\": \"mammoth\", \"health\": 40, \"price\": 900},\n"
       "  {\"id\": \"Sabertooth\", \"sight\": 0.9},\n"
       "]\n"},
      {"content/maps/misty_vale.json",
       "{\n"
       "  \"id\": \"Misty Vale\",\n"
       "  \"terrain\": \"area2\",\n"
       "  \"name\": {\"en\": \"Misty Vale\", \"de\": \"Nebeltal\"},\n"
       "  \"info\": \"The second area at dawn and by night, with a swift pack.\",\n"
       "  \"price\": 350,\n"
       "  \"times\": [\"dawn\", \"night\"],\n"
       "  \"species\": {\"swift\": [2, 4]},\n"
       "  \"hunt\": {\"dinoCount\": [10, 14]},\n"
       "}\n"},
      {"content/equipment/night_vision.json",
       "{\"id\": \"Night Vision\", \"name\": \"Night Vision\", \"info\": \"See in the dark. +%d%% score.\", "
       "\"price\": 20, \"scoreBonus\": 10, \"sight\": 0.9}\n"},
      {"content/rules.json", "{\"score\": {\"multiplier\": 1.1}, \"priceScale\": {\"ammo\": 0.9}}\n"},
  };
  return files;
}

bool WriteContentMod(const std::string& modFolder, std::string* error) {
  for (const auto& [path, text] : ContentModFiles()) {
    if (!WriteBytes(modFolder + "/" + path, TextBytes(text), error)) return false;
  }
  // The swift hunter's hunt-menu icon: a small picture of the mod's own,
  // its extension in capitals as some painting programs write it.
  std::vector<std::uint32_t> icon(16 * 16, 0x40a0e0ffu);
  for (int i = 0; i < 16; ++i) icon[static_cast<std::size_t>(i * 16 + i)] = 0x202020ffu;
  return WriteBytes(modFolder + "/myicon.TGA", InterfaceTga(16, 16, icon), error);
}

}  // namespace samplepack
