#pragma once
// The interface quad batcher. Sprites, text and every other flat drawing
// hand their quads here during the frame; UIRenderer_Render draws them all
// at the end of the frame, lower layers first and the quads of one texture
// together.

#include <cstdint>

#include "Core/Color.h"

constexpr int kUIMaxBatches = 512;
constexpr int kUIMaxQuads = 8092;

struct UIBatch {
  std::int32_t firstQuad;  // slot of the batch's first quad
  std::int32_t quadCount;
  std::int32_t layer;
  std::int32_t texture;    // texture id
};

// Fills the index array and empties the batch list.
void UIRenderer_Init();
// Queues quadCount quads of one texture on one layer. Each quad is four
// vertices: bottom-left, bottom-right, top-right, top-left; positions and
// texture coordinates two floats a vertex. The data are copied.
void UIRenderer_AddQuadsToRenderList(const float* positions, const float* texCoords, color::rgba<unsigned char>* colors,
                                     int quadCount, int textureId, int layer);
// Draws every quad queued so far and empties the queue; when the interface
// program cannot be made current nothing is drawn and the queue is kept.
void UIRenderer_Render();

// The batcher's module state, read by the tests and the tool overlay.
extern UIBatch UIBatches[kUIMaxBatches];
extern std::int32_t UIBatchCount;
extern std::int32_t UIQuadCount;
extern std::int32_t UIDrawOrder[kUIMaxBatches];  // batch indices of the last draw, in draw order
extern float UIQuadPositions[kUIMaxQuads * 4 * 2];
extern float UIQuadTexCoords[kUIMaxQuads * 4 * 2];
extern color::rgba<unsigned char> UIQuadColors[kUIMaxQuads * 4];
extern std::uint16_t UIQuadIndices[kUIMaxQuads * 6];

// Orders batch indices 0 .. count - 1 by layer, then texture id, then the
// order they were queued; the draw uses it.
void UIRenderer_SortDrawOrder(const UIBatch* batches, int count, std::int32_t* order);
