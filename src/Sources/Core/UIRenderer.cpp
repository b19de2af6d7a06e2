/*
 * Collects the interface's quads in fixed global arrays and draws them in one pass.
 * UIRenderer_Init fills the index table and has to run before the first draw.
 * UIRenderer_AddQuadsToRenderList then appends one batch per call, a run of quads sharing a
 * texture and a layer, and UIRenderer_Render sorts the batches, draws each with one call and
 * empties the lists for the next round. The two counters are the fill levels; whatever lies past
 * them is stale.
 */
#include "Core/UIRenderer.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Core/Log.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/TextureManager.h"
#include "Game/Render.h"

UIBatch UIBatches[kUIMaxBatches];
std::int32_t UIBatchCount = 0;
std::int32_t UIQuadCount = 0;
std::int32_t UIDrawOrder[kUIMaxBatches];
// A quad has 4 corners: 8 floats here and in the texture coordinates, 4 colours and 6 indices.
float UIQuadPositions[kUIMaxQuads * 4 * 2];
float UIQuadTexCoords[kUIMaxQuads * 4 * 2];
color::rgba<unsigned char> UIQuadColors[kUIMaxQuads * 4];
std::uint16_t UIQuadIndices[kUIMaxQuads * 6];

void UIRenderer_Init() {
  for (int q = 0; q < kUIMaxQuads; ++q) {
    // Two triangles share the diagonal: quad 1 starts at vertex 4 and gives 4, 5, 6, 6, 7, 4. A
    // 16-bit index ends at 65535, so kUIMaxQuads may not go over 16384.
    const auto a = static_cast<std::uint16_t>(q * 4);
    std::uint16_t* i = UIQuadIndices + q * 6;
    i[0] = a;
    i[1] = static_cast<std::uint16_t>(a + 1);
    i[2] = static_cast<std::uint16_t>(a + 2);
    i[3] = static_cast<std::uint16_t>(a + 2);
    i[4] = static_cast<std::uint16_t>(a + 3);
    i[5] = a;
  }
  UIBatchCount = 0;
  UIQuadCount = 0;
}

void UIRenderer_AddQuadsToRenderList(const float* positions, const float* texCoords, color::rgba<unsigned char>* colors,
                                     int quadCount, int textureId, int layer) {
  if (quadCount <= 0) return;
  if (UIBatchCount >= kUIMaxBatches) {
    LOG_E("Too many elements in UI (Max: %d)", kUIMaxBatches);
    return;
  }
  // Compared by subtraction, as adding a huge quadCount could overflow. A batch that does not fit
  // is dropped whole.
  if (quadCount > kUIMaxQuads - UIQuadCount) {
    LOG_E("Too many quads in UI (Max: %d)", kUIMaxQuads);
    return;
  }
  if (!positions || !texCoords || !colors) return;
  UIBatch& batch = UIBatches[UIBatchCount];
  batch.firstQuad = UIQuadCount;
  batch.quadCount = quadCount;
  batch.layer = layer;
  batch.texture = textureId;
  const std::size_t floats = static_cast<std::size_t>(quadCount) * 8;
  std::memcpy(UIQuadPositions + static_cast<std::size_t>(UIQuadCount) * 8, positions, floats * sizeof(float));
  std::memcpy(UIQuadTexCoords + static_cast<std::size_t>(UIQuadCount) * 8, texCoords, floats * sizeof(float));
  std::memcpy(UIQuadColors + static_cast<std::size_t>(UIQuadCount) * 4, colors,
              static_cast<std::size_t>(quadCount) * 4 * sizeof(color::rgba<unsigned char>));
  UIQuadCount += quadCount;
  ++UIBatchCount;
}

namespace {

// A stable insertion sort of the order by one field of the batches.
template <typename Key>
void InsertionSort(const UIBatch* batches, int count, std::int32_t* order, Key key) {
  for (int i = 1; i < count; ++i) {
    const std::int32_t moving = order[i];
    int j = i;
    // Strictly less, so equal keys keep their order; the two-pass sort below depends on it.
    while (j > 0 && key(batches[moving]) < key(batches[order[j - 1]])) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = moving;
  }
}

}  // namespace

// The last pass weighs most: layer, then texture, then order of adding. Layer/texture pairs 1/5,
// 0/7, 1/3 give the order 2, 0, 1 after the first pass and 1, 2, 0 after the second. Within one
// layer batches are drawn by texture id, so pictures that must stack in a fixed order need
// separate layers.
void UIRenderer_SortDrawOrder(const UIBatch* batches, int count, std::int32_t* order) {
  for (int i = 0; i < count; ++i) order[i] = i;
  InsertionSort(batches, count, order, [](const UIBatch& b) { return b.texture; });
  InsertionSort(batches, count, order, [](const UIBatch& b) { return b.layer; });
}

void UIRenderer_Render() {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  GraphicsEffect* program = pipeline->programs[kProgramGuiSprite];
  if (!program || !program->Apply()) return;

  UIRenderer_SortDrawOrder(UIBatches, UIBatchCount, UIDrawOrder);

  const GLint position = program->GetAttribLocation("input_position");
  const GLint texCoord = program->GetAttribLocation("input_texCoord");
  const GLint colour = program->GetAttribLocation("input_color");
  const GLint texture = program->GetUniformLocation("input_texture");
  const GLint mvp = program->GetUniformLocation("input_mvp");
  // A location the program lacks (-1) is left alone rather than handed to GL
  // as an attribute index. The arrays are off again after the last batch.
  VertexArrays arrays;
  arrays.Enable(position);
  arrays.Enable(texCoord);
  arrays.Enable(colour);
  // GL ignores a uniform location of -1, so these need no check.
  glUniformMatrix4fv(mvp, 1, GL_FALSE, pipeline->guiMatrix.m);
  glUniform1i(texture, 0);
  glActiveTexture(GL_TEXTURE0);

  TextureManager* textures = TextureManager::GetInstance();
  int previousTexture = -1;
  for (int i = 0; i < UIBatchCount; ++i) {
    const UIBatch& batch = UIBatches[UIDrawOrder[i]];
    if (batch.texture != previousTexture) textures->BindTexture(batch.texture);
    previousTexture = batch.texture;
    const std::size_t first = static_cast<std::size_t>(batch.firstQuad);
    // The pointers start at the batch's first quad, so every batch can use the index table from
    // its beginning.
    if (position >= 0)
      glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, UIQuadPositions + first * 8);
    if (texCoord >= 0)
      glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE, 0, UIQuadTexCoords + first * 8);
    // Not normalised: a byte of 255 reaches the shader as 255.0.
    if (colour >= 0)
      glVertexAttribPointer(static_cast<GLuint>(colour), 4, GL_UNSIGNED_BYTE, GL_FALSE, 0, UIQuadColors + first * 4);
    glDrawElements(GL_TRIANGLES, batch.quadCount * 6, GL_UNSIGNED_SHORT, UIQuadIndices);
  }
  UIQuadCount = 0;
  UIBatchCount = 0;
}
