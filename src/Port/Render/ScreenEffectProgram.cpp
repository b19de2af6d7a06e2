// The screen-effect program: the game's finished frame in u_tex, its size
// in u_res and the effects' numbers in u_p (packed by the shader
// parameters). Each effect whose number is off is skipped with its
// texture reads; the noise is an arithmetic hash, since some drivers give
// NaN for the sine of large numbers.
#include "Port/Render/ScreenEffectProgram.h"

// Bends the texture coordinate first, then gathers colour from the frame, then grades that colour,
// so the order of the steps decides how effects combine. The vertex stage maps the quad's corners
// from -1..1 to 0..1. Sampling effects after the first read go back to the source texture at the
// bent coordinate, so they do not see what earlier colour steps did to neighbouring pixels. With
// all 28 numbers at zero each effect is skipped and the result is a plain copy with alpha 1, which
// the screen-effect stage relies on.
const char* const kScreenEffectVertex = R"(attribute vec2 a_pos;
varying vec2 v_uv;
void main() {
  v_uv = a_pos * 0.5 + 0.5;
  gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

// GLSL ES has no default float precision in fragment shaders, hence the opening block. Pixel sizes
// up to 1 count as off; pixelate 8 moves x = 13 to the cell centre (1 + 0.5) * 8 = 12. For
// halftone, cuv is the cell's centre and gives one colour per cell, while uv keeps the place
// inside the cell to shape the dot. With 6 segments the kaleidoscope folds 50 degrees to min(50,
// 60 - 50) = 10, with x scaled by the aspect ratio around it to keep angles true. Barrel pixels
// outside the image turn black and skip all later steps.
const char* const kScreenEffectFragment = R"(#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
uniform sampler2D u_tex;
uniform vec2 u_res;
uniform vec4 u_p[7];
varying vec2 v_uv;

vec3 tex(vec2 p) { return texture2D(u_tex, p).rgb; }
float luma(vec3 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
float hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
vec3 toYiq(vec3 c) {
  return vec3(0.299 * c.r + 0.587 * c.g + 0.114 * c.b, 0.596 * c.r - 0.274 * c.g - 0.322 * c.b,
              0.211 * c.r - 0.523 * c.g + 0.312 * c.b);
}
vec3 fromYiq(vec3 c) {
  return vec3(c.x + 0.956 * c.y + 0.621 * c.z, c.x - 0.272 * c.y - 0.647 * c.z, c.x - 1.106 * c.y + 1.703 * c.z);
}
vec3 vhsSample(vec2 p, vec2 px) {
  float y = (toYiq(tex(p - vec2(px.x, 0.0))).x + toYiq(tex(p)).x + toYiq(tex(p + vec2(px.x, 0.0))).x) / 3.0;
  vec2 iq = vec2(0.0);
  for (int i = 0; i < 8; ++i) iq += toYiq(tex(p - vec2((1.6 * float(i) + 3.0) * px.x, 0.0))).yz;
  return fromYiq(vec3(y, 1.15 * iq / 8.0));
}

void main() {
  float t = u_p[5].z;
  vec2 px = 1.0 / u_res;
  vec2 uv = v_uv;
  bool vhs = u_p[6].w > 0.5;
  float vhsBand = 0.0;
  vec2 win = gl_FragCoord.xy;
  if (vhs) {
    float y = v_uv.y;
    uv.x += sin(2.5 * y + 1.3 * t) * 0.0012 + sin(90.0 * y + 7.0 * t) * 0.0003;
    uv.x += (hash(vec2(floor(200.0 * y), floor(24.0 * t))) - 0.5) * 0.0016;
    float band = fract(0.07 * t) * 1.3 - 0.15;
    vhsBand = 1.0 - smoothstep(0.0, 0.04, abs((1.0 - y) - band));
    uv.x += vhsBand * (hash(vec2(floor(300.0 * y), floor(30.0 * t))) - 0.5) * 0.035;
    float bottom = 1.0 - smoothstep(0.0, 0.035, y);
    uv.x += bottom * (0.025 + 0.024 * (hash(vec2(floor(400.0 * y), floor(60.0 * t))) - 0.5));
  }
  if (u_p[4].x > 0.5 && uv.x > 0.5) uv.x = 1.0 - uv.x;
  if (u_p[4].y > 0.5) uv.y = 1.0 - uv.y;
  float segments = u_p[4].w;
  if (segments > 1.5) {
    vec2 c = uv - 0.5;
    c.x *= u_res.x / u_res.y;
    float seg = 6.2831853 / segments;
    float a = mod(atan(c.y, c.x) + 0.1 * t, seg);
    a = min(a, seg - a);
    c = vec2(cos(a), sin(a)) * length(c);
    c.x *= u_res.y / u_res.x;
    uv = c + 0.5;
  }
  float barrel = u_p[1].x;
  if (barrel != 0.0) {
    vec2 c = uv - 0.5;
    uv = 0.5 + c * (1.0 + 1.5 * barrel * dot(c, c)) / (1.0 + 0.2 * barrel);
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
      gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
      return;
    }
  }
  float haze = u_p[3].y;
  if (haze > 0.0) uv += vec2(sin(40.0 * uv.y + 3.0 * t), cos(30.0 * uv.x + 2.3 * t)) * haze * 0.004;
  float jitter = u_p[3].x;
  if (jitter > 0.0)
    uv.x += (hash(vec2(floor(240.0 * uv.y), floor(15.0 * t))) - 0.5) * jitter * 0.012 +
            sin(8.0 * uv.y + 2.0 * t) * jitter * 0.004;
  float pixelate = u_p[0].x;
  if (pixelate > 1.0) uv = (floor(uv * u_res / pixelate) + 0.5) * pixelate / u_res;
  float halftone = u_p[5].x;
  vec2 cuv = uv;
  if (halftone > 1.0) cuv = (floor(uv * u_res / halftone) + 0.5) * halftone / u_res;

  vec3 col;
  float chromatic = u_p[0].w;
  if (vhs) {
    col = vhsSample(cuv, px);
  } else if (chromatic > 0.0) {
    vec2 d = (cuv - 0.5) * chromatic * px * 2.0;
    col = vec3(tex(cuv + d).r, tex(cuv).g, tex(cuv - d).b);
  } else {
    col = tex(cuv);
  }
  float blur = u_p[0].y;
  if (blur > 0.0) {
    vec2 o = px * blur;
    vec3 s = col * 4.0;
    s += 2.0 * (tex(cuv + vec2(o.x, 0.0)) + tex(cuv - vec2(o.x, 0.0)) + tex(cuv + vec2(0.0, o.y)) +
                tex(cuv - vec2(0.0, o.y)));
    s += tex(cuv + o) + tex(cuv - o) + tex(cuv + vec2(o.x, -o.y)) + tex(cuv + vec2(-o.x, o.y));
    col = s / 16.0;
  }
  float zoomBlur = u_p[3].w;
  if (zoomBlur > 0.0) {
    vec2 dir = (cuv - 0.5) * zoomBlur * 0.03;
    vec3 s = col;
    for (int i = 1; i <= 7; ++i) s += tex(cuv - float(i) * dir);
    col = s / 8.0;
  }
  float ghost = u_p[3].z;
  if (ghost > 0.0) col = mix(col, tex(cuv + vec2(ghost * px.x, 0.3 * ghost * px.y)), 0.5);
  float sharpen = u_p[0].z;
  if (sharpen > 0.0)
    col += (4.0 * tex(cuv) - tex(cuv + vec2(px.x, 0.0)) - tex(cuv - vec2(px.x, 0.0)) - tex(cuv + vec2(0.0, px.y)) -
            tex(cuv - vec2(0.0, px.y))) * sharpen;
  float bloom = u_p[2].z;
  if (bloom > 0.0) {
    vec3 s = vec3(0.0);
    for (int i = 0; i < 16; ++i) {
      float a = 0.3927 * float(i);
      float r = 5.0 + 7.0 * mod(float(i), 3.0);
      s += max(tex(cuv + vec2(cos(a), sin(a)) * px * r) - u_p[2].w, 0.0);
    }
    col += s / 16.0 * bloom * 3.0;
  }
  float outlines = u_p[2].x;
  if (outlines > 0.0) {
    float tl = luma(tex(cuv + vec2(-px.x, px.y)));
    float tc = luma(tex(cuv + vec2(0.0, px.y)));
    float tr = luma(tex(cuv + vec2(px.x, px.y)));
    float ml = luma(tex(cuv + vec2(-px.x, 0.0)));
    float mr = luma(tex(cuv + vec2(px.x, 0.0)));
    float bl = luma(tex(cuv + vec2(-px.x, -px.y)));
    float bc = luma(tex(cuv + vec2(0.0, -px.y)));
    float br = luma(tex(cuv + vec2(px.x, -px.y)));
    float gx = tr + 2.0 * mr + br - tl - 2.0 * ml - bl;
    float gy = tl + 2.0 * tc + tr - bl - 2.0 * bc - br;
    col = mix(col, u_p[6].rgb, smoothstep(u_p[2].y, u_p[2].y + 0.15, length(vec2(gx, gy))) * outlines);
  }
  if (halftone > 1.0) {
    vec2 cell = fract(uv * u_res / halftone) - 0.5;
    float r = 0.08 + 0.62 * sqrt(clamp(1.0 - luma(col), 0.0, 1.0));
    col = mix(0.85 * col, vec3(0.96, 0.94, 0.88), smoothstep(r - 0.06, r + 0.06, length(cell)));
  }
  float scanlines = u_p[1].w;
  if (scanlines > 0.0) {
    float row = mod(floor(win.y), 3.0) < 1.0 ? 1.0 : 0.0;
    col *= 1.0 - scanlines * (0.55 * row + 0.08 * (0.5 + 0.5 * sin(6.0 * v_uv.y - 2.0 * t)));
  }
  float crt = u_p[5].y;
  if (crt > 0.0) {
    float m = mod(floor(win.x), 3.0);
    vec3 mask = m < 1.0 ? vec3(1.0, 0.35, 0.35) : (m < 2.0 ? vec3(0.35, 1.0, 0.35) : vec3(0.35, 0.35, 1.0));
    col = mix(col, col * mask * 1.7, crt);
  }
  float grain = u_p[1].z;
  if (grain > 0.0) col += (hash(win + fract(7.0 * t) * 311.0) - 0.5) * grain * 0.4;
  float vignette = u_p[1].y;
  if (vignette > 0.0) col *= 1.0 - vignette * smoothstep(0.25, 0.8, 1.25 * length(v_uv - 0.5));
  if (vhs) {
    col = mix(vec3(luma(col)), col, 0.85) * vec3(1.03, 1.0, 0.94) * 0.9 + 0.05;
    if (mod(floor(win.y), 2.0) < 1.0) col *= 0.94;
    col += (hash(win + fract(9.0 * t) * 517.0) - 0.5) * 0.1;
    col += vhsBand * (0.06 + 0.6 * step(0.93, hash(vec2(floor(win.x / 5.0), floor(win.y) + floor(30.0 * t)))));
    float line = hash(vec2(floor(win.y), floor(20.0 * t)));
    if (line > 0.996) col += step(0.55, hash(vec2(floor(win.x / 24.0), 100.0 * line))) * 0.55;
    col *= 1.0 - 0.3 * smoothstep(0.35, 0.9, 1.2 * length(v_uv - 0.5));
  }
  float letterbox = u_p[4].z;
  if (letterbox > 0.0 && (v_uv.y < letterbox || v_uv.y > 1.0 - letterbox)) col = vec3(0.0);
  gl_FragColor = vec4(col, 1.0);
}
)";
