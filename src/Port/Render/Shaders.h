#pragma once
// The port's shader layer between the game's shader programs and the GL:
// it records every shader file with its texts, adds the shader API to each
// text, uploads the API's uniforms after a program is made current, and
// lets scripts read, replace and revert the files and switch the API's
// effects per kind of geometry.

#include <string>
#include <vector>

#include "Port/Render/ShaderParams.h"

class GraphicsEffect;

// The kinds of geometry a program draws; the API's effects are switched per kind.
enum DrawTarget : int {
  kDrawTerrain = 0,
  kDrawWater = 1,
  kDrawModels = 2,
  kDrawPlants = 3,
  kDrawSky = 4,
  kDrawParticles = 5,
  kDrawShadows = 6,
  kDrawInterface = 7,
};
inline constexpr int kDrawTargetCount = 8;
inline const char* const kDrawTargetNames[kDrawTargetCount] = {"terrain",   "water",     "models",  "plants",
                                                                "sky",       "particles", "shadows", "interface"};

struct ShaderProgramInfo {
  std::string effectName;
  std::string vertexFile;
  std::string fragmentFile;
  int target;
};

// The shader's main renamed to sl_orig_main and the stage's API text
// appended; an unchanged copy with *found false when no main is recognised.
std::string Shaders_InjectApi(const std::string& source, bool fragment, bool* found);
// The text as this context compiles a game shader: in a desktop context
// that runs GLSL ES 1.00 a text without a version line gets "#version 100"
// (and its own line numbers kept), so that the game's shaders are the same
// language in both kinds of context. Unchanged in an ES context.
std::string Shaders_ForContext(const std::string& text);

// Records the file name + ".vsh" (".fsh" when fragment) with the text and
// returns the text to compile.
std::string Shaders_PrepareSource(const char* name, bool fragment, const char* source);
// Whether the programs of the file run the API's code now. Until the
// effects are first needed for a program it runs its texts as they stand.
bool Shaders_FileRunsApi(const char* name, bool fragment);
// How the game's start built the file: with the API's code, and whether its
// text compiles with it at all.
void Shaders_NoteBuild(const char* name, bool fragment, bool withApi, bool apiRefused);
// Once a frame after the parameters were packed: while they differ from
// their defaults, the files of every program of a switched-on target are
// built again with the API's code (once; each stays so).
void Shaders_BuildEffectsWhereNeeded();
// The game's own text of a file that a mod's file replaces; empty otherwise.
std::string Shaders_ReadGameOwnSource(const char* name, bool fragment);
// Adds the program's record, or refreshes the record of the same GL program.
void Shaders_RegisterProgram(GraphicsEffect* effect, const char* vertexName, const char* fragmentName);
// Drops the record of an effect that failed to load and is being destroyed,
// so that nothing reaches it through the layer again.
void Shaders_ForgetProgram(GraphicsEffect* effect);
// Called right after the effect's program was made current.
void Shaders_SetApiUniforms(GraphicsEffect* effect);

// The script library's operations.
std::vector<std::string> Shaders_ListShaderFiles();
bool Shaders_FindShaderFile(const std::string& file);
std::string Shaders_GetShaderSource(const std::string& file);
std::string Shaders_GetOriginalSource(const std::string& file);
bool Shaders_SetShaderSource(const std::string& file, const std::string& source, int ownerMod, std::string* error);
bool Shaders_RevertShaderFile(const std::string& file, std::string* error);
// Parameters, switches, post shaders and every replaced file back to the start.
void Shaders_RevertAll();
std::vector<ShaderProgramInfo> Shaders_ListPrograms();
// The switch byte of a draw target (0 to 7): 1 = the API's effects apply.
unsigned char* Shaders_TargetFlag(int target);
void Shaders_ResetTargets();

// For the tests, whose programs live in a GL context each: the layer as a
// new process finds it, with no files recorded, no post shaders and the
// parameters and switches at their defaults. The post shaders' context is
// current, and the game's programs were deleted before.
void Shaders_ResetForTest();
