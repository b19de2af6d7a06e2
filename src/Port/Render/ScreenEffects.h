#pragma once
// The screen effects and post shaders around the game's frame: the game
// draws into an off-screen framebuffer while they are active, which is then
// drawn to the window through the screen-effect program and each enabled
// post shader, the two off-screen targets taking turns as source and
// destination. Also the helpers that compile and link programs from text.

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

// Before the game's frame: packs the parameters and binds the off-screen
// target when effects or post shaders are on.
void ScreenEffects_BeginFrame(SDL_Window* window);
// After the game's frame, before the overlay: draws the target to the window.
void ScreenEffects_EndFrame();
// Builds the screen-effect program; false (with a line on the error stream)
// when it does not build.
bool ScreenEffects_BuildProgram();
void ScreenEffects_FreeTargets();
// For the tests, whose frames live in a GL context each: frees the targets
// and the screen-effect program while their context is current, so that
// the next context builds its own, as in a new process.
void ScreenEffects_ResetForTest();
// The full-screen draws of the last frame (0 when it was not redirected).
int ScreenEffects_LastDrawCount();

// A compiled shader of the type, or 0 with the compiler's message in error.
GLuint Shaders_CompileShader(GLenum type, const std::string& source, std::string* error);
// Links the program keeping its active attributes where they are; false
// with the linker's message in error.
bool Shaders_LinkProgram(GLuint program, std::string* error);
// A linked program of the two stages with a_pos at location 0, or 0.
GLuint Shaders_BuildProgram(const std::string& vertex, const std::string& fragment, std::string* error);

// Post shaders: a mod's fragment text over the whole frame after the
// screen effects, in the order they were added.
// The new shader's id (from 1), or 0 with the error text.
int Shaders_AddPostShader(const std::string& fragmentText, int owner, const std::string& label, std::string* error);
bool Shaders_RemovePostShader(int id);
bool Shaders_IsPostShaderEnabled(int id);
bool Shaders_SetPostShaderEnabled(int id, bool enabled);
bool Shaders_SetPostShaderUniform(int id, const std::string& name, const float* values, int count,
                                  std::string* error);
// The owner of the post shader, -1 when there is none of that id.
int Shaders_FindPostShader(int id);
// The ids of the post shaders, in chain order.
std::vector<int> Shaders_PostShaderIds();
