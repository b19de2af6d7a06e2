#pragma once
// The port's shader layer between the game's shader programs and the GL:
// it records every shader file with its texts, adds the shader API to each
// text and uploads the API's uniforms after a program is made current.

#include <string>

class GraphicsEffect;

// Records the file name + ".vsh" (".fsh" when fragment) with the text and
// returns the text to compile.
std::string Shaders_PrepareSource(const char* name, bool fragment, const char* source);
// The game's own text of a file that a mod's file replaces; empty otherwise.
std::string Shaders_ReadGameOwnSource(const char* name, bool fragment);
// Adds the program's record, or refreshes the record of the same GL program.
void Shaders_RegisterProgram(GraphicsEffect* effect, const char* vertexName, const char* fragmentName);
// Drops the record of an effect that failed to load and is being destroyed,
// so that nothing reaches it through the layer again.
void Shaders_ForgetProgram(GraphicsEffect* effect);
// Called right after the effect's program was made current.
void Shaders_SetApiUniforms(GraphicsEffect* effect);
