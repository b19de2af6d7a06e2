// The shader layer's records: every shader file the game compiles with its
// original and current text, every program with its draw target, the
// per-program upload of the API uniforms, and the scripts' live recompiles
// and reverts.
#include "Port/Render/Shaders.h"

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/Render/ScreenEffects.h"

namespace {

struct ShaderFile {
  std::string original;
  std::string current;
  int ownerMod = -1;
  // The file's programs run the API's code; until the effects are first
  // needed for one of them they run the text as it stands, which draws the
  // same picture (the API's code with zeros changes nothing) at a fraction
  // of the cost in a software renderer, where a branch on a uniform still
  // runs both of its sides.
  bool withApi = false;
  // Its text does not compile or link with the API's code: its programs
  // never get the effects.
  bool apiRefused = false;
};

struct ShaderProgramRecord {
  GraphicsEffect* effect = nullptr;
  std::string vertexName;
  std::string fragmentName;
  int target = kDrawModels;
  GLint slV = -2;
  GLint slF = -2;
  bool valuesApplied = false;
};

constexpr unsigned char kDefaultTargets[kDrawTargetCount] = {1, 1, 1, 1, 1, 1, 0, 0};

std::map<std::string, ShaderFile> g_files;
std::vector<ShaderProgramRecord> g_programs;
std::unordered_map<GLuint, std::size_t> g_programIndex;
unsigned char g_targets[kDrawTargetCount] = {1, 1, 1, 1, 1, 1, 0, 0};
// The draw targets whose programs all run the API's code (or cannot).
unsigned g_builtTargets = 0;
const float kZeros[36] = {};

std::string FileKey(const std::string& name, bool fragment) { return name + (fragment ? ".fsh" : ".vsh"); }

int TargetOf(const std::string& key) {
  auto has = [&](const char* part) { return key.find(part) != std::string::npos; };
  if (has("terrain")) return kDrawTerrain;
  if (has("water")) return kDrawWater;
  if (has("grass") || has("world_sprite")) return kDrawPlants;
  if (has("sky")) return kDrawSky;
  if (has("particles")) return kDrawParticles;
  if (has("shadow")) return kDrawShadows;
  if (has("gui") || has("compas")) return kDrawInterface;
  return kDrawModels;
}

void LookUpLocations(ShaderProgramRecord& r) {
  if (r.slV != -2) return;
  const GLuint program = r.effect->GetProgram();
  r.slV = glGetUniformLocation(program, "sl_v");
  r.slF = glGetUniformLocation(program, "sl_f");
}

void RebuildIndex() {
  g_programIndex.clear();
  for (std::size_t i = 0; i < g_programs.size(); ++i) g_programIndex[g_programs[i].effect->GetProgram()] = i;
}

// Compiles source for the programs of file f. With checkApi the text must
// compile with the API's code, and is built with it when the file's
// programs run the effects (else as it stands); without, it is built as it
// stands, as the game's start does for a game text that only compiles
// without the API.
GLuint CompileFor(ShaderFile& f, bool fragment, const std::string& source, bool checkApi, std::string* message) {
  const std::string plain = Shaders_ForContext(source);
  if (!checkApi) return Shaders_CompileShader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, plain, message);
  bool found = false;
  const std::string withApi = Shaders_ForContext(Shaders_InjectApi(source, fragment, &found));
  const GLuint shader = Shaders_CompileShader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, withApi, message);
  if (!shader || f.withApi || withApi == plain) return shader;
  // A text that leans on the API's own functions keeps the API's code.
  if (!TryCompileShader(shader, plain.c_str())) {
    TryCompileShader(shader, withApi.c_str());
    f.withApi = true;
  }
  return shader;
}

bool Recompile(const std::string& file, const std::string& source, int ownerMod, std::string* error,
               bool checkApi = true, bool quiet = false) {
  auto it = g_files.find(file);
  if (it == g_files.end()) {
    if (error) *error = "no shader file " + file + " is loaded";
    return false;
  }
  const bool fragment = file.size() > 4 && file.compare(file.size() - 4, 4, ".fsh") == 0;
  const std::string base = file.size() >= 4 ? file.substr(0, file.size() - 4) : file;
  std::string message;
  ShaderFile& f = it->second;
  const bool wasWithApi = f.withApi;
  const GLuint shader = CompileFor(f, fragment, source, checkApi, &message);
  if (!shader) {
    f.withApi = wasWithApi;
    if (error) *error = message;
    return false;
  }

  struct Relinked {
    ShaderProgramRecord* record;
    GLuint old;
  };
  std::vector<Relinked> done;
  bool failed = false;
  for (ShaderProgramRecord& r : g_programs) {
    if ((fragment ? r.fragmentName : r.vertexName) != base) continue;
    GraphicsEffect* e = r.effect;
    const GLuint old = fragment ? e->m_fragmentShader : e->m_vertexShader;
    if (old) glDetachShader(e->GetProgram(), old);
    glAttachShader(e->GetProgram(), shader);
    if (!Shaders_LinkProgram(e->GetProgram(), &message)) {
      // Back to the old shader for this program and every one done before it.
      std::string ignored;
      glDetachShader(e->GetProgram(), shader);
      if (old) glAttachShader(e->GetProgram(), old);
      Shaders_LinkProgram(e->GetProgram(), &ignored);
      for (const Relinked& d : done) {
        const GLuint program = d.record->effect->GetProgram();
        glDetachShader(program, shader);
        if (d.old) glAttachShader(program, d.old);
        Shaders_LinkProgram(program, &ignored);
      }
      failed = true;
      break;
    }
    done.push_back({&r, old});
  }
  if (failed) {
    glDeleteShader(shader);
    f.withApi = wasWithApi;
    if (error) *error = message;
    return false;
  }
  // The new shader is not flagged for deletion while it serves: a later
  // replacement detaches it and must be able to attach it again when that
  // replacement fails. Each old shader goes once, programs may share it.
  std::vector<GLuint> deleted;
  for (const Relinked& d : done) {
    GraphicsEffect* e = d.record->effect;
    if (d.old && std::find(deleted.begin(), deleted.end(), d.old) == deleted.end()) {
      glDeleteShader(d.old);
      deleted.push_back(d.old);
    }
    (fragment ? e->m_fragmentShader : e->m_vertexShader) = shader;
    e->ClearLocationCaches();
    d.record->slV = d.record->slF = -2;
    d.record->valuesApplied = false;
  }
  if (done.empty()) glDeleteShader(shader);
  f.current = source;
  f.ownerMod = ownerMod;
  if (!checkApi) {
    f.withApi = false;
    f.apiRefused = true;
  } else {
    f.apiRefused = false;
  }
  if (!quiet)
    std::fprintf(stderr, "veldrakken: shaders: %s compiled into %d program(s)\n", file.c_str(),
                 static_cast<int>(done.size()));
  return true;
}

}  // namespace

std::string Shaders_PrepareSource(const char* name, bool fragment, const char* source) {
  const std::string text = source ? source : "";
  if (name) {
    ShaderFile& f = g_files[FileKey(name, fragment)];
    f.original = f.current = text;
    f.ownerMod = -1;
  }
  bool found = false;
  return Shaders_ForContext(Shaders_InjectApi(text, fragment, &found));
}

bool Shaders_FileRunsApi(const char* name, bool fragment) {
  auto it = name ? g_files.find(FileKey(name, fragment)) : g_files.end();
  return it != g_files.end() && it->second.withApi;
}

void Shaders_NoteBuild(const char* name, bool fragment, bool withApi, bool apiRefused) {
  auto it = name ? g_files.find(FileKey(name, fragment)) : g_files.end();
  if (it == g_files.end()) return;
  it->second.withApi = withApi;
  it->second.apiRefused = apiRefused;
}

void Shaders_BuildEffectsWhereNeeded() {
  if (!Shaders_Packed().changed) return;
  unsigned wanted = 0;
  for (int t = 0; t < kDrawTargetCount; ++t)
    if (g_targets[t] == 1) wanted |= 1u << t;
  if ((wanted & ~g_builtTargets) == 0) return;
  // The vertex files first: a fragment with the API's code reads the depth
  // its vertex stage writes.
  // A fragment file's every program gets its vertex file with the API's
  // code too, whatever its target.
  std::vector<std::string> files[2];
  auto add = [&](int stage, const std::string& key) {
    auto it = g_files.find(key);
    if (it == g_files.end() || it->second.withApi || it->second.apiRefused) return;
    if (std::find(files[stage].begin(), files[stage].end(), key) == files[stage].end()) files[stage].push_back(key);
  };
  for (const ShaderProgramRecord& r : g_programs) {
    if (!(wanted & (1u << r.target))) continue;
    add(0, FileKey(r.vertexName, false));
    add(1, FileKey(r.fragmentName, true));
  }
  for (const ShaderProgramRecord& r : g_programs) {
    if (std::find(files[1].begin(), files[1].end(), FileKey(r.fragmentName, true)) != files[1].end())
      add(0, FileKey(r.vertexName, false));
  }
  for (const std::vector<std::string>& stage : files) {
    for (const std::string& key : stage) {
      ShaderFile& f = g_files[key];
      f.withApi = true;
      std::string error;
      if (Recompile(key, f.current, f.ownerMod, &error, true, true)) continue;
      f.withApi = false;
      f.apiRefused = true;
      std::fprintf(stderr, "veldrakken: shaders: %s does not build with the shader API's code, its effects are off: %s\n",
                   key.c_str(), error.c_str());
    }
  }
  g_builtTargets |= wanted;
}

std::string Shaders_ReadGameOwnSource(const char* name, bool fragment) {
  auto* loose = dynamic_cast<Port::LooseFilesManager*>(&FilesManager::GetInstance());
  if (!loose || !name) return {};
  std::string file = std::string(name) + (fragment ? ".fsh" : ".vsh");
  std::string path = loose->LookupPath(file);
  std::string gamePath = loose->GetFolder() + "/shaders/" + file;
  if (path.empty() || path == gamePath) return {};
  std::size_t size = 0;
  void* data = SDL_LoadFile(gamePath.c_str(), &size);
  if (!data) return {};
  std::string text(static_cast<const char*>(data), size);
  SDL_free(data);
  return text;
}

void Shaders_RegisterProgram(GraphicsEffect* effect, const char* vertexName, const char* fragmentName) {
  if (!effect || !vertexName || !fragmentName) return;
  ShaderProgramRecord r;
  r.effect = effect;
  r.vertexName = vertexName;
  r.fragmentName = fragmentName;
  r.target = TargetOf(r.vertexName + ":" + r.fragmentName);
  g_builtTargets &= ~(1u << r.target);
  auto it = g_programIndex.find(effect->GetProgram());
  if (it != g_programIndex.end()) {
    g_programs[it->second] = std::move(r);
    return;
  }
  g_programIndex[effect->GetProgram()] = g_programs.size();
  g_programs.push_back(std::move(r));
}

void Shaders_ForgetProgram(GraphicsEffect* effect) {
  auto it = g_programIndex.find(effect ? effect->GetProgram() : 0);
  if (it == g_programIndex.end() || g_programs[it->second].effect != effect) return;
  g_programs.erase(g_programs.begin() + static_cast<std::ptrdiff_t>(it->second));
  RebuildIndex();
}

void Shaders_SetApiUniforms(GraphicsEffect* effect) {
  auto it = g_programIndex.find(effect->GetProgram());
  if (it == g_programIndex.end()) return;
  ShaderProgramRecord& r = g_programs[it->second];
  const PackedShaderParams& packed = Shaders_Packed();
  if (packed.changed && g_targets[r.target] == 1) {
    LookUpLocations(r);
    if (r.slV >= 0) glUniform4fv(r.slV, 4, &packed.sl_v[0][0]);
    if (r.slF >= 0) glUniform4fv(r.slF, 9, &packed.sl_f[0][0]);
    r.valuesApplied = true;
  } else if (r.valuesApplied) {
    LookUpLocations(r);
    if (r.slV >= 0) glUniform4fv(r.slV, 4, kZeros);
    if (r.slF >= 0) glUniform4fv(r.slF, 9, kZeros);
    r.valuesApplied = false;
  }
}

std::vector<std::string> Shaders_ListShaderFiles() {
  std::vector<std::string> names;
  names.reserve(g_files.size());
  for (const auto& [name, file] : g_files) names.push_back(name);
  return names;
}

bool Shaders_FindShaderFile(const std::string& file) { return g_files.count(file) != 0; }

std::string Shaders_GetShaderSource(const std::string& file) {
  auto it = g_files.find(file);
  return it == g_files.end() ? std::string() : it->second.current;
}

std::string Shaders_GetOriginalSource(const std::string& file) {
  auto it = g_files.find(file);
  return it == g_files.end() ? std::string() : it->second.original;
}

bool Shaders_SetShaderSource(const std::string& file, const std::string& source, int ownerMod, std::string* error) {
  return Recompile(file, source, ownerMod, error);
}

namespace {

// The game's own text again: with the API, or else as it stands, the way
// the game's start built it, so that a script's text never stays in force
// after a revert for want of the API. The error is the one with the API.
bool RevertToOriginal(const std::string& file, const std::string& original, std::string* error) {
  std::string withApi;
  if (Recompile(file, original, -1, &withApi)) return true;
  std::string ignored;
  if (Recompile(file, original, -1, &ignored, false)) return true;
  if (error) *error = withApi;
  return false;
}

}  // namespace

bool Shaders_RevertShaderFile(const std::string& file, std::string* error) {
  auto it = g_files.find(file);
  if (it == g_files.end()) {
    if (error) *error = "no shader file " + file + " is loaded";
    return false;
  }
  if (it->second.current == it->second.original) return true;
  return RevertToOriginal(file, it->second.original, error);
}

void Shaders_RevertAll() {
  Shaders_ResetColorParams();
  Shaders_ResetFxParams();
  Shaders_ResetTargets();
  for (std::vector<int> ids = Shaders_PostShaderIds(); !ids.empty(); ids.pop_back()) Shaders_RemovePostShader(ids.back());
  for (auto& [name, file] : g_files) {
    if (file.current == file.original) continue;
    const std::string original = file.original;
    std::string error;
    if (!RevertToOriginal(name, original, &error))
      std::fprintf(stderr, "veldrakken: shaders: %s: the game's own does not compile again: %s\n", name.c_str(),
                   error.c_str());
  }
}

std::vector<ShaderProgramInfo> Shaders_ListPrograms() {
  std::vector<ShaderProgramInfo> list;
  list.reserve(g_programs.size());
  for (const ShaderProgramRecord& r : g_programs)
    list.push_back({r.effect->GetName(), r.vertexName + ".vsh", r.fragmentName + ".fsh", r.target});
  return list;
}

unsigned char* Shaders_TargetFlag(int target) { return &g_targets[target]; }

void Shaders_ResetTargets() {
  for (int i = 0; i < kDrawTargetCount; ++i) g_targets[i] = kDefaultTargets[i];
}

void Shaders_ResetForTest() {
  Shaders_ResetColorParams();
  Shaders_ResetFxParams();
  Shaders_ResetTargets();
  for (std::vector<int> ids = Shaders_PostShaderIds(); !ids.empty(); ids.pop_back()) Shaders_RemovePostShader(ids.back());
  Shaders_PackParams(0.0);
  g_files.clear();
  g_programs.clear();
  g_programIndex.clear();
  g_builtTargets = 0;
}
