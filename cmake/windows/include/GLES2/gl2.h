// Dear ImGui's OpenGL back end, built for ES 2.0, includes this header;
// cmake/ImGuiEpoxyGl.h has already declared everything through libepoxy.
// mingw-w64 ships no GLES headers, so the Windows build finds this one.
#pragma once
#include <epoxy/gl.h>
