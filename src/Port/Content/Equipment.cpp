// Equipment definitions and equipment in use: the reader that adds items and
// changes the game's four, their switches on the hunt menu, what the
// switched-on items cost, the score they add and how they change the
// creatures' sight and smell of the hunter.
#include <cstdio>
#include <string>

#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Port/Content/Internal.h"
#include "Port/Data/Numbers.h"

namespace Content {

namespace {

// The position of each key is the builtinIndex of its item, so the order must match the cases of
// MenuSwitch and HunterFlag. ReadEquipment checks for 0 to 3 before it indexes this table.
constexpr const char* kBonusNames[4] = {"SCORE_BONUS_CAMOUFLAGE", "SCORE_BONUS_COVER_SCENT",
                                        "SCORE_BONUS_TRANQUILIZER", "SCORE_BONUS_NO_RADAR"};

// The keys of an equipment definition.
constexpr KeySet kEquipmentKeys{"id",    "copy",  "name",  "info",  "icon",         "price",  "scoreBonus",
                                "sight", "smell", "radar", "tranquilizer", "hidden", "default", "order"};

// The null result alone tells of the failure when the caller gave no place for the message.
EquipmentDef* Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return nullptr;
}

// The hunt menu's own switch of a built-in item's modifier.
bool* MenuSwitch(const EquipmentDef& item) {
  // The pointer leads into the menu itself, so a write through it switches the item there. An
  // index outside 0 to 3, such as the -1 of added items, gives null, and callers must test for it.
  Menu* menu = Menu::GetInstance();
  switch (item.builtinIndex) {
    case 0: return &menu->camouflage;
    case 1: return &menu->coverScent;
    case 2: return &menu->tranquilizer;
    case 3: return &menu->radar;
    default: return nullptr;
  }
}

// The hunter's flag of a built-in item's modifier.
bool HunterFlag(const Player& hunter, int builtinIndex) {
  // Read from the hunter and not from the menu, so it also sees the radar or tranquilizer that
  // LogEquipment grants for an added item.
  switch (builtinIndex) {
    case 0: return hunter.camouflage != 0;
    case 1: return hunter.scent != 0;
    case 2: return hunter.tranquilizer != 0;
    case 3: return hunter.radar != 0;
    default: return false;
  }
}

// Switched on in the hunt menu, hidden items never.
bool SwitchedOn(const EquipmentDef& item) {
  if (item.hidden) return false;
  if (item.builtin) {
    const bool* on = MenuSwitch(item);
    return on != nullptr && *on;
  }
  return item.on;
}

}  // namespace

void AddEquipmentKeyTables(std::vector<ReaderKeyTable>& tables) {
  tables.push_back({"equipment", kEquipmentKeys.All()});
}

EquipmentDef* ReadEquipment(const JsonValue& d, const char* source, std::string* error) {
  const char* label = source != nullptr ? source : "";
  std::string written;
  if (!d.GetString(kEquipmentKeys("id"), written) || written.empty()) return Fail(error, "equipment without \"id\"");
  const std::string id = NormalizeId(written);
  Registry& r = GetRegistry();
  // A known id is changed in place: keys the definition leaves out keep their present values.
  EquipmentDef* e = FindEquipment(id.c_str());
  const bool isNew = e == nullptr;
  if (isNew) {
    // The record stays out of the registry until it is complete, so an unknown "copy" leaves the
    // registry as it was.
    auto made = std::make_unique<EquipmentDef>();
    std::string copy;
    if (d.GetString(kEquipmentKeys("copy"), copy)) {
      const EquipmentDef* base = FindEquipment(copy.c_str());
      if (base == nullptr) return Fail(error, "equipment " + id + ": unknown \"copy\" '" + copy + "'");
      *made = *base;
      // A copy takes over the base's texts, numbers and abilities, but starts with no sources, no
      // change bits and no place in the running hunt. It is also visible when its base is hidden.
      made->sources.clear();
      made->changed = 0;
      made->hidden = false;
      made->order = 0;
      made->inHunt = false;
    }
    int added = 0;
    // Counted before the new item joins the list, so the first added item gets menu code -100, the
    // second -101 and so on.
    for (const auto& item : r.equipment) added += item->builtin ? 0 : 1;
    made->id = id;
    made->source = label;
    made->builtin = false;
    made->builtinIndex = -1;
    made->on = false;
    made->menuCode = -100 - added;
    if (made->icon.empty()) made->icon = "icon_camouflage";
    // Taken before the move: the list then owns the record, but its address stays the same, so the
    // pointer remains good.
    e = made.get();
    r.equipment.push_back(std::move(made));
  }
  AddSource(e->sources, label);

  std::uint32_t& changed = e->changed;
  if (d.GetText(kEquipmentKeys("name"), e->name)) changed |= 0x001;
  if (d.GetText(kEquipmentKeys("info"), e->info)) changed |= 0x002;
  if (d.GetString(kEquipmentKeys("icon"), e->icon)) changed |= 0x004;
  // Each number within what the game can use; one outside is refused with
  // a line and the value before it stays.
  const auto place = [&](const char* key) { return NumberPlace{label, "equipment", id.c_str(), key}; };
  if (TakeInt(d.Find(kEquipmentKeys("price")), place("price"), 0, Data::kMostCredits, e->price)) changed |= 0x008;
  if (TakeFloat(d.Find(kEquipmentKeys("scoreBonus")), place("scoreBonus"), kLeastScoreBonus, kMostScoreBonus, e->scoreBonus)) {
    changed |= 0x010;
    if (e->builtin && e->builtinIndex >= 0 && e->builtinIndex < 4) {
      // A built-in item's bonus goes into the balance table, because AddedScoreBonus leaves
      // built-in items out.
      r.balance[kBonusNames[e->builtinIndex]] = e->scoreBonus;
    }
  }
  if (TakeFloat(d.Find(kEquipmentKeys("sight")), place("sight"), 0, Data::kNoBound, e->sight)) changed |= 0x020;
  if (TakeFloat(d.Find(kEquipmentKeys("smell")), place("smell"), 0, Data::kNoBound, e->smell)) changed |= 0x040;
  // For built-in items these two keys are not taken: their modifiers are the hunter's own flags,
  // chosen by builtinIndex.
  if (!e->builtin) {
    d.GetBool(kEquipmentKeys("radar"), e->radar);
    d.GetBool(kEquipmentKeys("tranquilizer"), e->tranquilizer);
  }
  if (d.GetBool(kEquipmentKeys("hidden"), e->hidden)) changed |= 0x080;
  if (d.GetBool(kEquipmentKeys("default"), e->isDefault)) {
    changed |= 0x100;
    // The default is also the present state, so reading a definition overrides a choice already
    // made on the menu.
    if (bool* on = e->builtin ? MenuSwitch(*e) : &e->on) *on = e->isDefault;
  }
  if (d.GetInt(kEquipmentKeys("order"), e->order)) changed |= 0x200;

  if (e->builtin) {
    // This must follow "default": a built-in item with both "default" and "hidden" true is first
    // switched on above and then off here. Added items need no such step, since SwitchedOn and
    // LogEquipment test hidden themselves.
    if (e->hidden) {
      if (bool* on = MenuSwitch(*e)) *on = false;
    }
    // 0x068 is price 0x008, sight 0x020 and smell 0x040 together. A built-in item that merely got
    // a new name or icon does not turn on the price and sense functions below, which return early
    // without this flag.
    if (changed & 0x068) EquipmentCustomised() = true;
    if (r.loaded && (changed & 0x010)) PublishPrices();
  } else {
    EquipmentCustomised() = true;
  }
  BumpRevision();
  Report("content: %s: %s equipment %s (price %d, bonus %.0f%%, sight x%.2f, smell x%.2f%s%s)\n", label,
         isNew ? "new" : "changed", id.c_str(), e->price, static_cast<double>(e->scoreBonus),
         static_cast<double>(e->sight), static_cast<double>(e->smell), e->radar ? ", radar" : "",
         e->tranquilizer ? ", tranquilizer" : "");
  return e;
}

bool IsEquipped(const EquipmentDef* item) { return item != nullptr && SwitchedOn(*item); }

namespace {

// False when the item cannot take the switch (none, or hidden and asked on).
bool Switch(EquipmentDef* item, bool flag) {
  // Switching a hidden item off is allowed, switching it on is not.
  if (item == nullptr || (item->hidden && flag)) return false;
  if (item->builtin) {
    if (bool* on = MenuSwitch(*item)) *on = flag;
  } else {
    item->on = flag;
  }
  return true;
}

}  // namespace

void SetEquipped(EquipmentDef* item, bool flag) {
  // A refused switch changes nothing, so the buttons are left alone. They are refreshed in the
  // hunt menu stage alone.
  if (!Switch(item, flag)) return;
  if (Game::GetInstance()->currentStage == kGameStageMenuHunt) Menu::GetInstance()->UpdateHuntButtons();
}

void SwitchEquipment(EquipmentDef* item, bool flag) {
  // Unlike SetEquipped, this leaves the buttons alone and raises the revision instead.
  if (Switch(item, flag)) BumpRevision();
}

bool IsEquipmentActive(const char* id) {
  const EquipmentDef* item = FindEquipment(id);
  if (item == nullptr) return false;
  const Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (hunter == nullptr || game->currentStage != kGameStageGame) return false;
  // Equipment counts for nothing while observing, in the trophy room or in survival mode, whatever
  // the switches say.
  if (hunter->observer || hunter->trophyRoom || g_survivalMode) return false;
  // An added item answers from inHunt, which LogEquipment fixed for this hunt, so a later change
  // of its menu switch does not matter here.
  return item->builtin ? HunterFlag(*hunter, item->builtinIndex) : item->inHunt;
}

int EquipmentPriceTotal() {
  if (!EquipmentCustomised() || Menu::GetInstance()->observer) return 0;
  // Summed in 64 bits, because several large prices could overflow an int; the result is capped at
  // the largest int.
  long long total = 0;
  for (const auto& item : GetRegistry().equipment) {
    if (item->price > 0 && SwitchedOn(*item)) total += item->price;
  }
  return total > 2147483647LL ? 2147483647 : static_cast<int>(total);
}

int EquipmentPrice() { return EquipmentPriceTotal(); }

float AddedScoreBonus() {
  if (!EquipmentCustomised()) return 0;
  float bonus = 0;
  for (const auto& item : GetRegistry().equipment) {
    // scoreBonus is in percent and the result is a fraction: two items of 20 and 5 give 0.25.
    if (!item->builtin && item->inHunt) bonus += item->scoreBonus / 100;
  }
  return bonus;
}

void ApplyEquipmentSenses(float& sight, float& smell) {
  if (!EquipmentCustomised()) return;
  const Player* hunter = Game::GetInstance()->player;
  for (const auto& item : GetRegistry().equipment) {
    if (item->builtin) {
      if (hunter == nullptr) continue;
      // A built-in item acts here once a definition has set its value, and that value is measured
      // against 1.5: a sight of 1.5 changes nothing, 3 doubles it and 0.75 halves it. Added items
      // below multiply by their plain value, so there 1 is neutral.
      if (item->builtinIndex == 0 && hunter->camouflage && (item->changed & 0x020)) sight = item->sight / 1.5f * sight;
      if (item->builtinIndex == 1 && hunter->scent && (item->changed & 0x040)) smell = item->smell / 1.5f * smell;
    } else if (item->inHunt) {
      sight *= item->sight;
      smell *= item->smell;
    }
  }
}

void LogEquipment() {
  Registry& r = GetRegistry();
  // Cleared before the early return, so nothing carries over from the last hunt when there is no
  // hunter or he only observes.
  for (const auto& item : r.equipment) item->inHunt = false;
  Player* hunter = Game::GetInstance()->player;
  if (!EquipmentCustomised() || hunter == nullptr || hunter->observer) return;
  for (const auto& item : r.equipment) {
    if (item->hidden) continue;
    if (item->builtin) {
      const bool* on = MenuSwitch(*item);
      // Built-in items are just noted; their hunter flags are not set here.
      item->inHunt = on != nullptr && *on;
      continue;
    }
    item->inHunt = item->on;
    if (!item->inHunt) continue;
    // The flags are only ever raised here, so an added item without radar does not take away the
    // radar the hunter already has.
    if (item->radar) hunter->radar = 1;
    if (item->tranquilizer) hunter->tranquilizer = 1;
    Report("content: equipment %s in this hunt\n", item->id.c_str());
  }
}

}  // namespace Content
