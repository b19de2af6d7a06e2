#pragma once
// The tool overlay in a desktop GL window on the test machine's display,
// with the mod menu open, driven by SDL events as the event loop would
// deliver them: clicks and drags on the widgets that the mod menu's tabs
// note (Port::ModMenuItems), typed text and keys, and pictures of the
// frames (BMP files in the test program's working folder).
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "Port/App/GameWindow.h"
#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"
#include "Port/System/LeakCheck.h"
#include "Support/GlTestContext.h"
#include "Support/SdlEvents.h"
#include "Support/TestSupport.h"

namespace vktest {

class ModMenuHarness {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  ModMenuHarness() = default;
  ModMenuHarness(const ModMenuHarness&) = delete;
  ModMenuHarness& operator=(const ModMenuHarness&) = delete;
  ~ModMenuHarness() {
    if (window_) Port::ShutdownOverlay();
    Port::GetOverlayState().modMenuOpen = false;
    if (context_) SDL_GL_DestroyContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlUp_) SDL_Quit();
  }

  // False with the reason when no window can be made here.
  bool Open(std::string& why) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
      why = SDL_GetError();
      return false;
    }
    sdlUp_ = true;
    env_.Set("VELDRAKKEN_GL", "desktop");
    env_.Set("VELDRAKKEN_SCRIPT", "1");  // the pointer comes from these events only
    if (!GlKindAvailable("desktop", &why)) return false;
    window_ = Port::CreateGameWindow("Veldrakken: Fernmoor Chase", kWidth, kHeight, SDL_WINDOW_OPENGL, &context_);
    Port::KeepGlDriverForLeakCheck();
    if (!window_) {
      why = "no game window";
      return false;
    }
    Port::InitOverlay(window_, context_);
    Port::GetOverlayState().modMenuOpen = true;
    return true;
  }

  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      glViewport(0, 0, kWidth, kHeight);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      Port::DrawOverlay();
      pixels_ = ReadPixelsTopDown(kWidth, kHeight);
      SDL_GL_SwapWindow(window_);
    }
  }

  const Port::ModsWindowItem* Find(const std::string& id) const {
    for (const Port::ModsWindowItem& item : Port::ModMenuItems()) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }
  bool Drawn(const std::string& id) const { return Find(id) != nullptr; }

  // The pointer onto the item, at `across` of its width (its middle
  // height), or `below` pixels under it; a frame each.
  void Move(const std::string& id, float across = 0.5f, float below = 0) {
    const Port::ModsWindowItem* item = Find(id);
    ASSERT_NE(item, nullptr) << id << " is not drawn";
    x_ = item->minX + (item->maxX - item->minX) * across;
    y_ = below != 0 ? item->maxY + below : (item->minY + item->maxY) / 2;
    StderrCapture quiet;
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = x_;
    motion.motion.y = y_;
    Port::FilterOverlayEvent(motion);
    Frame();
  }
  void Press(bool down) {
    StderrCapture quiet;
    Port::FilterOverlayEvent(Button(down, SDL_BUTTON_LEFT, x_, y_));
    Frame();
  }
  void Click(const std::string& id, float across = 0.5f, float below = 0) {
    Move(id, across, below);
    Press(true);
    Press(false);
    Frame();
  }
  void Type(const char* text) {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = text;
    Port::FilterOverlayEvent(e);
    Frame();
  }
  void Tap(SDL_Scancode key) {
    Port::FilterOverlayEvent(Key(true, key));
    Frame();
    Port::FilterOverlayEvent(Key(false, key));
    Frame();
  }

  // Pixels of the last frame that are not black.
  int LitPixels() const {
    int lit = 0;
    for (std::size_t i = 0; i + 3 < pixels_.size(); i += 4) lit += (pixels_[i] | pixels_[i + 1] | pixels_[i + 2]) != 0;
    return lit;
  }

  void SaveShot(const std::string& name) {
    SDL_Surface* surface =
        SDL_CreateSurfaceFrom(kWidth, kHeight, SDL_PIXELFORMAT_ABGR8888, pixels_.data(), kWidth * 4);
    ASSERT_NE(surface, nullptr);
    SDL_SaveBMP(surface, ("modmenu-" + name + ".bmp").c_str());
    SDL_DestroySurface(surface);
  }

 private:
  EnvGuard env_;
  bool sdlUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::vector<std::uint8_t> pixels_;
  float x_ = 0, y_ = 0;
};

}  // namespace vktest
