#pragma once
// The content library (ContentLibrary.cpp): a mod's view of the content
// rules (definitions, prices, licences, balance values, equipment, the
// reload and the listing) and the species drives that take every creature
// of a species over from the game's AI. One table a mod, made when its
// environment is built. Main thread only.

#include <lua.hpp>

namespace Content {
struct SpeciesDef;
struct WeaponDef;
struct MapDef;
struct EquipmentDef;
}  // namespace Content

namespace Scripts {

// Pushes the mod's content table: the shared functions and `drive`, a
// closure over the mod's index.
void RegisterContent(lua_State* L, int mod);
// Argument 1 as a content kind: "species" 0, "weapon" or "weapons" 1,
// "map" or "maps" 2; any other text raises the content-kind error.
int CheckContentKind(lua_State* L);
// New tables of a definition's fields, as scripts see them; changing one
// changes nothing in the game. They push with the collector held, so no
// script finalizer can reload or redefine the content under them.
void PushSpeciesDefinition(lua_State* L, const Content::SpeciesDef& def);
void PushWeaponDefinition(lua_State* L, const Content::WeaponDef& def);
void PushMapDefinition(lua_State* L, const Content::MapDef& def);
void PushEquipmentDefinition(lua_State* L, const Content::EquipmentDef& def);

}  // namespace Scripts
