// The map description reader: keys, sections, times of day, and the ids
// and counts of a replaced file that the fixed tables cannot hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Core/ParticleSystem.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// One description text with the time of day it is read at. The check runs on the terrain after the
// load, and each entry of logs has to occur somewhere in the captured output.
struct Case {
  const char* what;
  // 0 is dawn, 1 day and 2 night; the reader applies only the sky keys that belong to the current
  // one.
  int timeOfDay;
  std::string text;
  std::function<void(const Terrain&)> check;
  std::vector<std::string> logs = {};  // lines expected in the log
};

// The terrain is a single shared object, so whatever one case writes would be seen by the next.
// This puts back the fields the checks rely on, but not the counts of sounds, ambients, waters and
// fogs.
void Prepare(Terrain& t, int timeOfDay) {
  t.m_timeOfDay = timeOfDay;
  // Three entries with x 1 and alpha -90: the cases look for these values to show that an entry
  // was left alone.
  t.m_birthplaces.assign(3, Birthplace{1, -1, -90, 0});
  t.m_objects.clear();
  t.m_fogStart = 9728;
  for (float* c : {t.m_sunColor, t.m_skyColor}) c[0] = c[1] = c[2] = 1;
  for (MapWater& w : t.m_waters) w = MapWater{};
  for (MapSound& s : t.m_sounds) s = MapSound{};
  for (MapAmbient& a : t.m_ambients) a = MapAmbient{};
  for (MapFog& f : t.m_fogs) f = MapFog{};
}

}  // namespace

TEST(TerrainDescription, KeysAndHostileValues) {
  VKTEST_USE_GAME(0);
  const std::string head = "map [general]\n";
  std::vector<Case> cases = {
      {"day fog start on a day map", 1, "[sky]\nday_fog_start = 0.25\n",
       [](const Terrain& t) { EXPECT_FLOAT_EQ(t.m_fogStart, 4864); }},
      {"day fog start read past at dawn", 0, "[sky]\nday_fog_start = 0.25\ndawn_fog_end = 0.5\n",
       [](const Terrain& t) {
         // The start is still the value from Prepare, since the day key does not apply at dawn.
         // The end is 0.5 * 19456 = 9728, by the same factor that turns 0.25 into 4864 in the case
         // above.
         EXPECT_FLOAT_EQ(t.m_fogStart, 9728);
         EXPECT_FLOAT_EQ(t.m_fogEnd, 9728);
       }},
      {"dawn sun colour at dawn", 0, "[sky]\ndawn_sun_color = 255, 128, 0\n",
       [](const Terrain& t) {
         // Channels are divided by 255, so 128 gives 0.50196.
         EXPECT_FLOAT_EQ(t.m_sunColor[0], 1);
         EXPECT_NEAR(t.m_sunColor[1], 0.50196f, 1e-5);
         EXPECT_FLOAT_EQ(t.m_sunColor[2], 0);
       }},
      {"dawn colour consumed at night", 2, "[sky]\ndawn_sun_color = 255, 128, 0\nnight_sky_color 0 0 255\n",
       [](const Terrain& t) {
         // The three numbers of the dawn key have to be read even though they are not used. Left
         // in place, they would be taken for keys and the sky colour after them could be missed.
         EXPECT_FLOAT_EQ(t.m_sunColor[1], 1);
         EXPECT_FLOAT_EQ(t.m_skyColor[0], 0);
         EXPECT_FLOAT_EQ(t.m_skyColor[2], 1);
       }},
      {"bounds, textures, a first token that is a header", 1,
       "[general] bound_west = 36 bound_south=\"988\" detailmap_texture = dm\n[tiles]\natlas_texture = tiles\n"
       "grass_mask_texture = mask\natlas_tiles_in_row = 260\n",
       [](const Terrain& t) {
         // Bounds are given in cells of 256 units: 36 gives -9216, with the sign turned for the
         // west, and the quoted 988 gives 252928.
         EXPECT_FLOAT_EQ(t.m_boundWest, -9216);
         EXPECT_FLOAT_EQ(t.m_boundSouth, 252928);
         EXPECT_EQ(t.m_detailMapTexture, "dm.tga");
         EXPECT_EQ(t.m_tilesAtlas.texture, "tiles.tga");
         // The mask keeps its bare name, while the detail map and the atlas get .tga added.
         EXPECT_EQ(t.m_grassMaskTexture, "mask");
         // 260 is 256 + 4, so 4 is left.
         EXPECT_EQ(t.m_tilesAtlas.tilesInRow, 4) << "low 8 bits";
       }},
      {"birthplace position", 1, "[birthplaces]\nbirthplace_id = 1\nposition = 1000 50 -2000\nalpha = 45\n",
       [](const Terrain& t) {
         EXPECT_EQ(t.m_birthplaces[1].x, 1000);
         EXPECT_EQ(t.m_birthplaces[1].z, -2000);
         EXPECT_EQ(t.m_birthplaces[1].alpha, 45);
         // Entry 0 still has the x from Prepare, so the id really chose entry 1.
         EXPECT_EQ(t.m_birthplaces[0].x, 1);
       }},
      {"birthplace count keeps or truncates; a bad id selects none", 1,
       "[birthplaces]\ncount = 2\nbirthplace_id = 2\nposition = 5 5 5\nbirthplace_id = -1\nalpha = 3\n",
       [](const Terrain& t) {
         // The count cuts the three entries to two, which makes id 2 one past the end. The
         // position and alpha that follow a refused id are read and dropped.
         ASSERT_EQ(t.m_birthplaces.size(), 2u);
         EXPECT_EQ(t.m_birthplaces[0].alpha, -90);
         EXPECT_EQ(t.m_birthplaces[1].alpha, -90);
       },
       {"Invalid 'birthplace_id': 2!", "Invalid 'birthplace_id': -1!"}},
      {"negative and huge birthplace counts are refused", 1, "[birthplaces]\ncount = -5\ncount = 2000000000\n",
       [](const Terrain& t) { EXPECT_EQ(t.m_birthplaces.size(), 3u); }},
      {"object count of 300", 1, "[objects]\ncount = 300\nobject_id = 255\nmodel = tree\n",
       [](const Terrain& t) {
         // The count is cut to 256 rather than refused, so id 255 is the last valid one and still
         // gets its model.
         ASSERT_EQ(t.m_objects.size(), 256u);
         EXPECT_EQ(t.m_objects[255].model, "tree.3dn");
       },
       {"W/Terrain:", "Too many objects (Max: 256)!"}},
      {"object id past the count, then negative", 1,
       "[objects]\ncount = 3\nobject_id = 1\nmodel = a\nobject_id = 5\nmodel = b\nobject_id = -7\nmodel = c\n",
       [](const Terrain& t) {
         // After a refused id no object is selected: b and c must not land in object 1, which was
         // selected before them.
         ASSERT_EQ(t.m_objects.size(), 3u);
         EXPECT_EQ(t.m_objects[1].model, "a.3dn");
         EXPECT_EQ(t.m_objects[0].model, "");
         EXPECT_EQ(t.m_objects[2].model, "");
       },
       {"Invalid object ID: 5!", "Invalid object ID: -7!"}},
      {"object flags are only set", 1,
       "[objects]\ncount = -1\ncount = 1\nobject_id = 0\nuse_lod = 0\ntransparent = 0\nwind_waving = 1\n"
       "make_noise = 0\nuse_lod = 1\nadditional_rise = 250\n",
       [](const Terrain& t) {
         // The -1 is refused with a line and the count after it still applies.
         ASSERT_EQ(t.m_objects.size(), 1u);
         // Compared as a whole, so a stray bit fails the test as well as a missing one.
         EXPECT_EQ(t.m_objects[0].flags, 0x221u);
         EXPECT_EQ(t.m_objects[0].additionalRise, 250);
       },
       {"Invalid objects count: -1!"}},
      {"water id 20 writes water 0", 1, "[water]\ncount = 2\nwater_id = 20\nlevel = 7\ncolor = 1 2 3\n",
       [](const Terrain& t) {
         // An id past the maximum falls back to water 0 here, unlike objects and birthplaces,
         // where it selects nothing.
         EXPECT_EQ(t.m_watersCount, 2u);
         EXPECT_EQ(t.m_waters[0].level, 7);
         EXPECT_EQ(t.m_waters[0].color[2], 3);
         // The text gives three channels; the fourth is filled in as 255.
         EXPECT_EQ(t.m_waters[0].color[3], 255);
       },
       {"Too many waters (Max: 16)!"}},
      {"night water colour", 2, "[water]\nwater_id = 1\ncolor = 1 2 3\nnight_color = 4 5 6\n",
       [](const Terrain& t) { EXPECT_EQ(t.m_waters[1].color[0], 4); }},
      {"negative ids and oversized counts change nothing", 1,
       "[sounds]\ncount = 65\nsound_id = -3\nfile = evil\n[ambients]\ncount = 1000\nambient_id = -1\nvolume = 9\n"
       "ambient_id = 0\nrandom_sound_id = 99\nrandom_sound_volume = 5\nrandom_sounds_count = 17\n"
       "[water]\ncount = -2\nwater_id = -2147483648\nlevel = 9\n[fog]\ncount = 17\nfog_id = -1\naltitude = 9\n",
       [](const Terrain& t) {
         // Counts over the maximum are refused here, not cut: 65 sounds against a maximum of 64
         // leave 0, where 300 objects became 256.
         EXPECT_EQ(t.m_soundsCount, 0u);
         EXPECT_EQ(t.m_ambientsCount, 0u);
         EXPECT_EQ(t.m_watersCount, 0u);
         EXPECT_EQ(t.m_fogsCount, 0u);
         // The loops go over whole tables because a negative id used as an index, or turned into
         // 0, could have written to any entry.
         for (const MapSound& s : t.m_sounds) EXPECT_EQ(s.file, "");
         for (const MapAmbient& a : t.m_ambients) {
           EXPECT_EQ(a.volume, 0);
           EXPECT_EQ(a.randomSoundsCount, 0);
           for (const RandomSound& r : a.randomSounds) EXPECT_EQ(r.volume, 0);
         }
         for (const MapWater& w : t.m_waters) EXPECT_EQ(w.level, 0);
         for (const MapFog& f : t.m_fogs) EXPECT_EQ(f.altitude, 0);
       },
       {"Invalid sound ID: -3!", "Invalid random sound ID: 99!"}},
      {"one id serves five sections", 1,
       "[fog]\ncount = 4\nfog_id = 3\naltitude = 2.5\npoisonous = 1\n[sounds]\ncount = 9\nfile = bird\n"
       "[ambients]\ncount = 1\nfile = wind\nrandom_sound_id = 2\nrandom_sound_index = 3\nrandom_sound_daytime_only = 1\n"
       "[sounds]\nsound_id = 64\nfile = owl\n",
       [](const Terrain& t) {
         EXPECT_EQ(t.m_fogsCount, 4u);
         EXPECT_EQ(t.m_fogs[3].altitude, 2.5f);
         EXPECT_EQ(t.m_fogs[3].poisonous, 1);
         EXPECT_EQ(t.m_soundsCount, 9u);
         // No sound_id came before this file, so it goes to entry 3, the id that the fog section
         // set. The ambient below relies on the same carried id.
         EXPECT_EQ(t.m_sounds[3].file, "bird.wav");
         // 64 is one past the last sound, so the name goes to entry 0.
         EXPECT_EQ(t.m_sounds[0].file, "owl.wav");
         EXPECT_EQ(t.m_ambients[3].file, "wind.wav");
         EXPECT_EQ(t.m_ambients[3].randomSounds[2].soundIndex, 3);
         // The key counts only with game 0; the expected value follows the current game.
         EXPECT_EQ(t.m_ambients[3].randomSounds[2].daytimeOnly, Port::GetCurrentGame() == 0);
       },
       {"Too many sounds (Max: 64)!"}},
      {"a section without its count has none", 1, "[sounds]\nsound_id = 0\nfile = a\n",
       [](const Terrain& t) { EXPECT_EQ(t.m_soundsCount, 0u); }},
      {"a foreign key drops the next token", 1, "[fog]\ncount = 2\nfoo = 1 2\nfog_id 1 altitude 3\n",
       [](const Terrain& t) {
         // foo takes the 1 with it, which leaves 2 where a key is expected. From there on keys and
         // values are paired one token out of step, and no fog is selected by id 1.
         EXPECT_EQ(t.m_fogsCount, 2u);
         EXPECT_EQ(t.m_fogs[1].altitude, 0) << "2 and fog_id dropped, then 1 and altitude";
       }},
      {"keys of another section, snow, and a value missing at the end", 1,
       "[sky]\nlevel = 5\nsnow_density = 0.5\nuse_sky_sphere 1\nday_sun_color = 10 20",
       [](const Terrain& t) {
         EXPECT_TRUE(t.m_useSkySphere);
         // 0.5 * 2048 gives 1024.
         EXPECT_EQ(ParticleSystem::GetInstance().m_snowDensity, 1024);
         // The third number is missing, so the whole colour is dropped. Had the 10 been applied,
         // this channel would be about 0.04.
         EXPECT_FLOAT_EQ(t.m_sunColor[0], 1);
       }},
  };

  std::map<std::string, std::string> files;
  // The index in the file name ties each text to its case; the load below builds the same name
  // from its own k, without the folder and the extension.
  for (std::size_t k = 0; k < cases.size(); ++k) files["areas/case" + std::to_string(k) + ".rst"] = head + cases[k].text;
  files["areas/empty.rst"] = "";
  vktest::SampleData data(0, files);
  ASSERT_TRUE(data.initialised());
  Terrain& t = *Terrain::GetInstance();
  // A previous map's counts.
  t.m_soundsCount = 5;
  // Prepare leaves these counts alone, so the zeros expected later can come only from the reader.
  // The case before the one without a count even leaves nine sounds behind.
  t.m_fogsCount = 3;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    Prepare(t, cases[k].timeOfDay);
    vktest::StderrCapture err;
    t.LoadRST(("case" + std::to_string(k)).c_str());
    std::string log = err.Take();
    cases[k].check(t);
    for (const std::string& line : cases[k].logs) EXPECT_NE(log.find(line), std::string::npos) << log;
  }

  Prepare(t, 1);
  vktest::StderrCapture err;
  t.LoadRST("nothere");
  // Neither a missing nor an empty file may change what is already loaded, so the three
  // birthplaces from Prepare have to survive both calls.
  t.LoadRST("empty");
  std::string log = err.Take();
  EXPECT_NE(log.find("E/Terrain:"), std::string::npos) << log;
  EXPECT_NE(log.find("void Terrain::LoadRST(const char*) : File 'nothere.rst' not found!"), std::string::npos) << log;
  EXPECT_EQ(t.m_birthplaces.size(), 3u);
}
