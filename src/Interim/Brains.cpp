// Stand-ins for the species brains that are not built yet: a creature of
// these species stands still.
#include "Game/AI/Ai.h"

void MoschopsBrain(Character*) {}
void GallimimusBrain(Character*) {}
void DimetrodonBrain(Character*) {}
void PterosaurBrain(Character*) {}
void BrachiosaurusBrain(Character*) {}
void ChasmosaurusBrain(Character*) {}
void IguanodonBrain(Character*) {}
