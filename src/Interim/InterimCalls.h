#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>
namespace interim {

// The model queue stand-in: instances pushed since the last main pass, and
// the immediate textured draws (the sky sphere).
int SkySphereDraws();

}  // namespace interim



namespace interim {

// The creature AI's hooks into the network, the developer tools, the
// scripts and the content rules: each stand-in tells the observer its name
// and the creature (-1 for none) and answers what the observer returns for
// the neutral answer given; without an observer, the neutral answer.
extern std::function<float(const char* hook, int creature, float neutral)> g_aiHook;
float AskAiHook(const char* hook, int creature, float neutral);

}  // namespace interim
