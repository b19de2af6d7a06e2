// glTF node animations baked into the game's vertex animations: samplers
// evaluated at 30 frames a second, the nodes' world matrices of each frame
// turned into the points of the model's vertex table (morphs, then skins)
// and stored as int16 in eighths of a game unit.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Port/Mods/GltfDocument.h"

namespace Port {
namespace {

// Also written to the head of the baked data as an integer, so it has to stay a whole number.
constexpr float kFramesPerSecond = 30.0f;
constexpr float kGameUnitsPerMetre = 128.0f;

// TransformPoint, of this file's own so that the bake's loop over every
// vertex of every frame has it inline.
std::array<float, 3> Transform(const float* m, const float* p) {
  // The matrix is column-major: m[12] to m[14] hold the translation, and p counts as a point with
  // w = 1.
  std::array<float, 3> out;
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

// "Walk Cycle!" -> "walk_cycle": lower-case letters and digits, each run of
// anything else one '_' between them; "anim" and the index when nothing is left.
std::string AnimationName(const std::string& raw, std::size_t index) {
  // Works on bytes and knows ASCII only, so the bytes of a UTF-8 letter such as an umlaut act as
  // separators. Leading separators vanish because nothing is added while the name is empty.
  std::string name;
  for (char byte : raw) {
    char c = byte;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "anim" + std::to_string(index) : name;
}

// Returns true when there are no animations, since a model may do without them. False means that
// the file is refused. Allocations in here may throw, so it is called through ReadGltfAnimations.
bool ReadAnimationsUnguarded(GltfDocument& document) {
  const rapidjson::Value* animations = JsonMember(document.json, "animations");
  if (!animations || !animations->IsArray()) return true;
  const auto nodeCount = static_cast<std::int64_t>(document.nodes.size());
  for (rapidjson::SizeType i = 0; i < animations->Size(); ++i) {
    const rapidjson::Value& element = (*animations)[i];
    GltfAnimation animation;
    animation.name = AnimationName(JsonString(element, "name"), i);
    const rapidjson::Value* samplers = JsonMember(element, "samplers");
    const rapidjson::Value* channels = JsonMember(element, "channels");
    // A skipped animation still uses up its index, so the "anim" fallback names follow the
    // positions in the file.
    if (!samplers || !samplers->IsArray() || !channels || !channels->IsArray()) continue;

    // Tells whether start and end hold a real time yet. The first sampler with keys sets both and
    // later ones only widen the range: keys over 0.5 to 2 s and over 0 to 1 s give 0 to 2 s.
    bool keyed = false;
    for (const rapidjson::Value& s : samplers->GetArray()) {
      GltfAnimationSampler sampler;
      if (!ReadAccessorFloats(document, JsonInt(s, "input", -1), sampler.input, 1)) return false;
      if (!ReadAccessorFloats(document, JsonInt(s, "output", -1), sampler.output, 0)) return false;
      // A time that is no number would leave the frame count undefined.
      for (float time : sampler.input) {
        if (!std::isfinite(time)) {
          document.error = "animation " + animation.name + " has a key time that is not a number";
          return false;
        }
      }
      const std::string interpolation = JsonString(s, "interpolation");
      if (interpolation == "STEP")
        sampler.interpolation = GltfInterpolation::Step;
      else if (interpolation == "CUBICSPLINE")
        sampler.interpolation = GltfInterpolation::CubicSpline;
      if (!sampler.input.empty()) {
        // Takes the first and last key as the extremes, which relies on glTF's rule that key times
        // increase.
        const float first = sampler.input.front(), last = sampler.input.back();
        animation.start = keyed ? std::min(animation.start, first) : first;
        animation.end = keyed ? std::max(animation.end, last) : last;
        keyed = true;
      }
      // Samplers without keys are kept too, because channels refer to samplers by their index in
      // the file.
      animation.samplers.push_back(std::move(sampler));
    }

    std::size_t withoutNode = 0;
    for (const rapidjson::Value& c : channels->GetArray()) {
      const rapidjson::Value* target = JsonMember(c, "target");
      if (!target || !target->IsObject()) continue;
      const std::string path = JsonString(*target, "path");
      GltfAnimationChannel channel;
      if (path == "translation")
        channel.path = GltfChannelPath::Translation;
      else if (path == "rotation")
        channel.path = GltfChannelPath::Rotation;
      else if (path == "scale")
        channel.path = GltfChannelPath::Scale;
      else if (path == "weights")
        channel.path = GltfChannelPath::Weights;
      else
        continue;
      // glTF: a channel whose target names no node is ignored (an
      // extension may name what it animates instead).
      if (!JsonMember(*target, "node")) {
        ++withoutNode;
        continue;
      }
      channel.sampler = JsonInt(c, "sampler", -1);
      channel.node = JsonInt(*target, "node", -1);
      // Bake indexes samplers and nodes with these numbers unchecked, so anything out of range has
      // to be refused here.
      if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= animation.samplers.size() ||
          channel.node < 0 || channel.node >= nodeCount) {
        document.error = "animation " + animation.name + " has a channel without its node or sampler";
        return false;
      }
      animation.channels.push_back(channel);
    }
    if (withoutNode > 0)
      document.notes.push_back("animation " + animation.name + ": " + std::to_string(withoutNode) +
                               (withoutNode == 1 ? " channel without a node is" : " channels without a node are") +
                               " passed over");
    document.animations.push_back(std::move(animation));
  }
  return true;
}

}  // namespace

bool ReadGltfAnimations(GltfDocument& document) {
  return GltfWithinMemory(document, [&] { return ReadAnimationsUnguarded(document); });
}

// Writes n floats to out, or leaves out untouched when there are no keys or too few output values;
// in a bake the node's rest value then stays. Times outside the keys take the nearest end key's
// value.
void EvaluateAnimationSampler(const GltfAnimationSampler& sampler, float t, int n, bool rotation, float* out) {
  const std::size_t keys = sampler.input.size();
  if (keys == 0 || n < 1) return;
  const bool cubic = sampler.interpolation == GltfInterpolation::CubicSpline;
  // A cubic spline stores three groups of n floats per key: in-tangent, value, out-tangent. A
  // rotation thus takes 12 floats a key and not 4.
  const std::size_t stride = cubic ? 3 * static_cast<std::size_t>(n) : static_cast<std::size_t>(n);
  // Dividing the size avoids an overflow that multiplying keys by stride could cause. Surplus
  // output values are ignored.
  if (sampler.output.size() / stride < keys) return;
  const float* output = sampler.output.data();
  // Key k's value: for a cubic spline the middle of its three groups.
  auto value = [&](std::size_t k) { return output + k * stride + (cubic ? n : 0); };
  auto copy = [&](std::size_t k) { std::memcpy(out, value(k), sizeof(float) * static_cast<std::size_t>(n)); };

  const std::vector<float>& input = sampler.input;
  // Past these two lines there are at least two keys and t lies between the first and the last
  // time, so a key k - 1 exists for each k used below.
  if (keys == 1 || t <= input[0]) return copy(0);
  if (t >= input[keys - 1]) return copy(keys - 1);
  // The first key after t; times out of order still give 1 <= k <= keys - 1.
  std::size_t lo = 0, hi = keys;
  // Binary search for the upper bound. With keys at 0, 1 and 2 s and t = 1, lo ends at 2, so the
  // segment is keys 1 to 2 with u = 0 and the value is exactly key 1's.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (input[mid] > t)
      hi = mid;
    else
      lo = mid + 1;
  }
  const std::size_t k = std::clamp<std::size_t>(lo, 1, keys - 1);
  const float d = input[k] - input[k - 1];
  // Two keys at the same time give d = 0; u = 0 then avoids the division.
  const float u = d > 0 ? (t - input[k - 1]) / d : 0.0f;

  switch (sampler.interpolation) {
    case GltfInterpolation::Step:
      return copy(k - 1);
    case GltfInterpolation::CubicSpline: {
      const float* v0 = value(k - 1);
      const float* b0 = v0 + n;  // out-tangent of key k - 1
      const float* a1 = output + k * stride;  // in-tangent of key k
      const float* v1 = value(k);
      // Cubic Hermite weights. The tangents are multiplied by d because glTF gives them per second
      // while u runs from 0 to 1 over the segment.
      const float u2 = u * u, u3 = u2 * u;
      for (int j = 0; j < n; ++j)
        out[j] = (2 * u3 - 3 * u2 + 1) * v0[j] + (u3 - 2 * u2 + u) * d * b0[j] + (3 * u2 - 2 * u3) * v1[j] +
                 (u3 - u2) * d * a1[j];
      // The spline runs through each component on its own, so a rotation leaves unit length
      // between keys and has to be brought back. A zero quaternion stays as it is.
      if (rotation && n == 4) {
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        if (length > 0)
          for (int j = 0; j < 4; ++j) out[j] /= length;
      }
      return;
    }
    case GltfInterpolation::Linear:
      break;
  }
  const float* v0 = value(k - 1);
  const float* v1 = value(k);
  if (rotation && n == 4) {
    float q1[4] = {v1[0], v1[1], v1[2], v1[3]};
    float c = v0[0] * q1[0] + v0[1] * q1[1] + v0[2] * q1[2] + v0[3] * q1[3];
    // q and -q are the same rotation. A negative dot product means that the stored signs would
    // lead the long way, so the second key is flipped.
    if (c < 0) {  // the short way round
      for (float& x : q1) x = -x;
      c = -c;
    }
    float w0 = 1 - u, w1 = u;
    // Spherical weights apart from nearly equal rotations, where the sine comes close to 0 and the
    // division would lose its precision. The linear weights set above serve there, and acos never
    // sees a c that rounding pushed above 1.
    if (c < 0.9995f) {
      const float theta = std::acos(c), sine = std::sin(theta);
      w0 = std::sin((1 - u) * theta) / sine;
      w1 = std::sin(u * theta) / sine;
    }
    // Holds the squared length until the square root below. Normalising is what makes the linear
    // weights usable for rotations.
    float length = 0;
    for (int j = 0; j < 4; ++j) {
      out[j] = w0 * v0[j] + w1 * q1[j];
      length += out[j] * out[j];
    }
    if (length > 0) {
      const float scale = 1 / std::sqrt(length);
      for (int j = 0; j < 4; ++j) out[j] *= scale;
    }
    return;
  }
  for (int j = 0; j < n; ++j) out[j] = v0[j] + (v1[j] - v0[j]) * u;
}

// Fills points with x, y, z for each vertex table entry, in table order and game units with z
// negated: (1, 2, 3) metres become (128, 256, -384). The pose's world matrices must have been
// computed before, as skinned and unskinned vertices both read them.
void ComputePosePoints(const GltfDocument& document, const GltfPose& pose, std::vector<float>& points) {
  points.resize(3 * document.vertexTable.size());
  float* out = points.data();
  // The joint matrices of every skin that a mesh node of the scene uses:
  // they depend on the skin alone, so nodes sharing one share them.
  std::vector<std::vector<GltfMatrix>> skins(document.skins.size());
  for (std::int32_t a : document.sceneNodes) {
    const GltfNode& node = document.nodes[a];
    if (node.mesh < 0 || node.skin < 0 || static_cast<std::size_t>(node.skin) >= document.skins.size()) continue;
    std::vector<GltfMatrix>& matrices = skins[node.skin];
    const GltfSkin& skin = document.skins[node.skin];
    // Already built for an earlier node. A skin without joints also ends here and keeps an empty
    // list, so its vertices fall back to the node's own matrix.
    if (matrices.size() == skin.joints.size()) continue;
    matrices.resize(skin.joints.size());
    // The inverse bind matrix takes a vertex from the bind pose into the joint's space, and the
    // joint's world matrix carries it to where the joint is in this frame.
    for (std::size_t i = 0; i < skin.joints.size(); ++i)
      MultiplyMatrices(matrices[i].data(), pose.world[skin.joints[i]].data(), skin.inverseBindMatrices[i].data());
  }
  static const std::vector<GltfMatrix> kNoJoints;

  for (const GltfVertexRef& entry : document.vertexTable) {
    const GltfPrimitive& primitive = document.meshes[document.nodes[entry.node].mesh].primitives[entry.primitive];
    const std::size_t v = static_cast<std::size_t>(entry.vertex);
    float p[3] = {primitive.positions[3 * v], primitive.positions[3 * v + 1], primitive.positions[3 * v + 2]};
    const std::vector<float>& weights = pose.weights[entry.node];
    // The weights are sized after the mesh's first primitive, so another primitive may have fewer
    // or more targets; the smaller count keeps both reads in range.
    const std::size_t morphs = std::min(weights.size(), primitive.targets.size());
    for (std::size_t i = 0; i < morphs; ++i) {
      if (weights[i] == 0) continue;
      const float* d = &primitive.targets[i][3 * v];
      for (int c = 0; c < 3; ++c) p[c] += weights[i] * d[c];
    }

    std::array<float, 3> point{};
    const GltfNode& node = document.nodes[entry.node];
    const std::vector<GltfMatrix>& matrices =
        node.skin >= 0 && static_cast<std::size_t>(node.skin) < skins.size() ? skins[node.skin] : kNoJoints;
    bool placed = false;
    // A skinned vertex is placed by its joints alone; the world matrix of the mesh's own node
    // plays no part, as glTF asks.
    if (!matrices.empty() && !primitive.joints.empty()) {
      float sum[3] = {0, 0, 0}, total = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const float w = primitive.weights[4 * v + i];
        const std::uint32_t j = primitive.joints[4 * v + i];
        // An influence without weight or with a joint beyond the skin is left out of the total as
        // well, so that it does not pull the point towards the origin.
        if (w <= 0 || j >= matrices.size()) continue;
        const std::array<float, 3> moved = Transform(matrices[j].data(), p);
        for (int c = 0; c < 3; ++c) sum[c] += w * moved[c];
        total += w;
      }
      if (total > 0) {
        // Dividing by the total lets weights that do not add up to 1 work: 0.5 and 0.25 count as
        // two thirds and one third.
        for (int c = 0; c < 3; ++c) point[c] = sum[c] / total;
        placed = true;
      }
    }
    // Vertices without a skin, or with no usable influence, move with their node.
    if (!placed) point = Transform(pose.world[entry.node].data(), p);
    *out++ = point[0] * kGameUnitsPerMetre;
    *out++ = point[1] * kGameUnitsPerMetre;
    *out++ = -point[2] * kGameUnitsPerMetre;
  }
}

// Adds to clamped and never resets it, so one counter can run over many values. NaN becomes 0 and
// counts as clamped.
std::int16_t GltfToInt16(float value, std::int32_t& clamped) {
  // The count only tells whether anything was clamped: it stops at its top.
  auto count = [&clamped] {
    if (clamped < std::numeric_limits<std::int32_t>::max()) ++clamped;
  };
  if (std::isnan(value)) {
    count();
    return 0;
  }
  // Rounding comes before the range tests, so 32767.4 becomes 32767 without counting as clamped.
  // The tests must precede the cast, which is undefined for a float outside the int16 range.
  const float rounded = std::round(value);  // halves away from zero
  if (rounded < -32768.0f) {
    count();
    return -32768;
  }
  if (rounded > 32767.0f) {
    count();
    return 32767;
  }
  return static_cast<std::int16_t>(rounded);
}

namespace {

// Atomic so that the limit can be set while another thread bakes. Relaxed order is enough, as no
// other data depends on it.
std::atomic<std::uint64_t> g_bakeStepLimit{kGltfMaxBakeSteps};

// Writes a head of three 32-bit numbers (frame rate, frames, vertices), then for each frame three
// int16 per vertex. Length, size and work are all checked before the buffer is allocated, so an
// oversized animation costs nothing but its error text.
bool Bake(const GltfDocument& document, const GltfAnimation& animation, std::int32_t& clamped,
          std::vector<std::uint8_t>& out, std::string& error) {
  const std::int32_t frames = GltfBakeFrames(animation);
  if (frames == 0) {
    error = "animation " + animation.name + " is longer than 600 seconds (at most " +
            std::to_string(kGltfMaxBakeFrames) + " frames are baked)";
    return false;
  }
  const std::uint64_t vertices = document.vertexTable.size();
  const std::uint64_t bytes = GltfBakeBytes(document, frames);
  if (bytes > kGltfMaxBakeBytes) {
    error = "animation " + animation.name + " would take more than " + std::to_string(kGltfMaxBakeBytes >> 20) +
            " MB baked (" + std::to_string(frames) + " frames of " + std::to_string(vertices) + " vertices)";
    return false;
  }
  const std::uint64_t steps = GltfBakeSteps(document, animation, frames);
  if (steps > GltfBakeStepLimit()) {
    error = "animation " + animation.name + " would take " + std::to_string(steps) + " steps to bake (" +
            std::to_string(frames) + " frames of its nodes, vertices, channels and joints); at most " +
            std::to_string(GltfBakeStepLimit()) + " are baked for one model";
    return false;
  }

  // The bytes are written through a bare pointer with no bounds check, so GltfBakeBytes must match
  // exactly what the code below writes. Any change of the layout has to be made in both.
  out.resize(static_cast<std::size_t>(bytes));
  std::uint8_t* at = out.data();
  auto put32 = [&at](std::uint32_t v) {
    // Lowest byte first by shifting, so the result does not depend on the machine's byte order.
    for (int i = 0; i < 4; ++i) *at++ = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(static_cast<std::uint32_t>(kFramesPerSecond));
  put32(static_cast<std::uint32_t>(frames));
  put32(static_cast<std::uint32_t>(vertices));

  GltfPose pose;
  std::vector<float> points;
  for (std::int32_t f = 0; f < frames; ++f) {
    // The last frame is held at the end time. A length of 1.01 s has 32 frames, and frame 31 would
    // fall at about 1.033 s without the limit.
    const float t = std::min(animation.end, animation.start + static_cast<float>(f) / kFramesPerSecond);
    // Every frame starts afresh, so a channel whose sampler writes nothing cannot carry over the
    // frame before.
    ResetPose(document, pose);
    for (const GltfAnimationChannel& channel : animation.channels) {
      const GltfAnimationSampler& sampler = animation.samplers[channel.sampler];
      const auto a = static_cast<std::size_t>(channel.node);
      switch (channel.path) {
        case GltfChannelPath::Translation:
          EvaluateAnimationSampler(sampler, t, 3, false, &pose.translations[3 * a]);
          break;
        case GltfChannelPath::Rotation:
          EvaluateAnimationSampler(sampler, t, 4, true, &pose.rotations[4 * a]);
          break;
        case GltfChannelPath::Scale:
          EvaluateAnimationSampler(sampler, t, 3, false, &pose.scales[3 * a]);
          break;
        case GltfChannelPath::Weights: {
          const std::int32_t m = document.nodes[a].mesh;
          if (m < 0 || static_cast<std::size_t>(m) >= document.meshes.size() ||
              document.meshes[m].primitives.empty())
            break;
          // The sampler holds one value per morph target and key, so this count sets its stride.
          const std::size_t n = document.meshes[m].primitives.front().targets.size();
          if (n < 1) break;
          // The evaluation writes n floats, so there must be room for them; added entries start at
          // 0 in case it writes none.
          pose.weights[a].resize(n, 0.0f);
          EvaluateAnimationSampler(sampler, t, static_cast<int>(n), false, pose.weights[a].data());
          break;
        }
      }
    }
    // Channels change local transforms only, so the world matrices have to follow them and precede
    // the points.
    ComputeWorldMatrices(document, pose);
    ComputePosePoints(document, pose, points);
    for (float value : points) {
      // Eighths of a unit: one metre is 128 units and is stored as 1024, so int16 reaches just
      // under 32 metres from the origin. The unsigned cast keeps the bit pattern for the two byte
      // writes.
      const auto stored = static_cast<std::uint16_t>(GltfToInt16(value * 8.0f, clamped));
      *at++ = static_cast<std::uint8_t>(stored);
      *at++ = static_cast<std::uint8_t>(stored >> 8);
    }
  }
  return true;
}

}  // namespace

std::uint64_t GltfBakeStepLimit() { return g_bakeStepLimit.load(std::memory_order_relaxed); }

void SetGltfBakeStepLimit(std::uint64_t steps) { g_bakeStepLimit.store(steps, std::memory_order_relaxed); }

// Returns the frame count with both ends included, so 1 s gives 31 frames. The result is 0 for an
// animation that is too long, and otherwise at least 2.
std::int32_t GltfBakeFrames(const GltfAnimation& animation) {
  const float duration = animation.end - animation.start;
  // Written as a negation so that NaN also lands here, together with empty, single-key and
  // backward ranges.
  if (!(duration > 0)) return 2;
  // The small deduction absorbs rounding errors: a length that comes out as 30.0001 steps stays at
  // 30 and gains no extra frame.
  const float steps = std::ceil(kFramesPerSecond * duration - 0.001f);
  // Compared as a float: a huge duration never reaches the conversion.
  if (!(steps <= static_cast<float>(kGltfMaxBakeFrames - 1))) return 0;
  return std::max<std::int32_t>(2, static_cast<std::int32_t>(steps) + 1);
}

// The 12 is the head of three 32-bit numbers and the 6 is three int16 per vertex: 31 frames of 100
// vertices take 12 + 18600 = 18612 bytes.
std::uint64_t GltfBakeBytes(const GltfDocument& document, std::int32_t frames) {
  return 12 + 6 * static_cast<std::uint64_t>(frames) * document.vertexTable.size();
}

std::uint64_t GltfBakeSteps(const GltfDocument& document, const GltfAnimation& animation, std::int32_t frames) {
  // A frame resets every node, computes the scene's world matrices, each
  // skin's joint matrices and each vertex's point, and runs the channels.
  std::uint64_t perFrame = document.nodes.size() + document.sceneNodes.size() + document.vertexTable.size() +
                           animation.channels.size();
  // Counts every skin, although ComputePosePoints builds only those a mesh node of the scene uses,
  // so the estimate may be higher than the real work.
  for (const GltfSkin& skin : document.skins) perFrame += skin.joints.size();
  return static_cast<std::uint64_t>(frames) * perFrame;
}

// On failure out is empty and error says why. The clamped count adds to what the caller passed in
// and is not taken back when the bake fails.
bool BakeAnimation(const GltfDocument& document, const GltfAnimation& animation, std::int32_t& clamped,
                   std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  try {
    if (Bake(document, animation, clamped, out, error)) return true;
  } catch (const std::bad_alloc&) {
    error = "not enough memory for the glTF file";
  }
  out.clear();
  // clear alone keeps the capacity, which may be large after a bake that ran out of memory
  // halfway.
  out.shrink_to_fit();
  return false;
}

}  // namespace Port
