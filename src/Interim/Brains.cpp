// Stand-ins for the species brains that are not built yet: a creature of
// these species stands still.
#include "Game/AI/Ai.h"

void MoschopsBrain(Character*) {}
void GallimimusBrain(Character*) {}
void DimetrodonBrain(Character*) {}
void PterosaurBrain(Character*) {}
void BrachiosaurusBrain(Character*) {}
void AllosaurusBrain(Character*) {}
void VelociraptorBrain(Character*) {}
void SpinosaurusBrain(Character*) {}
void TroodonBrain(Character*) {}
void CeratosaurusBrain(Character*) {}
void UtahraptorBrain(Character*) {}
void CarnotaurusBrain(Character*) {}
void TRexBrain(Character*) {}
void GigantoraptorBrain(Character*) {}
void OviraptorBrain(Character*) {}
void CoelophysisBrain(Character*) {}
void ChasmosaurusBrain(Character*) {}
void IguanodonBrain(Character*) {}
