// Loading the content of 20 mods of 20 definition files each (400 files:
// 100 new species, 50 new weapons, the rest changes of the game's own, some
// in the game's folder) with Content::Reset, the whole load the mods window
// asks for, beside reading and parsing the same 400 files with RapidJSON
// alone. The mods are written once per run into a temporary folder. The
// goal: the load within twice the parse.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Core/JsonText.h"
#include "Game/BalanceManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

// Measures how long a full content load takes relative to a bare JSON parse of the same text.
// TwentyMods does the setup in its constructor: it picks the game and a temporary base path,
// copies the known ids, writes the packs, scans them, loads once and notes any wrong total in why.
// Mods() builds that set on first use, and the benchmark refuses to run while why holds a message.
// It then alternates Content::Reset with ParseAll through RunPaired and reports the quotient of
// the two times.
constexpr int kMods = 20;

std::string Names(const std::string& en) {
  return "{\"en\": \"" + en + "\", \"de\": \"" + en + " (de)\", \"fr\": \"" + en + " (fr)\", \"es\": \"" + en +
         " (es)\"}";
}

struct TwentyMods {
  vktest::TempDir dir;
  std::vector<std::string> files;
  std::string why;

  TwentyMods() {
    Port::SetCurrentGame(0);
    Port::SetBasePathOverride(dir / "app");
    Port::LoadedMods().clear();
    BalanceManager_Init();
    std::vector<std::string> species, weapons;
    for (const Content::SpeciesDef* s : Content::SpeciesList()) species.push_back(s->id);
    for (const Content::WeaponDef* w : Content::WeaponList()) weapons.push_back(w->id);
    for (int m = 0; m < kMods; ++m) {
      const std::string mod = dir / ("app/mods/Pack" + std::to_string(m));
      Write(mod + "/mod.json", "{\"name\": \"Pack " + std::to_string(m) +
                                   "\", \"version\": \"1.0\", \"games\": [\"fernmoor\", \"rimefall\"]}\n");
      // Runs on through all three loops, so the last one fills the mod up to 20 files. An even mod
      // has 5 species and 3 weapons and gets 12 change files; an odd one has 5 and 2 and gets 13.
      int written = 0;
      for (int k = 0; k < 5; ++k, ++written) {
        const std::string id = "beast_" + std::to_string(m) + "_" + std::to_string(k);
        Write(mod + "/content/species/" + id + ".json",
              "// A species of its own.\n{\n  \"id\": \"" + id + "\",\n  \"copy\": \"" +
                  species[(m + k) % species.size()] + "\",\n  \"name\": " + Names("Beast " + id) +
                  ",\n  \"card\": {\"length\": \"3 m\", \"diet\": \"meat\"},\n  \"health\": " +
                  std::to_string(3 + k) + ",\n  \"scale\": [0.9, 1.2],\n  \"group\": [1, 3],\n  \"price\": " +
                  std::to_string(40 + m) + ",\n  \"order\": " + std::to_string(k) + ",\n}\n");
      }
      for (int k = 0; k < (m % 2 == 0 ? 3 : 2); ++k, ++written) {
        const std::string id = "gun_" + std::to_string(m) + "_" + std::to_string(k);
        Write(mod + "/content/weapons/" + id + ".json",
              "{\n  \"id\": \"" + id + "\",\n  \"copy\": \"" + weapons[(m + k) % weapons.size()] +
                  "\",\n  \"name\": " + Names("Gun " + id) +
                  ",\n  \"power\": 6.5,\n  \"precision\": 1.4,\n  \"price\": 420,\n  \"ammoPrice\": 12,\n"
                  "  \"iconColor\": [200, 220, 255],\n}\n");
      }
      // The files take turns: k = 2, 5, 8 and 11 change weapons, the others species, and an odd k
      // goes to the game's folder. As k is part of the name, no common file has a namesake there
      // to be merged with, and the file count stays true.
      for (int k = 0; written < 20; ++k, ++written) {
        const bool weapon = k % 3 == 2;
        const std::vector<std::string>& ids = weapon ? weapons : species;
        std::string text = "[\n";
        for (int i = 0; i < 3; ++i) {
          const std::string& id = ids[(m * 7 + k * 3 + i) % ids.size()];
          text += weapon ? "  {\"id\": \"" + id + "\", \"power\": " + std::to_string(2 + i) +
                               ", \"price\": " + std::to_string(100 + m) + "},\n"
                         : "  {\"id\": \"" + id + "\", \"health\": " + std::to_string(5 + i) +
                               ", \"sight\": 0.8, \"price\": " + std::to_string(200 + m) + "},\n";
        }
        Write(mod + "/content/" + (k % 2 ? "fernmoor/" : "") + (weapon ? "weapons/" : "species/") + "changes" +
                  std::to_string(k) + ".json",
              text + "]\n");
      }
    }
    // Has to come after the writing, since the load below works on the mods this scan finds.
    Port::ScanMods();
    // One untimed load: every mod's content reads, and the files are in
    // the page cache for every timed round.
    Quiet([] { Content::Reset(); });
    int added = 0;
    for (const Content::SpeciesDef* s : Content::SpeciesList()) added += s->builtin ? 0 : 1;
    for (const Content::WeaponDef* w : Content::WeaponList()) added += w->builtin ? 0 : 1;
    // 20 mods with 5 species make 100, and 10 even mods with 3 weapons plus 10 odd ones with 2
    // make 50. A changed kMods or loop bound needs new totals here and in the next check.
    if (added != 150) why = "the mods added " + std::to_string(added) + " definitions, not 150";
    if (files.size() != 400) why = "the mods hold " + std::to_string(files.size()) + " files, not 400";
  }
  // The body runs before the members are destroyed, so the base path is put back before dir goes.
  ~TwentyMods() {
    Port::LoadedMods().clear();
    Port::SetBasePathOverride("");
  }

  // Only paths below a content folder are counted, so a mod.json is written but stays out of files
  // and out of the parse baseline.
  void Write(const std::string& path, const std::string& text) {
    vktest::WriteFile(path, text);
    if (path.find("/content/") != std::string::npos) files.push_back(path);
  }

  // The game's lines (the load's summary) kept out of the benchmarks' table.
  template <class Work>
  static void Quiet(Work&& work) {
    vktest::StderrCapture capture;
    work();
    capture.Take();
  }

  // ok stands last in both conditions, so one bad file does not stop the later ones from being
  // read and parsed. A file that cannot be opened ends the pass at once.
  bool ParseAll() const {
    bool ok = true;
    std::string text;
    for (const std::string& path : files) {
      text.clear();
      FILE* f = std::fopen(path.c_str(), "rb");
      if (f == nullptr) return false;
      ok = JsonText::ReadAll(f, text) && ok;
      std::fclose(f);
      rapidjson::Document document;
      // Both flags are needed: the species files open with a comment, and the written definitions
      // and arrays end in a trailing comma, which plain JSON forbids.
      document.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.data(), text.size());
      ok = !document.HasParseError() && ok;
    }
    return ok;
  }
};

TwentyMods& Mods() {
  static TwentyMods mods;
  return mods;
}

void BM_LoadContentOfTwentyMods(benchmark::State& state) {
  const TwentyMods& m = Mods();
  // A set with the wrong totals would give a ratio for some other workload, so nothing is timed.
  if (!m.why.empty()) {
    state.SkipWithError(m.why.c_str());
    return;
  }
  bool ok = true;
  vktest::StderrCapture capture;
  const vktest::PairedTimes t =
      vktest::RunPaired(state, [] { Content::Reset(); }, [&] { ok = m.ParseAll() && ok; });
  capture.Take();
  if (!ok) {
    state.SkipWithError("a file did not read or parse");
    return;
  }
  state.counters["files"] = static_cast<double>(m.files.size());
  // The quotient is formed only for a baseline above zero, which keeps the division defined.
  vktest::ReportGoal(state, t, "Content::Reset time / RapidJSON parse time",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 2.0);
}
// With manual time the library uses the durations handed to it instead of its own clock, so the
// parse half does not count as load time.
BENCHMARK(BM_LoadContentOfTwentyMods)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
