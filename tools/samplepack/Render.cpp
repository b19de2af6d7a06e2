// The renderer's files: the whole shader set, the named textures of the
// renderer and the interface, and a texture of each further file layout.
//
// The shaders are GLSL ES 1.00 without a #version line, so that the same
// text compiles in an OpenGL ES 2.0 context and (as GLSL 1.10) in a desktop
// OpenGL 2.1 context: precision statements only under GL_ES, float
// literals everywhere, and each uniform used in one stage only (the two
// stages of ES may give a shared uniform different precisions).
#include <cstdint>
#include <string>

#include "SamplePack.h"

namespace samplepack {
namespace {

// Goes in front of every fragment shader: in ES that stage has no default precision for floats,
// and a shader using them without one does not compile. High precision is optional there in ES
// 2.0, hence the inner test. The vertex stage has a default and goes without.
const char* const kFragmentHead =
    "#ifdef GL_ES\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "#endif\n";

// The fog of the world programs: fogParams are the start and end distance.
const char* const kFogFunction =
    "float Fog(float distance, vec2 fogParams) {\n"
    "  return clamp((distance - fogParams.x) / max(fogParams.y - fogParams.x, 1.0), 0.0, 1.0);\n"
    "}\n";

struct ShaderFile {
  const char* name;
  const char* text;
  bool fragment;
};

// ---- interface ----

const char* const kGuiSpriteVsh =
    "attribute vec2 input_position;\n"
    "attribute vec2 input_texCoord;\n"
    "attribute vec4 input_color;\n"
    "uniform mat4 input_mvp;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord;\n"
    "  v_color = input_color / 255.0;\n"
    "  gl_Position = input_mvp * vec4(input_position, 0.0, 1.0);\n"
    "}\n";
// The constants for fragment shaders lack the precision head, which AddRender puts in front of
// them. The functions that return a fragment text start with it themselves.
const char* const kGuiSpriteFsh =
    "uniform sampler2D input_texture;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(input_texture, v_texCoord) * v_color;\n"
    "}\n";

// Colours come in as 0 to 255 and are divided here, so the attribute has to be set up without
// normalizing; otherwise the colour would be divided twice and come out almost black.
const char* const kGuiEmptyVsh =
    "attribute vec2 input_position;\n"
    "attribute vec4 input_color;\n"
    "uniform mat4 input_mvp;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  v_color = input_color / 255.0;\n"
    "  gl_Position = input_mvp * vec4(input_position, 0.0, 1.0);\n"
    "}\n";
// The colour is blended between the corners, so a quad with different corner colours shows a
// gradient. Its alpha goes out unchanged.
const char* const kGuiEmptyFsh =
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_FragColor = v_color;\n"
    "}\n";

// ---- models ----

const char* const kCompasVsh =
    "attribute vec3 input_position;\n"
    "attribute vec2 input_texCoord;\n"
    "uniform mat4 input_mvp;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord / 255.0;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// Texture coordinates arrive here already divided by 255, so a stored 255 reaches the far edge of
// the picture. The picture is cut out at half alpha; what remains keeps its own alpha and gets
// neither light nor fog.
const char* const kCompasFsh =
    "uniform sampler2D input_texture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  vec4 c = texture2D(input_texture, v_texCoord);\n"
    "  if (c.a < 0.5) discard;\n"
    "  gl_FragColor = c;\n"
    "}\n";

// The stored coordinates may be in any unit, such as texels: input_tex_scale brings them to the
// picture's 0 to 1. For texels of a 256 wide picture it would be 1/256.
const char* const kModelDiffuseVsh =
    "attribute vec3 input_position;\n"
    "attribute vec2 input_texCoord;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec2 input_tex_scale;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord * input_tex_scale;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// input_color tints the whole model, and its alpha can fade it. Nothing is discarded, so
// see-through parts of the picture show as such only when drawn with blending.
const char* const kModelDiffuseFsh =
    "uniform sampler2D input_texture;\n"
    "uniform vec4 input_color;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(input_texture, v_texCoord) * input_color;\n"
    "}\n";

// The world models: shades are bytes 0..255; input_water_level is the
// lowest model-space height drawn (the reflection cuts at the water).
const char* const kWorldModelVsh =
    "attribute vec3 input_position;\n"
    "attribute vec2 input_texCoord;\n"
    "attribute float input_shades;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec2 input_tex_scale;\n"
    "uniform vec3 input_cam_pos;\n"
    "uniform float input_water_level;\n"
    "varying vec2 v_texCoord;\n"
    "varying float v_shade;\n"
    "varying float v_distance;\n"
    "varying float v_height;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord * input_tex_scale;\n"
    "  v_shade = input_shades / 255.0;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "  v_distance = max(gl_Position.w, 0.0);\n"
    "  v_height = input_position.y - input_water_level;\n"
    "}\n";
// Builds the four world model texts from two switches. All of them are written against
// kWorldModelVsh, so a varying renamed or retyped there must change here as well, or the programs
// no longer link. The distance for the fog is the clip-space w from that stage, not the straight
// distance to the camera that the ground shaders use.
std::string WorldModelFsh(bool detail, bool discardAlpha) {
  std::string s = kFragmentHead;
  s += kFogFunction;
  s += "uniform sampler2D input_texture;\n";
  // Declared only in the text that reads it, so that the simple variant takes up one texture unit.
  if (detail) s += "uniform sampler2D input_texture_detail;\n";
  s +=
      "uniform vec4 input_color;\n"
      "uniform vec3 input_sky_color;\n"
      "uniform vec2 input_fog_params;\n"
      "varying vec2 v_texCoord;\n"
      "varying float v_shade;\n"
      "varying float v_distance;\n"
      "varying float v_height;\n"
      "void main() {\n"
      "  if (v_height < 0.0) discard;\n"
      "  vec4 c = texture2D(input_texture, v_texCoord);\n";
  // The test looks at the picture's own alpha, before input_color is multiplied in, so fading a
  // model does not make it vanish at one half.
  if (discardAlpha) s += "  if (c.a < 0.5) discard;\n";
  // The doubling makes mid grey neutral: a detail value of 0.5 leaves the colour alone, lower ones
  // darken and higher ones brighten it. The detail picture repeats eight times for each repeat of
  // the base picture.
  if (detail) s += "  c.rgb *= texture2D(input_texture_detail, v_texCoord * 8.0).rgb * 2.0;\n";
  // The shade is doubled in the same way: byte 128 gives about 1.0, 255 gives 2.0 and 0 gives
  // black. Fog comes last, so that light and tint fade out with distance and a far model ends in
  // the sky colour. It mixes the colour alone and leaves the alpha as it is.
  s +=
      "  c.rgb *= v_shade * 2.0;\n"
      "  c *= input_color;\n"
      "  c.rgb = mix(c.rgb, input_sky_color, Fog(v_distance, input_fog_params));\n"
      "  gl_FragColor = c;\n"
      "}\n";
  return s;
}

// One vertex stage for both shadow fragment texts. The texture coordinates are needed even though
// no colour is drawn, because the shadow follows the alpha of the model's picture.
const char* const kModelShadowVsh =
    "attribute vec3 input_position;\n"
    "attribute vec2 input_texCoord;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec2 input_tex_scale;\n"
    "uniform vec3 input_cam_pos;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord * input_tex_scale;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// The shadow target holds how much shadow falls on the ground below: it is
// cleared to 0 (no shadow) and a model writes its shadow strength.
std::string ModelShadowFsh(bool blend) {
  std::string s = kFragmentHead;
  s +=
      "uniform sampler2D input_texture;\n"
      "uniform float input_shadow;\n"
      "varying vec2 v_texCoord;\n"
      "void main() {\n"
      "  float a = texture2D(input_texture, v_texCoord).a;\n";
  // With a strength of 0.5 and a picture alpha of 0.4, the blend text writes 0.2 and the other one
  // discards the pixel; from an alpha of 0.5 up, the latter writes the full 0.5. The blend text
  // also writes its 0 where the picture is clear, so what happens to a shadow already there
  // depends on the blend mode.
  s += blend ? "  gl_FragColor = vec4(vec3(input_shadow * a), 1.0);\n"
             : "  if (a < 0.5) discard;\n  gl_FragColor = vec4(vec3(input_shadow), 1.0);\n";
  s += "}\n";
  return s;
}

// ---- particles and sky ----

const char* const kParticlesVsh =
    "attribute vec3 input_position;\n"
    "attribute vec4 input_color;\n"
    "attribute vec2 input_texCoord;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec2 input_tex_scale;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord * input_tex_scale;\n"
    "  v_color = input_color / 255.0;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// v_color differs from particle to particle, while input_ambient_color is one for the whole draw.
// Alpha is multiplied along with the colour, so either of them can fade a particle.
const char* const kParticlesFsh =
    "uniform sampler2D input_texture;\n"
    "uniform vec4 input_ambient_color;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(input_texture, v_texCoord) * v_color * input_ambient_color;\n"
    "}\n";

// input_tex_scale is a single float here, whereas the other shaders with that name take a vec2. It
// has to be set with the one-float uniform call; the two-float call raises a GL error and leaves
// the value as it was.
const char* const kSkyPlaneVsh =
    "attribute vec3 input_position;\n"
    "attribute vec4 input_color;\n"
    "attribute vec2 input_texCoord;\n"
    "uniform mat4 input_mvp;\n"
    "uniform float input_tex_scale;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord * input_tex_scale;\n"
    "  v_color = input_color / 255.0;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// The sky gets no fog of its own. The alpha of the corner colours goes into the output, so the
// plane can fade out towards its rim when it is blended.
const char* const kSkyPlaneFsh =
    "uniform sampler2D input_texture;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(input_texture, v_texCoord) * v_color;\n"
    "}\n";

// ---- ground ----
// Positions are world units; the map is 1024 cells of 256 units, z going
// negative. input_water_level is the lowest height drawn.

// The ground and the grass find a point in the shadow target (v_shadowCoord):
// the target sees 16384 units square from straight above its camera
// (input_cam_pos, on the same 16-unit grid), x to the right and -z up.

std::string TerrainVsh(bool full) {
  // The map coordinate runs from 0 to 1 over the whole map, 1024 * 256 = 262144 units, with z
  // negated because it runs negative: x = 131072, z = -65536 gives (0.5, 0.25). The clouds repeat
  // 16 times over the map, once in 16384 units, and drift along x by 0.01 of their picture for
  // each unit of input_time.
  std::string s =
      "attribute vec3 input_position;\n"
      "attribute vec2 input_texCoord;\n"
      "uniform mat4 input_mvp;\n"
      "uniform vec2 input_tex_scale;\n"
      "uniform vec3 input_cam_pos;\n"
      "uniform float input_water_level;\n"
      "uniform float input_time;\n"
      "varying vec2 v_texCoord;\n"
      "varying vec2 v_mapCoord;\n"
      "varying vec2 v_cloudCoord;\n"
      "varying float v_distance;\n"
      "varying float v_height;\n";
  // The switch must be the same in TerrainFsh: a fragment stage that reads a varying which the
  // vertex stage does not declare fails to link.
  if (full) s += "varying vec2 v_shadowCoord;\n";
  s +=
      "void main() {\n"
      "  v_texCoord = input_texCoord / 64.0 * input_tex_scale;\n"
      "  v_mapCoord = vec2(input_position.x, -input_position.z) / 262144.0;\n"
      "  v_cloudCoord = v_mapCoord * 16.0 + vec2(input_time * 0.01, 0.0);\n"
      "  v_distance = distance(input_position, input_cam_pos);\n"
      "  v_height = input_position.y - input_water_level;\n";
  // The camera's own position lands in the middle, (0.5, 0.5). A point 8192 units to the right has
  // x = 1.0, and one 8192 units further towards -z has y = 1.0. Beyond that the coordinates leave
  // 0 to 1, and what is read there depends on the wrap mode of the shadow target.
  if (full)
    s +=
        "  v_shadowCoord = vec2(input_position.x - input_cam_pos.x, input_cam_pos.z - input_position.z) / 16384.0 + "
        "0.5;\n";
  s +=
      "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
      "}\n";
  return s;
}
std::string TerrainFsh(bool full) {
  std::string s = kFragmentHead;
  s += kFogFunction;
  s +=
      "uniform sampler2D input_texture;\n"
      "uniform sampler2D input_texture_shadowmap;\n"
      "uniform sampler2D input_texture_clouds;\n";
  // The simple text leaves out the detail picture and the shadows of models, so it needs three
  // texture units in place of five. The light map and the clouds are in both.
  if (full) s += "uniform sampler2D input_texture_detail;\nuniform sampler2D input_texture_shadows;\n";
  s +=
      "uniform vec3 input_light_color;\n"
      "uniform vec3 input_shadows_color;\n"
      "uniform vec3 input_sky_color;\n"
      "uniform vec2 input_fog_params;\n"
      "varying vec2 v_texCoord;\n"
      "varying vec2 v_mapCoord;\n"
      "varying vec2 v_cloudCoord;\n"
      "varying float v_distance;\n"
      "varying float v_height;\n";
  if (full) s += "varying vec2 v_shadowCoord;\n";
  // Ground below the water level is dropped before any texture is read. The light is the baked
  // value of the map, and clouds take at most a quarter off it: a cloud value of 0 leaves 0.75 of
  // the light, a value of 1 all of it.
  s +=
      "void main() {\n"
      "  if (v_height < 0.0) discard;\n"
      "  vec4 c = texture2D(input_texture, v_texCoord);\n"
      "  float light = texture2D(input_texture_shadowmap, v_mapCoord).r;\n"
      "  light *= 0.75 + 0.25 * texture2D(input_texture_clouds, v_cloudCoord).r;\n";
  // The target holds shadow strength as written by ModelShadowFsh, so it is taken from 1: a stored
  // 0.5 halves the light, and the cleared value 0 changes nothing. The detail picture is doubled
  // as for the models, here at four times the base coordinates.
  if (full)
    s +=
        "  light *= 1.0 - texture2D(input_texture_shadows, v_shadowCoord).r;\n"
        "  c.rgb *= texture2D(input_texture_detail, v_texCoord * 4.0).rgb * 2.0;\n";
  // Light moves the tint between two colours and not down to black: at 0 the ground still has
  // input_shadows_color. Alpha is fixed at 1, so the alpha of the ground picture has no effect.
  s +=
      "  c.rgb *= mix(input_shadows_color, input_light_color, light);\n"
      "  c.rgb = mix(c.rgb, input_sky_color, Fog(v_distance, input_fog_params));\n"
      "  gl_FragColor = vec4(c.rgb, 1.0);\n"
      "}\n";
  return s;
}

// The ground below the water: how deep it lies under the surface.
const char* const kTerrainUnderwaterVsh =
    "attribute vec3 input_position;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec3 input_cam_pos;\n"
    "uniform float input_water_level;\n"
    "varying float v_depth;\n"
    "varying float v_distance;\n"
    "void main() {\n"
    "  v_depth = clamp((input_water_level - input_position.y) / 1024.0, 0.0, 1.0);\n"
    "  v_distance = clamp(distance(input_position, input_cam_pos) / 65536.0, 0.0, 1.0);\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// Writes data and not a picture: red is the depth below the surface, 1 from 1024 units down, and
// green the distance from the camera, 1 from 65536 units on. Ground 512 units under the water
// gives a red of 0.5, and ground above the water is clamped to 0. WaterFsh reads the red part, so
// the two must keep to the same channel.
const char* const kTerrainUnderwaterFsh =
    "varying float v_depth;\n"
    "varying float v_distance;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(v_depth, v_distance, 0.0, 1.0);\n"
    "}\n";

// ---- water ----

const char* const kWaterVsh =
    "attribute vec3 input_position;\n"
    "attribute vec4 input_color;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec3 input_cam_pos;\n"
    "varying vec4 v_color;\n"
    "varying float v_distance;\n"
    "void main() {\n"
    "  v_color = input_color / 255.0;\n"
    "  v_distance = distance(input_position, input_cam_pos);\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// Mixes the water's own colour with the reflection target, read at the pixel's place on the
// screen. Both variants go with kWaterVsh.
std::string WaterFsh(bool fromAbove) {
  std::string s = kFragmentHead;
  s += kFogFunction;
  s +=
      "uniform sampler2D input_texture_reflection;\n"
      "uniform vec2 input_resolution;\n"
      "uniform vec3 input_sky_color;\n"
      "uniform vec2 input_fog_params;\n";
  // The depth picture is read only when looking down on the water; the view from below needs no
  // such target bound.
  if (fromAbove) s += "uniform sampler2D input_texture_underwater;\n";
  // gl_FragCoord is in pixels, so dividing by the size of the target gives 0 to 1. The max keeps
  // this from dividing by zero while input_resolution is still at its initial 0. The alpha byte of
  // the corner colour carries the wave and not an opacity: 16 gives a wave of 1 and moves the
  // reflection by 0.01 of the screen's height.
  s +=
      "varying vec4 v_color;\n"
      "varying float v_distance;\n"
      "void main() {\n"
      "  vec2 uv = gl_FragCoord.xy / max(input_resolution, vec2(1.0));\n"
      "  float wave = v_color.a * 255.0 / 16.0;\n"
      "  vec3 reflection = texture2D(input_texture_reflection, uv + vec2(0.0, wave * 0.01)).rgb;\n";
  // From above, half of the colour is reflection over shallow ground, falling to a quarter where
  // the depth is 1, so deep water shows more of its own colour. From below the share is a fixed
  // 0.2.
  s += fromAbove ? "  float depth = texture2D(input_texture_underwater, uv).r;\n"
                   "  vec3 c = mix(v_color.rgb, reflection, 0.5 - 0.25 * depth);\n"
                 : "  vec3 c = mix(v_color.rgb, reflection, 0.2);\n";
  // The opacity is 0.8 everywhere, even in full fog, so the water has to be drawn with blending to
  // let the ground show through.
  s +=
      "  c = mix(c, input_sky_color, Fog(v_distance, input_fog_params));\n"
      "  gl_FragColor = vec4(c, 0.8);\n"
      "}\n";
  return s;
}

// ---- far object sprites and grass ----

const char* const kSpriteVsh =
    "attribute vec3 input_position;\n"
    "attribute float input_color;\n"
    "attribute vec2 input_texCoord;\n"
    "uniform mat4 input_mvp;\n"
    "uniform vec2 input_tex_scale;\n"
    "uniform vec3 input_cam_pos;\n"
    "uniform float input_water_level;\n"
    "varying vec2 v_texCoord;\n"
    "varying float v_light;\n"
    "varying float v_distance;\n"
    "varying float v_height;\n"
    "void main() {\n"
    "  v_texCoord = input_texCoord * input_tex_scale;\n"
    "  v_light = input_color / 255.0;\n"
    "  v_distance = distance(input_position, input_cam_pos);\n"
    "  v_height = input_position.y - input_water_level;\n"
    "  gl_Position = input_mvp * vec4(input_position, 1.0);\n"
    "}\n";
// Builds the fragment texts for kSpriteVsh, whose input_color is a single light byte for each
// corner and not a colour. Of the two switches branchFree wins: with it set, discardAlpha has no
// effect.
std::string SpriteFsh(bool discardAlpha, bool branchFree) {
  std::string s = kFragmentHead;
  s += kFogFunction;
  s +=
      "uniform sampler2D input_texture;\n"
      "uniform vec3 input_light_color;\n"
      "uniform vec3 input_shadows_color;\n"
      "uniform vec3 input_sky_color;\n"
      "uniform vec2 input_fog_params;\n"
      "varying vec2 v_texCoord;\n"
      "varying float v_light;\n"
      "varying float v_distance;\n"
      "varying float v_height;\n"
      "void main() {\n"
      "  vec4 c = texture2D(input_texture, v_texCoord);\n";
  if (branchFree) {
    // Drops nothing but makes the pixels below the water level transparent. They vanish only under
    // alpha blending, and with depth writes on they would still hide what is drawn behind them
    // later. step gives 1 at a height of exactly 0, so the same pixels stay visible as with the
    // discard.
    s += "  c.a *= step(0.0, v_height);\n";
  } else {
    s += "  if (v_height < 0.0) discard;\n";
    if (discardAlpha) s += "  if (c.a < 0.5) discard;\n";
  }
  // The same tint between shadow and light colour as on the ground, followed by the same fog, so a
  // far sprite takes on the tone of the terrain around it. The alpha goes out as it came from the
  // picture.
  s +=
      "  c.rgb *= mix(input_shadows_color, input_light_color, v_light);\n"
      "  c.rgb = mix(c.rgb, input_sky_color, Fog(v_distance, input_fog_params));\n"
      "  gl_FragColor = c;\n"
      "}\n";
  return s;
}

// input_tc: grass atlas u, v and ground tile u, v; input_params: sway
// weight (the blade's height at its tip, 0 at its foot), light (0..1) and
// fade (1 near the hunter, less further off). A tip leans with the wind
// (a unit direction, its strength 0 to 1) by at most a quarter of the
// blade's height, swaying back and forth by a part of that: a blade bends,
// it never stretches. A blade's light, shade and fog are worked out at its
// corners (its ground tile is one for the whole blade), so that each of
// the many pixels a near blade covers reads the blade's picture alone.
std::string GrassVsh() {
  // The fog function is put into the vertex stage here, without the precision head, which only the
  // fragment stage needs.
  std::string s = kFogFunction;
  // Four textures are read in the vertex stage. ES 2.0 allows a device to offer none there, so
  // GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS has to be at least 4. That stage cannot choose a mipmap
  // level by itself, hence the explicit level 0. input_time is a vec2, unlike the ground's float:
  // x moves the sway and y the clouds. A tip 100 units high in full wind and with fade 1 leans
  // between 10 and 25 units, while a foot with weight 0 stays put. Light is looked up at the
  // leaned position.
  s +=
      "attribute vec3 input_position;\n"
      "attribute vec4 input_tc;\n"
      "attribute vec3 input_params;\n"
      "uniform mat4 input_mvp;\n"
      "uniform vec3 input_cam_pos;\n"
      "uniform float input_water_level;\n"
      "uniform vec2 input_time;\n"
      "uniform vec3 input_wind;\n"
      "uniform sampler2D input_texture_tiles;\n"
      "uniform sampler2D input_texture_shadowmap;\n"
      "uniform sampler2D input_texture_clouds;\n"
      "uniform sampler2D input_texture_shadows;\n"
      "uniform vec3 input_light_color;\n"
      "uniform vec3 input_shadows_color;\n"
      "uniform vec2 input_fog_params;\n"
      "varying vec2 v_grassCoord;\n"
      "varying vec3 v_shade;\n"
      "varying float v_fog;\n"
      "varying float v_height;\n"
      "void main() {\n"
      "  vec3 p = input_position;\n"
      "  float wave = 0.5 + 0.5 * sin(input_time.x * 2.0 + p.x * 0.01 + p.z * 0.01);\n"
      "  float lean = (0.1 + 0.15 * wave) * clamp(input_wind.y, 0.0, 1.0) * input_params.x * "
      "clamp(input_params.z, 0.0, 1.0);\n"
      "  p.xz += vec2(input_wind.x, input_wind.z) * lean;\n"
      "  v_grassCoord = input_tc.xy;\n"
      "  vec2 mapCoord = vec2(p.x, -p.z) / 262144.0;\n"
      "  vec2 cloudCoord = mapCoord * 16.0 + vec2(input_time.y * 0.01, 0.0);\n"
      "  vec2 shadowCoord = vec2(p.x - input_cam_pos.x, input_cam_pos.z - p.z) / 16384.0 + 0.5;\n"
      "  vec3 ground = texture2DLod(input_texture_tiles, input_tc.zw, 0.0).rgb;\n"
      "  float light = texture2DLod(input_texture_shadowmap, mapCoord, 0.0).r * input_params.y;\n"
      "  light *= 0.75 + 0.25 * texture2DLod(input_texture_clouds, cloudCoord, 0.0).r;\n"
      "  light *= 1.0 - texture2DLod(input_texture_shadows, shadowCoord, 0.0).r;\n"
      "  v_shade = mix(ground, vec3(1.0), 0.5) * mix(input_shadows_color, input_light_color, light);\n"
      "  v_fog = Fog(distance(p, input_cam_pos), input_fog_params);\n"
      "  v_height = p.y - input_water_level;\n"
      "  gl_Position = input_mvp * vec4(p, 1.0);\n"
      "}\n";
  return s;
}
// The shade and the fog share come finished from GrassVsh, so this text needs neither the fog
// function nor its parameters, and reads one texture. As in SpriteFsh, discardAlpha counts only
// without branchFree.
std::string GrassFsh(bool discardAlpha, bool branchFree) {
  std::string s = kFragmentHead;
  s +=
      "uniform sampler2D input_texture_grass;\n"
      "uniform vec3 input_sky_color;\n"
      "varying vec2 v_grassCoord;\n"
      "varying vec3 v_shade;\n"
      "varying float v_fog;\n"
      "varying float v_height;\n"
      "void main() {\n"
      "  vec4 g = texture2D(input_texture_grass, v_grassCoord);\n";
  if (branchFree) {
    // Clear instead of discarded, which needs blending to take effect, as for the sprites.
    s += "  g.a *= step(0.0, v_height);\n";
  } else {
    s += "  if (v_height < 0.0) discard;\n";
    if (discardAlpha) s += "  if (g.a < 0.5) discard;\n";
  }
  // Fog goes over the shaded colour, so at a fog of 1 the blade has the sky colour whatever its
  // light. The picture's alpha is kept for the blend variants.
  s +=
      "  gl_FragColor = vec4(mix(g.rgb * v_shade, input_sky_color, v_fog), g.a);\n"
      "}\n";
  return s;
}

// Adding a name a second time would silently replace the first text, since Pack::Add overwrites.
void AddShader(Pack& pack, const std::string& name, const std::string& text) { pack.Add("shaders/" + name, text); }

// ---- textures ----

void Put16(Bytes& out, unsigned v) {
  // Low byte first, as the TGA header needs it; the vdt header is written the same way. The sizes
  // in the PKM header are the other way round and are pushed byte by byte. Bits above the lowest
  // 16 are dropped.
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// An uncompressed TGA of 24 or 32 bits (BGR(A) bytes), rows bottom first.
// pixel(x, y) gives RGBA with y = 0 the top row.
template <typename F>
Bytes Tga(int width, int height, int bits, F pixel) {
  Bytes out;
  out.push_back(0);  // no image ID
  out.push_back(0);  // no colour map
  out.push_back(2);  // true colour
  // The five bytes describing a colour map, all zero as there is none. The two 16-bit zeros after
  // them are the picture's origin.
  for (int i = 0; i < 5; ++i) out.push_back(0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(width));
  Put16(out, static_cast<unsigned>(height));
  out.push_back(static_cast<std::uint8_t>(bits));
  // The low four bits give the number of alpha bits. Bit 5 stays clear, which tells a reader that
  // the bottom row comes first; the loop below has to run from the last row up to match.
  out.push_back(bits == 32 ? 8 : 0);  // alpha bits, bottom row first
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = pixel(x, y);
      out.push_back(static_cast<std::uint8_t>(c >> 8));   // B
      out.push_back(static_cast<std::uint8_t>(c >> 16));  // G
      out.push_back(static_cast<std::uint8_t>(c >> 24));  // R
      // At 24 bits the alpha from pixel() is dropped, so its value does not matter there.
      if (bits == 32) out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

// Packs red into the highest byte and alpha into the lowest, the order Tga takes apart. The parts
// are not masked: a value over 255 would spill into the neighbouring channel.
constexpr std::uint32_t Rgba(unsigned r, unsigned g, unsigned b, unsigned a) { return (r << 24) | (g << 16) | (b << 8) | a; }

// One ETC1 block of a single colour: differential mode with no difference,
// both base colours (5 bits a channel), table 0, every pixel index 0
// (modifier +2). The block decodes to (c5 expanded) + 2 per channel.
void Etc1SolidBlock(Bytes& out, unsigned r5, unsigned g5, unsigned b5) {
  // The base colour fills the upper five bits and the difference, 0, the lower three, so a channel
  // must be 0 to 31. 31 is stored as 0xF8; 16 expands to 132 and decodes to 134, while 0 decodes
  // to 2 and not to black.
  out.push_back(static_cast<std::uint8_t>(r5 << 3));
  out.push_back(static_cast<std::uint8_t>(g5 << 3));
  out.push_back(static_cast<std::uint8_t>(b5 << 3));
  out.push_back(0x02);  // tables 0 and 0, diff bit set, flip 0
  for (int i = 0; i < 4; ++i) out.push_back(0);
}

}  // namespace

// Adds each shader under a fixed file name, then the textures. Constants get the precision head
// here, while texts from the builder functions already have it. A fragment variant without a
// vertex file of its own goes with the vertex text of its family.
void AddRender(Pack& pack) {
  const std::string head = kFragmentHead;
  AddShader(pack, "sh_gui_sprite.vsh", kGuiSpriteVsh);
  AddShader(pack, "sh_gui_sprite.fsh", head + kGuiSpriteFsh);
  AddShader(pack, "sh_gui_empty.vsh", kGuiEmptyVsh);
  AddShader(pack, "sh_gui_empty.fsh", head + kGuiEmptyFsh);
  AddShader(pack, "sh_world_compas.vsh", kCompasVsh);
  AddShader(pack, "sh_world_compas.fsh", head + kCompasFsh);
  AddShader(pack, "sh_model_diffuse.vsh", kModelDiffuseVsh);
  AddShader(pack, "sh_model_diffuse.fsh", head + kModelDiffuseFsh);
  AddShader(pack, "sh_world_model.vsh", kWorldModelVsh);
  AddShader(pack, "sh_world_model.fsh", WorldModelFsh(true, true));
  // The variants without discard leave the alpha in the output for a caller that blends or knows
  // the picture to be opaque.
  AddShader(pack, "sh_world_model_nodiscard.fsh", WorldModelFsh(true, false));
  AddShader(pack, "sh_world_model_simple.vsh", kWorldModelVsh);
  AddShader(pack, "sh_world_model_simple.fsh", WorldModelFsh(false, true));
  AddShader(pack, "sh_world_model_simple_nodiscard.fsh", WorldModelFsh(false, false));
  AddShader(pack, "sh_world_model_shadow.vsh", kModelShadowVsh);
  AddShader(pack, "sh_world_model_shadow.fsh", ModelShadowFsh(false));
  AddShader(pack, "sh_world_model_shadow_blend.fsh", ModelShadowFsh(true));
  AddShader(pack, "sh_world_particles.vsh", kParticlesVsh);
  AddShader(pack, "sh_world_particles.fsh", head + kParticlesFsh);
  AddShader(pack, "sh_world_sky_plane.vsh", kSkyPlaneVsh);
  AddShader(pack, "sh_world_sky_plane.fsh", head + kSkyPlaneFsh);
  // Each terrain pair is built with the same switch, which keeps its varyings in step.
  AddShader(pack, "sh_world_terrain.vsh", TerrainVsh(true));
  AddShader(pack, "sh_world_terrain.fsh", TerrainFsh(true));
  AddShader(pack, "sh_world_terrain_simple.vsh", TerrainVsh(false));
  AddShader(pack, "sh_world_terrain_simple.fsh", TerrainFsh(false));
  AddShader(pack, "sh_world_terrain_underwater.vsh", kTerrainUnderwaterVsh);
  AddShader(pack, "sh_world_terrain_underwater.fsh", head + kTerrainUnderwaterFsh);
  AddShader(pack, "sh_world_water.vsh", kWaterVsh);
  AddShader(pack, "sh_world_water.fsh", WaterFsh(true));
  // The same vertex text under a second name, so that the program seen from below has a full pair
  // of files; the difference lies in the fragment text.
  AddShader(pack, "sh_world_water_underwater.vsh", kWaterVsh);
  AddShader(pack, "sh_world_water_underwater.fsh", WaterFsh(false));
  AddShader(pack, "sh_world_sprite.vsh", kSpriteVsh);
  AddShader(pack, "sh_world_sprite.fsh", SpriteFsh(true, false));
  // Neither switch is set: soft edges stay for blending, but pixels below the water level are
  // still discarded.
  AddShader(pack, "sh_world_sprite_blend.fsh", SpriteFsh(false, false));
  AddShader(pack, "sh_world_sprite_blend_nobranch.vsh", kSpriteVsh);
  AddShader(pack, "sh_world_sprite_blend_nobranch.fsh", SpriteFsh(false, true));
  AddShader(pack, "sh_world_grass.vsh", GrassVsh());
  AddShader(pack, "sh_world_grass.fsh", GrassFsh(true, false));
  AddShader(pack, "sh_world_grass_blend.fsh", GrassFsh(false, false));
  AddShader(pack, "sh_world_grass_blend_nobranch.vsh", GrassVsh());
  AddShader(pack, "sh_world_grass_blend_nobranch.fsh", GrassFsh(false, true));

  // The named textures.
  pack.Add("textures/white.tga", Tga(8, 8, 32, [](int, int) { return Rgba(255, 255, 255, 255); }));
  pack.Add("textures/vignette_screen.tga", Tga(64, 64, 32, [](int x, int y) {
             // Doubled coordinates put the centre between pixels 31 and 32: dx runs from -63 to 63
             // in odd steps, so the picture is symmetric.
             int dx = x * 2 - 63, dy = y * 2 - 63;
             int d = dx * dx + dy * dy;  // 0 .. 7938
             // 3969 is 63 squared, the circle that touches the middle of the edges. Inside it the
             // picture is clear, and from there alpha rises to 255 in the corners, where d is
             // 7938.
             unsigned a = static_cast<unsigned>(d > 3969 ? (d - 3969) * 255 / 3969 : 0);
             return Rgba(0, 0, 0, a > 255 ? 255 : a);
           }));
  pack.Add("textures/binoculars.tga", Tga(64, 32, 32, [](int x, int y) {
             auto inside = [](int cx, int px, int py) {
               int dx = px - cx, dy = py - 16;
               return dx * dx + dy * dy < 15 * 15;
             };
             // Two clear circles around x = 16 and x = 47 in opaque black. The comparison is
             // strict, so the columns 31 and 32 between them stay black.
             return Rgba(0, 0, 0, inside(16, x, y) || inside(47, x, y) ? 0 : 255);
           }));
  pack.Add("textures/particle.tga", Tga(16, 16, 32, [](int x, int y) {
             int dx = x * 2 - 15, dy = y * 2 - 15;
             int d = dx * dx + dy * dy;
             // Alpha falls with the square of the distance, from 253 at the four middle pixels (d
             // = 2) to 0 from d = 225 on. The test keeps the value from going negative before it
             // becomes unsigned.
             unsigned a = static_cast<unsigned>(d >= 225 ? 0 : 255 - d * 255 / 225);
             return Rgba(255, 255, 255, a);
           }));
  pack.Add("textures/photoframe.tga", Tga(64, 32, 32, [](int x, int y) {
             // A white frame three pixels wide, columns 0 to 2 and 61 to 63, rows 0 to 2 and 29 to
             // 31, around a clear middle.
             bool border = x < 3 || y < 3 || x >= 61 || y >= 29;
             return border ? Rgba(255, 255, 255, 255) : Rgba(0, 0, 0, 0);
           }));
  pack.Add("textures/detailmap_default.tga", Tga(32, 32, 24, [](int x, int y) {
             // Values run from 120 to 136, close around the neutral mid grey: doubled in the
             // shaders they scale a colour by about 0.94 to 1.07.
             unsigned v = static_cast<unsigned>(120 + ((x * 7 + y * 13) % 17));
             return Rgba(v, v, v, 255);
           }));

  // An ETC1 texture in a PKM file: 8 x 8 pixels, four solid blocks.
  Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
  pkm.push_back(0);
  pkm.push_back(8);  // padded width, big-endian
  pkm.push_back(0);
  pkm.push_back(8);  // padded height
  // The real size follows the padded one. Here both are 8, since 8 is already a multiple of the
  // 4-pixel block.
  pkm.push_back(0);
  pkm.push_back(8);
  pkm.push_back(0);
  pkm.push_back(8);
  // Each block covers 4 x 4 pixels in 8 bytes, so 8 x 8 pixels need exactly four, going left to
  // right and then down: red and green above, blue and grey below.
  Etc1SolidBlock(pkm, 31, 0, 0);
  Etc1SolidBlock(pkm, 0, 31, 0);
  Etc1SolidBlock(pkm, 0, 0, 31);
  Etc1SolidBlock(pkm, 16, 16, 16);
  pack.Add("textures/sample_etc1.pkm", std::move(pkm));

  // A vdt texture: 4 x 2 RGBA pixels, rows top first.
  Bytes vdt;
  // Width, height and the bits of a pixel make a header of 5 bytes; with 8 pixels of 4 bytes the
  // file has 37.
  Put16(vdt, 4);
  Put16(vdt, 2);
  vdt.push_back(32);
  const std::uint8_t vdtPixels[2][4][4] = {
      {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}},
      {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 0, 255}, {0, 255, 255, 128}},
  };
  // Bytes go out in the order red, green, blue, alpha, unlike the BGRA of the TGA files. The
  // references keep px an array of four bytes, which is what makes px + 4 its end.
  for (const auto& row : vdtPixels)
    for (const auto& px : row) vdt.insert(vdt.end(), px, px + 4);
  pack.Add("textures/sample_rgba.vdt", std::move(vdt));
}

}  // namespace samplepack
