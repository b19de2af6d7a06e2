// The modding guide against the script environment: every library and
// global of a mod's environment, every handle type with its methods and
// every event the game raises is named on the guide's pages, and every
// such name the pages use is one the environment has.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Port/Scripts/EventNames.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Support/ModdingGuide.h"

namespace {

using Names = std::set<std::string>;

// The string keys of the table at the index.
Names Keys(lua_State* L, int index) {
  Names keys;
  // A relative index would point elsewhere once the nil below is pushed. A pseudo-index such as
  // LUA_REGISTRYINDEX comes back unchanged, so the registry can be walked too.
  index = lua_absindex(L, index);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // The type is asked first because lua_tostring turns a number key into a string in place,
    // which would confuse the next lua_next.
    if (lua_type(L, -2) == LUA_TSTRING) keys.insert(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  return keys;
}

// What a mod's environment holds, and what of it is the runtime's own
// rather than Lua's (which the guide leaves to Lua's manual).
struct Environment {
  std::map<std::string, Names> libraries;  // every key of every library
  // A library that plain Lua lacks altogether keeps all its keys here.
  std::map<std::string, Names> own;        // the keys Lua's own library lacks
  Names globals;                           // globals that are no library
  Names ownGlobals;                        // of those, new or replaced ones
};

// The handle types: the registry's metatables with an __index, and their
// methods where a table holds them.
struct HandleType {
  Names methods;
  // False when HandleTypes found no table of methods; the pages' method names then go unchecked
  // for this type.
  bool methodsListed = false;
  // The fields, where the type's __index finds its names in a table of its
  // own (its closure's first upvalue: the names that are no function).
  Names properties;
  bool propertiesListed = false;
};

// Runs one mod whose script does nothing, so that its environment holds only what the runtime put
// there. Walk and HandleTypes read the running state, so both need the Start made in SetUp.
class ScriptGuide : public vktest::ScriptModFixture {
 protected:
  void SetUp() override {
    ScriptModFixture::SetUp();
    Install("guide", {{"main.lua", "-- a mod of no code\n"}});
    Start();
    pages_ = vktest::GuidePages();
  }

  // Compares the mod's environment in the running state L with a fresh state P. Keys of a library
  // are matched by name alone: a function replaced under its old name still counts as Lua's. Both
  // stacks are left as they were found.
  Environment Walk() const {
    // Lua as the runtime opens it, before the prelude and the sandbox.
    lua_State* P = luaL_newstate();
    // The io and package libraries are not opened here, so a table of either name in the
    // environment would count as the runtime's own, with every key.
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},       {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_TABLIBNAME, luaopen_table}, {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_UTF8LIBNAME, luaopen_utf8}, {LUA_COLIBNAME, luaopen_coroutine},
                                  {LUA_OSLIBNAME, luaopen_os},     {LUA_DBLIBNAME, luaopen_debug}};
    for (const luaL_Reg& library : libraries) {
      // The 1 also sets the library as a global, which the lookups in P below rely on; the copy
      // left on the stack is popped.
      luaL_requiref(P, library.name, library.func, 1);
      lua_pop(P, 1);
    }
    lua_State* L = Scripts::state;
    Environment env;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(IndexOf("guide")).envRef);
    const int table = lua_gettop(L);
    for (const std::string& name : Keys(L, table)) {
      // A table under this name would pass for a library, and its keys that plain Lua's _G lacks
      // would be demanded of the pages.
      if (name == "_G") continue;
      lua_getfield(L, table, name.c_str());
      const bool isTable = lua_istable(L, -1);
      if (isTable) {
        env.libraries[name] = Keys(L, -1);
        Names own = env.libraries[name];
        // For a library such as world, P gives nil, nothing is erased and every key stays. For
        // string, the keys Lua defines go and only additions remain.
        if (lua_getglobal(P, name.c_str()) == LUA_TTABLE) {
          for (const std::string& key : Keys(P, -1)) own.erase(key);
        }
        lua_pop(P, 1);
        env.own[name] = own;
      } else {
        env.globals.insert(name);
        // P tells only whether plain Lua has the name. Whether the mod sees the same value is
        // asked of L's own globals, since values of two separate states are not compared. A name
        // that fails either test is the runtime's own.
        const bool lua = lua_getglobal(P, name.c_str()) != LUA_TNIL;
        lua_pop(P, 1);
        lua_getglobal(L, name.c_str());
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (!lua || !same) env.ownGlobals.insert(name);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_close(P);
    return env;
  }

  // Finds the types by scanning the registry's string keys for tables with a string __name and an
  // __index. Up to three places are tried for a type's methods, and the first that is a table
  // wins.
  std::map<std::string, HandleType> HandleTypes() const {
    lua_State* L = Scripts::state;
    std::map<std::string, HandleType> types;
    for (const std::string& name : Keys(L, LUA_REGISTRYINDEX)) {
      if (lua_getfield(L, LUA_REGISTRYINDEX, name.c_str()) != LUA_TTABLE) {
        lua_pop(L, 1);
        continue;
      }
      // Each lookup pushes one value, nil included, so the metatable sinks from -1 to -2 to -3.
      // All four values are popped together at the end of the loop, and every branch between must
      // leave the stack level.
      const bool named = lua_getfield(L, -1, "__name") == LUA_TSTRING;
      const int index = lua_getfield(L, -2, "__index");
      const bool methods = lua_getfield(L, -3, "methods") == LUA_TTABLE;
      if (named && index != LUA_TNIL) {
        HandleType& type = types[name];
        // The __index value lies at -2 here, below the methods. lua_getupvalue pushes nothing when
        // it returns null, so the pop belongs inside this branch.
        if (index == LUA_TFUNCTION && lua_getupvalue(L, -2, 1) != nullptr) {
          if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
              // Function values are skipped, so a method held in the same table is not taken for a
              // field.
              if (lua_type(L, -2) == LUA_TSTRING && !lua_isfunction(L, -1)) type.properties.insert(lua_tostring(L, -2));
              lua_pop(L, 1);
            }
            type.propertiesListed = true;
          }
          lua_pop(L, 1);
        }
        // The registry key of a separate method table: for Creature it is "veld.creature.methods".
        std::string own = "veld.";
        for (char c : name) own += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        own += ".methods";
        if (methods) {
          type.methods = Keys(L, -1);
          type.methodsListed = true;
        } else if (index == LUA_TTABLE) {
          type.methods = Keys(L, -2);
          type.methodsListed = true;
        } else if (lua_getfield(L, LUA_REGISTRYINDEX, own.c_str()) == LUA_TTABLE) {
          type.methods = Keys(L, -1);
          type.methodsListed = true;
          lua_pop(L, 1);
        } else {
          // The failed lookup pushed a value as well.
          lua_pop(L, 1);
        }
      }
      lua_pop(L, 4);
    }
    return types;
  }

  std::vector<vktest::GuidePage> pages_;
};

std::string Listed(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += "\n  " + problem;
  return text;
}

// True for a letter or underscore followed by letters, digits or underscores: "health" passes,
// while "c.x", "2nd" and the empty text do not. The casts matter because the character functions
// are undefined for negative values.
bool IsName(const std::string& text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// A global is named where a code text begins with it as a call or alone.
bool NamesGlobal(const std::string& code, const std::string& name) {
  if (code.compare(0, name.size(), name) != 0) return false;
  // For the global print, "print(x)" and "print" count but "printer" does not. The size is tested
  // first, so the index stays inside the text.
  return code.size() == name.size() || code[name.size()] == '(' || code[name.size()] == ' ';
}

// Problems are gathered rather than asserted one by one, so a single run lists every mismatch in
// both directions.
TEST_F(ScriptGuide, EveryLibraryAndGlobalIsOnThePagesAndEveryNameThereIsInTheEnvironment) {
  const Environment env = Walk();
  // Guards against an empty walk, which would demand nothing of the pages.
  ASSERT_TRUE(env.libraries.count("world") && env.libraries.count("mod") && env.libraries.count("content"));

  std::set<std::pair<std::string, std::string>> named;
  std::vector<std::string> problems;
  std::vector<std::string> codes;
  // The names the guide says its examples use for handles and tables.
  std::set<std::string> examples;
  // Collected from all pages before any is checked, because a page may use a name that a later
  // page lists.
  for (const vktest::GuidePage& page : pages_) {
    for (const vktest::MarkedTable& table : vktest::MarkedTables(page.html, "data-locals")) {
      for (const auto& cell : table.firstCells) examples.insert(cell.begin(), cell.end());
    }
  }
  ASSERT_TRUE(examples.count("c") && examples.count("e"));
  for (const vktest::GuidePage& page : pages_) {
    // The page's own names: what its examples declare, the handles its
    // tables of fields read from ("c.health"), and the examples' names.
    std::set<std::string> locals = examples;
    for (const vktest::CodeText& code : vktest::CodeTexts(page.html)) {
      if (code.cls == "text" || code.cls == "json") continue;
      for (const std::string& name : vktest::LocalNames(code.text)) locals.insert(name);
    }
    for (const vktest::MarkedTable& table : vktest::MarkedTables(page.html, "data-handle")) {
      for (const auto& cell : table.firstCells) {
        for (const std::string& code : cell) {
          for (const auto& dotted : vktest::DottedNames(code)) locals.insert(dotted.first);
        }
      }
    }
    for (const vktest::CodeText& code : vktest::CodeTexts(page.html)) {
      // Files' names and texts of other languages than Lua (JSON, a list's lines).
      if (!code.pre && vktest::IsFileName(code.text)) continue;
      if (code.cls == "text" || code.cls == "json") continue;
      const auto dotted = vktest::DottedNames(code.text);
      if (code.cls == "absent") {
        // What the page says a mod does not have.
        for (const auto& [library, key] : dotted) {
          const auto found = env.libraries.find(library);
          if (found != env.libraries.end() && found->second.count(key)) {
            problems.push_back(page.name + " says " + library + "." + key + " is not there, but it is");
          }
        }
        if (dotted.empty() && (env.globals.count(code.text) || env.libraries.count(code.text))) {
          problems.push_back(page.name + " says " + code.text + " is not there, but it is");
        }
        // A name marked absent must not reach the lists below, where it would count as documented.
        continue;
      }
      for (const auto& [library, key] : dotted) {
        const auto found = env.libraries.find(library);
        if (found == env.libraries.end()) {
          // Asked only when the name is no library, so a page's local called like a library is
          // still checked against that library's keys.
          if (!locals.count(library) && library != "self") {
            problems.push_back(page.name + " names " + library + "." + key + ", but " + library +
                               " is no library and no name of the page's own");
          }
          continue;
        }
        // Checked against all keys, Lua's own included, so a page may mention string.format
        // although it need not.
        if (!found->second.count(key)) {
          problems.push_back(page.name + " names " + library + "." + key + ", which the environment lacks");
        } else if (!code.pre) {
          // Use in an example block is checked but does not count as documentation: only code
          // outside such blocks does.
          named.insert({library, key});
        }
      }
      if (!code.pre) codes.push_back(code.text);
    }
  }
  for (const auto& [library, keys] : env.own) {
    for (const std::string& key : keys) {
      if (!named.count({library, key})) problems.push_back(library + "." + key + " is on no page of the guide");
    }
  }
  for (const std::string& global : env.ownGlobals) {
    bool found = false;
    for (const std::string& code : codes) found = found || NamesGlobal(code, global);
    if (!found) problems.push_back("the global " + global + " is on no page of the guide");
  }
  EXPECT_TRUE(problems.empty()) << Listed(problems);
}

TEST_F(ScriptGuide, EveryHandleTypeAndItsMethodsAndFieldsAreOnThePagesAndNoOther) {
  const std::map<std::string, HandleType> types = HandleTypes();
  // If the registry scan broke, empty sets would let the checks below pass unnoticed; these known
  // names show that it found something.
  ASSERT_TRUE(types.count("Creature") && types.count("Zone") && types.count("WeaponSlot"));
  ASSERT_TRUE(types.at("Creature").methodsListed && types.at("Creature").methods.count("kill"));
  ASSERT_TRUE(types.at("Creature").propertiesListed && types.at("Creature").properties.count("health"));

  std::vector<std::string> problems;
  std::map<std::string, Names> documented, documentedFields;
  for (const vktest::GuidePage& page : pages_) {
    for (const vktest::MarkedTable& table : vktest::MarkedTables(page.html, "data-handle")) {
      const auto type = types.find(table.value);
      if (type == types.end()) {
        problems.push_back(page.name + " lists the handle type " + table.value + ", which the environment lacks");
        continue;
      }
      // Indexing creates the entry even for a table without rows, so such a type is later reported
      // by its missing methods and not as having no table.
      Names& methods = documented[table.value];
      Names& fields = documentedFields[table.value];
      for (const auto& cell : table.firstCells) {
        for (const std::string& code : cell) {
          // A field: its bare name, or written as read ("c.x").
          const std::size_t dot = code.find('.');
          // "c.health" gives health and a bare "health" stays whole. A call such as "c:kill()" has
          // no dot and fails IsName, so it is left to MethodNames below.
          const std::string field = dot == std::string::npos ? code : code.substr(dot + 1);
          if (IsName(field) && (dot == std::string::npos || IsName(code.substr(0, dot)))) {
            fields.insert(field);
            // A name found among the methods is accepted as well, since a bare method name in a
            // cell looks just like a field.
            if (type->second.propertiesListed && !type->second.properties.count(field) &&
                !type->second.methods.count(field)) {
              problems.push_back(page.name + " names the field " + table.value + "." + field + ", which the type lacks");
            }
          }
          for (const std::string& method : vktest::MethodNames(code)) {
            methods.insert(method);
            if (type->second.methodsListed && !type->second.methods.count(method)) {
              problems.push_back(page.name + " names " + table.value + ":" + method + ", which the type lacks");
            }
          }
        }
      }
    }
  }
  // The other direction: what the types have must be on the pages. Methods or fields that could
  // not be listed are empty sets here and demand nothing.
  for (const auto& [name, type] : types) {
    const auto found = documented.find(name);
    if (found == documented.end()) {
      problems.push_back("the handle type " + name + " has no table on the guide's pages");
      continue;
    }
    for (const std::string& method : type.methods) {
      if (!found->second.count(method)) problems.push_back(name + ":" + method + " is on no page of the guide");
    }
    for (const std::string& field : type.properties) {
      if (!documentedFields[name].count(field)) problems.push_back(name + "." + field + " is on no page of the guide");
    }
  }
  EXPECT_TRUE(problems.empty()) << Listed(problems);
}

TEST_F(ScriptGuide, EveryEventTheGameRaisesIsOnThePagesAndNoOther) {
  Names catalogued;
  for (std::string_view name : Scripts::kEventNames) catalogued.insert(std::string(name));
  Names listed;
  std::vector<std::string> problems;
  for (const vktest::GuidePage& page : pages_) {
    for (const vktest::MarkedTable& table : vktest::MarkedTables(page.html, "data-events")) {
      for (const auto& cell : table.firstCells) {
        for (const std::string& code : cell) {
          // Only a quoted name counts as an event. The least size of 3 leaves at least one
          // character between the quotes, so "" is skipped.
          if (code.size() < 3 || code.front() != '"' || code.back() != '"') continue;
          const std::string name = code.substr(1, code.size() - 2);
          listed.insert(name);
          if (!catalogued.count(name)) problems.push_back(page.name + " lists the event " + name + ", which the game never raises");
        }
      }
    }
  }
  // An unknown name in listed does no harm here, as only the catalogue is walked; it was reported
  // above.
  for (const std::string& name : catalogued) {
    if (!listed.count(name)) problems.push_back("the event " + name + " is on no page of the guide");
  }
  EXPECT_TRUE(problems.empty()) << Listed(problems);
}

}  // namespace
