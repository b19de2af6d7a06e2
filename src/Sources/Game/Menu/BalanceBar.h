#pragma once
// The credit balance bar of the hunt set-up. First game: a footer with the
// credits, resupplies and relocations of the profile, each counting
// smoothly to a new value, and a glowing plus icon that leads to the shop.
// Second game: one line with the credits left after the current choices.

#include "Core/Color.h"
#include "Game/Menu/RenderableObject.h"

class BalanceBarEventListener {
 public:
  virtual ~BalanceBarEventListener() = default;
  virtual void OnBalanceBarPressed() = 0;
};

class BalanceBar : public RenderableObject {
 public:
  BalanceBar();

  void SetShown(bool value) override;
  void OnUpdate(float dt) override;
  void Render() override;
  // Lights the credits blue: they do not cover a purchase.
  void FlashCredits();

  // A counter's colour for its highlight factor: white at 0, towards green
  // (105, 242, 14) at 1 and towards blue at -1.
  static color::rgba<unsigned char> GetCounterColor(float factor);
  // One counter's step of a frame towards the profile's value.
  static void StepCounter(double& shownValue, float& highlight, double target, float dt);
  // The plus glow's timer, shared by the whole program.
  static float s_glowTime;

  double shownCredits = 0, shownResupplies = 0, shownRelocations = 0;
  float creditsHighlight = 0, resuppliesHighlight = 0, relocationsHighlight = 0;
  BalanceBarEventListener* listener = nullptr;
  int plusIconControl = -1;
  int footerControl = -1;

 private:
  void RenderAccountLine();
  void RenderGlow();
};
