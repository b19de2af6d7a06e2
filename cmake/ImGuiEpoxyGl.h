// Included first into Dear ImGui's OpenGL 3 back end (built for OpenGL ES
// 2.0): its GL calls go through libepoxy, which serves both an ES 2.0
// context and a desktop GL 2.1 compatibility context, instead of binding to
// libGLESv2 directly. The back end's ES 2.0 path is the one both kinds can
// run: no vertex array objects, no sampler objects, GLSL 100/120 shaders.
#pragma once
#include <epoxy/gl.h>
// The back end includes <GLES2/gl2.h> for ES 2.0; epoxy already declared
// everything it holds.
#define __gles2_gl2_h_ 1
// ES 2.0 has no row length for uploads: the back end then copies each
// updated rectangle into a packed buffer, which desktop GL takes as well.
#undef GL_UNPACK_ROW_LENGTH
