#pragma once
// The events the program raises for the scripts, by name: the catalogue
// that the modding guide's events page lists. Where the program's code
// names an event it takes an EventName, which a literal becomes only when
// the catalogue holds it, so no event reaches the scripts that the
// catalogue (and the guide) lacks. Scripts raise events of any name
// (events.emit, and the topical "net:" events of net.on), and those go as
// plain texts.

#include <string_view>

namespace Scripts {

inline constexpr std::string_view kEventNames[] = {
    // The frame, the stages and the runtime.
    "frame", "stage", "hunt_start", "hunt_end", "new_hunt", "mods_loaded", "unload", "setting",
    // The player's input and the hunter.
    "key", "mouse", "back", "equipment", "request", "arrive", "weapon_change", "reload", "shot", "call",
    "player_damage", "player_death",
    // Creatures.
    "noise", "notice", "hit", "creature_damage", "damage", "creature_attack", "kill", "death", "spawn", "despawn",
    "body_removed", "trophy", "creature_ai", "creature_after_ai", "creature_hunt", "creature_hunt_end",
    "creature_flee", "creature_flee_end",
    // Menus and drawing.
    "menu_ready", "menu_action", "menu_select", "menu_open", "menu_close", "draw", "gui",
    // The weather.
    "lightning",
    // Zones, groups and populations.
    "zone_enter", "zone_leave", "group_alert", "group_flee", "group_hunt", "group_calm", "group_home",
    "group_regroup", "group_kill", "group_attack", "spawn_planned", "population_changed",
    // The network.
    "net_consent", "net_joined", "net_left", "net_message",
};

// The name of an event of the catalogue.
class EventName {
 public:
  // Compiles only for a name of the catalogue: a new event goes into
  // kEventNames (and onto the guide's events page) first.
  consteval EventName(const char* name) : name_(name) {
    if (!Catalogued(name)) throw "the event is not in Scripts::kEventNames (Port/Scripts/EventNames.h)";
  }
  constexpr operator const char*() const { return name_; }

 private:
  static consteval bool Catalogued(std::string_view name) {
    for (std::string_view known : kEventNames) {
      if (known == name) return true;
    }
    return false;
  }

  const char* name_;
};

}  // namespace Scripts
