// A mod's "draw" handler of 2,000 calls (1,000 draw.rect and 1,000
// draw.text, each with a colour) in a headless Dear ImGui frame, beside
// the same draw-list work done from C++ (the rectangles, the texts'
// measuring and their shadows). The library's cost over the draw list's
// own: the goal is within 3 times, in one run.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cfloat>
#include <string>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kPairs = 1000;
// Frames a side draws in one turn: longer turns, steadier times.
constexpr int kFrames = 4;

struct DrawFrames {
  vktest::TempDir dir;
  ImGuiContext* context = ImGui::CreateContext();

  DrawFrames() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.IniFilename = nullptr;
    Port::SetUserDataPath(dir / "user");
    Port::LoadedMods().clear();
    {
      vktest::StderrCapture quiet;
      Scripts::Start();
      Scripts::RunConsoleLine("on('draw', function() for i = 1, " + std::to_string(kPairs) +
                              " do draw.rect(i, 20, 40, 30, 'red', 2) draw.text(i, 80, 'score', 'yellow') end end)");
    }
    Frame([] {});  // the font is made in the first frame
  }
  ~DrawFrames() {
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    ImGui::DestroyContext(context);
  }

  template <class Work>
  static void Frame(Work&& work) {
    for (int i = 0; i < kFrames; ++i) {
      ImGui::NewFrame();
      work();
      ImGui::EndFrame();
    }
  }
  static void Script() { Scripts::EmitDraw(); }
  static void Native() {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const ImU32 red = IM_COL32(255, 64, 64, 255), yellow = IM_COL32(255, 224, 64, 255);
    for (int i = 1; i <= kPairs; ++i) {
      const auto x = static_cast<float>(i);
      list->AddRect(ImVec2(x, 20), ImVec2(x + 40, 50), red, 0, 0, 2);
      benchmark::DoNotOptimize(font->CalcTextSizeA(size, FLT_MAX, 0, "score"));
      list->AddText(font, size, ImVec2(x + 1, 81), IM_COL32(0, 0, 0, 191), "score");
      list->AddText(font, size, ImVec2(x, 80), yellow, "score");
    }
  }
};

void BM_DrawHandlerBesideTheSameDrawListCalls(benchmark::State& state) {
  static DrawFrames frames;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { DrawFrames::Frame(DrawFrames::Script); }, [] { DrawFrames::Frame(DrawFrames::Native); });
  vktest::ReportGoal(state, t, "a draw handler of 2000 calls / the same draw-list calls from C++",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 3.0);
  state.counters["figure 1 ns a draw call"] = t.MeanMeasured() * 1e9 / (2 * kPairs * kFrames);
}
BENCHMARK(BM_DrawHandlerBesideTheSameDrawListCalls)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
