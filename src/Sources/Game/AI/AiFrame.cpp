/*
 * Holds the one shared AI frame and the brain remap table, whose zero entries leave a type
 * unchanged.
 */
#include "Game/AI/AiFrame.h"

namespace {
AiFrame g_frame;
std::int32_t g_brainRemap[kBrainRemapSize] = {};
}  // namespace

AiFrame& CurrentAiFrame() { return g_frame; }

std::int32_t* BrainRemapTable() { return g_brainRemap; }

int BrainTypeOf(int cType) {
  if (cType < 0 || cType >= kBrainRemapSize) return cType;
  const std::int32_t v = g_brainRemap[cType];
  return v > 0 ? v - 1 : cType;
}
