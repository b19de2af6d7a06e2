// The shader API that every game shader gets: the rule that finds the
// shader's main and renames it, and the two texts appended after it, whose
// new main runs the shader's own code and then bends the vertex position
// or grades the colour by the values of sl_v and sl_f. With both arrays at
// zero the additions change nothing.
#include <epoxy/gl.h>

#include <cstring>

#include "Port/Render/Shaders.h"

namespace {

// Appended vertex code. sl_depth is written before the sl_v[0].x switch, so fragments get a depth
// even with the effects off. Shifts are multiplied by sl_w because the later divide by w would
// otherwise shrink them with distance; a w near zero becomes 0.001 so that sl_p.xy / sl_w stays
// finite. The order counts: rotation, stretch, shake, then the snap to a grid, which therefore
// rounds the final place. With a snap of 100, an x of 0.123 after the divide becomes floor(12.3 +
// 0.5) / 100 = 0.12.
const char* const kVertexApi = R"(

// ---- the port's shader API (src/Port/Render/Shaders) ----
uniform highp vec4 sl_v[4];
varying highp float sl_depth;
void main() {
  sl_orig_main();
  sl_depth = gl_Position.w;
  if (sl_v[0].x > 0.5) {
    highp vec4 sl_p = gl_Position;
    highp float sl_w = abs(sl_p.w) < 0.001 ? 0.001 : sl_p.w;
    highp vec2 sl_s = clamp(sl_p.xy / sl_w, -4.0, 4.0);
    highp float sl_far = clamp(sl_w, 0.0, 60000.0);
    if (sl_v[1].z != 0.0) sl_p.y -= sl_v[1].z * 0.00002 * sl_far * sl_w;
    if (sl_v[3].x > 0.0) sl_p.y -= sl_v[3].x * (0.5 + 0.5 * sin(9.0 * sl_s.x + sl_v[1].x)) * 0.25 * sl_w;
    if (sl_v[0].z > 0.0) sl_p.y += sl_v[0].z * 0.1 * sin(sl_s.x * sl_v[0].w + sl_v[0].y) * sl_w;
    highp float sl_a = sl_v[3].y * sl_far * 0.00005 + sl_v[1].w;
    if (sl_a != 0.0) {
      highp float sl_c = cos(sl_a);
      highp float sl_n = sin(sl_a);
      sl_p.xy = vec2(sl_c * sl_p.x - sl_n * sl_p.y, sl_n * sl_p.x + sl_c * sl_p.y);
    }
    sl_p.x *= sl_v[2].x;
    sl_p.y *= sl_v[2].y;
    sl_p.x += sl_v[2].z * sl_w;
    sl_p.y += sl_v[2].w * sl_w;
    if (sl_v[1].y > 0.0) sl_p.xy = floor(sl_p.xy / sl_w * sl_v[1].y + 0.5) / sl_v[1].y * sl_w;
    gl_Position = sl_p;
  }
}
)";

// Appended fragment code. Each step of sl_fx works on the last one's result, so moving a step
// changes the picture; alpha passes through untouched. The divisions by gamma, depth range and
// sonar width rely on the lower limits set in Shaders_PackParams. Colours are raised to at least 0
// before pow, which is undefined for negative bases. The vision mode arrives as a float and is
// compared at halves, so mode 3 lands in m < 3.5. Posterize 4 without dither turns 0.4 into
// floor(0.4 * 3 + 0.5) / 3 = 0.333.
const char* const kFragmentApi = R"(

// ---- the port's shader API (src/Port/Render/Shaders) ----
#ifdef GL_FRAGMENT_PRECISION_HIGH
#define SL_P highp
#else
#define SL_P mediump
#endif
uniform SL_P vec4 sl_f[9];
varying SL_P float sl_depth;
float sl_hash(SL_P vec2 p) {
  SL_P vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float sl_luma(vec3 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
vec3 sl_hue(vec3 c, float a) {
  float y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  float i = 0.596 * c.r - 0.274 * c.g - 0.322 * c.b;
  float q = 0.211 * c.r - 0.523 * c.g + 0.312 * c.b;
  float h = atan(q, i) + a;
  float ch = length(vec2(i, q));
  float i2 = ch * cos(h);
  float q2 = ch * sin(h);
  return vec3(y + 0.956 * i2 + 0.621 * q2, y - 0.272 * i2 - 0.647 * q2, y - 1.106 * i2 + 1.703 * q2);
}
vec3 sl_hsv(float h) { return clamp(abs(mod(6.0 * h + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }
vec3 sl_thermal(float t) {
  vec3 c = mix(vec3(0.0, 0.0, 0.1), vec3(0.25, 0.0, 0.6), smoothstep(0.0, 0.25, t));
  c = mix(c, vec3(0.9, 0.0, 0.4), smoothstep(0.2, 0.45, t));
  c = mix(c, vec3(1.0, 0.55, 0.0), smoothstep(0.4, 0.7, t));
  return mix(c, vec3(1.0, 1.0, 0.7), smoothstep(0.65, 1.0, t));
}
float sl_b2(vec2 a) {
  a = floor(a);
  return fract(0.5 * a.x + 0.75 * a.y * a.y);
}
float sl_b4(vec2 a) {
  a = mod(floor(a), 4.0);
  return 0.25 * sl_b2(0.5 * a) + sl_b2(a);
}
vec4 sl_fx(vec4 src) {
  vec3 c = src.rgb * pow(2.0, sl_f[0].z);
  float t = sl_f[3].x;
  c *= vec3(1.0 + 0.3 * t, 1.0 + 0.05 * t, 1.0 - 0.3 * t);
  c = mix(c, c * sl_f[2].rgb * 1.6, sl_f[2].a);
  if (sl_f[1].w != 0.0) c = sl_hue(c, sl_f[1].w);
  c = mix(vec3(sl_luma(c)), c, sl_f[1].z);
  c = (c - 0.5) * sl_f[1].y + 0.5 + sl_f[1].x;
  c = pow(max(c, 0.0), vec3(1.0 / sl_f[0].w));
  float m = sl_f[4].x;
  if (m > 0.5) {
    float l = sl_luma(c);
    vec3 e;
    if (m < 1.5) e = vec3(0.15, 1.0, 0.25) * (2.2 * l + 0.3 * sl_hash(gl_FragCoord.xy + 97.0 * sl_f[0].y));
    else if (m < 2.5) e = sl_thermal(clamp(1.5 * l, 0.0, 1.0));
    else if (m < 3.5) e = vec3(1.0 - clamp(sl_depth / sl_f[8].z, 0.0, 1.0));
    else if (m < 4.5) e = sl_hsv(fract(sl_depth / 3000.0 - sl_f[8].w)) * (0.35 + l);
    else if (m < 5.5) e = mix(vec3(0.02, 0.07, 0.28), vec3(0.65, 0.85, 1.0), smoothstep(0.05, 0.6, l));
    else e = vec3(0.0, 1.0, 0.35) * l * (0.85 + 0.15 * sin(sl_f[8].y + 0.7 * mod(gl_FragCoord.y, 9.0)));
    c = mix(c, e, sl_f[4].y);
  }
  if (sl_f[4].w > 0.5) {
    float l = max(sl_luma(c), 0.001);
    c = c * (floor(l * sl_f[4].w + 0.5) / sl_f[4].w) / l;
  }
  if (sl_f[3].y > 1.5) {
    float d = (sl_b4(gl_FragCoord.xy) - 0.5) * sl_f[4].z;
    c = floor(c * (sl_f[3].y - 1.0) + 0.5 + d) / (sl_f[3].y - 1.0);
  }
  if (sl_f[3].z > 0.0) {
    float l = sl_luma(c);
    c = mix(c, vec3(1.2 * l, 0.95 * l, 0.65 * l), sl_f[3].z);
  }
  c = mix(c, 1.0 - c, sl_f[3].w);
  if (sl_f[5].a > 0.0) c = mix(c, sl_f[5].rgb, smoothstep(sl_f[6].x, sl_f[6].y, sl_depth) * sl_f[5].a);
  if (sl_f[7].a > 0.0) {
    float ring = 1.0 - clamp(abs(sl_depth - sl_f[6].z) / sl_f[6].w, 0.0, 1.0);
    c = c + sl_f[7].rgb * ring * ring * sl_f[7].a;
  }
  c = c * (1.0 + sl_f[8].x);
  return vec4(c, src.a);
}
void main() {
  sl_orig_main();
  if (sl_f[0].x > 0.5) gl_FragColor = sl_fx(gl_FragColor);
}
)";

// Leaves out line breaks, so FindMain accepts "void" and "main" only when they stand on the same
// line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The position of the "main" of the shader's main definition, or npos.
std::size_t FindMain(const std::string& s) {
  // Tries each "main" in turn and returns the first that fits. The blank required before it rules
  // out words such as "domain", and a match at position 0 has no room for a "void".
  for (std::size_t at = s.find("main"); at != std::string::npos; at = s.find("main", at + 1)) {
    if (at == 0 || !IsBlank(s[at - 1])) continue;
    // Searches backwards for the nearest "void"; anything but blanks between it and "main" means
    // that it belongs to something else, as in "void f() { int main".
    const std::size_t v = s.rfind("void", at);
    if (v == std::string::npos) continue;
    bool blanks = true;
    for (std::size_t k = v + 4; k < at; ++k) blanks = blanks && IsBlank(s[k]);
    if (!blanks) continue;
    std::size_t k = at + 4;
    while (k < s.size() && IsSpace(s[k])) ++k;
    if (k < s.size() && s[k] == '(') return at;
  }
  return std::string::npos;
}

bool HasVersionLine(const std::string& s) {
  std::size_t k = 0;
  while (k < s.size() && IsSpace(s[k])) ++k;
  // The position is at most the text's size, so compare cannot throw, and a text shorter than the
  // directive simply compares unequal.
  return s.compare(k, 8, "#version") == 0;
}

}  // namespace

// Renames the shader's main where it stands and puts the new code behind it, so the shader's own
// lines keep their numbers in compiler messages. A text without a recognised main comes back
// unchanged, with found set to false; found may be null.
std::string Shaders_InjectApi(const std::string& source, bool fragment, bool* found) {
  const std::size_t at = FindMain(source);
  if (found) *found = at != std::string::npos;
  if (at == std::string::npos) return source;
  std::string text;
  // The 8 is the growth from the rename: "sl_orig_main" has 12 characters and "main" has 4.
  text.reserve(source.size() + std::strlen(fragment ? kFragmentApi : kVertexApi) + 8);
  text.append(source, 0, at);
  text += "sl_orig_main";
  text.append(source, at + 4, std::string::npos);
  text += fragment ? kFragmentApi : kVertexApi;
  return text;
}

// Makes texts in the ES shading language acceptable to a desktop context. A text with its own
// version line is left alone, since a second one would be an error, and an ES context needs no
// change.
std::string Shaders_ForContext(const std::string& text) {
  if (!epoxy_is_desktop_gl() || HasVersionLine(text)) return text;
  // epoxy gives the version as ten times the major plus the minor, so 41 is OpenGL 4.1, where ES2
  // compatibility became core. Older contexts need the extension; without it the text goes out as
  // it is.
  const bool esLanguage = epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
  if (!esLanguage) return text;
  // The version directive has to come before all other code. The #line after it restarts the
  // count, so the added lines do not push the shader's own line numbers up.
  return "#version 100\n#line 1\n" + text;
}
