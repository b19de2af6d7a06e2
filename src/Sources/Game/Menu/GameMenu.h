#pragma once
// The texts of the statistics window that do not depend on the drawing.

#include <cstddef>

namespace GameMenuTexts {

// The localisation key of a dead hunter's fate: -1 drowned, another
// negative value the poisonous fog, else the killer's character type after
// the creatures' brain remap, "STR_KILLED_FOG" for a type of no text.
const char* KillerTextKey(int killer);

// The path line's text: metres in metres or kilometres, or with imperial
// units in feet or miles; label is the localised "path travelled".
void FormatPathTraveled(char* out, std::size_t size, const char* label, float metres, bool imperial);

}  // namespace GameMenuTexts
