// Stand-ins for the species brains that are not built yet: a creature of
// these species stands still.
#include "Game/AI/Ai.h"

// The empty bodies read and write nothing, so the creature keeps the phase, heading and velocity
// it came with, and even a null pointer does no harm in them. Each is a full definition with
// external linkage: when a real brain is linked in, its line here must go, or the name is defined
// twice.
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
void PigBrain(Character*) {}
void ArchaeopteryxBrain(Character*) {}
void BrontoteriyBrain(Character*) {}
void WildBoarBrain(Character*) {}
void WolfBrain(Character*) {}
void RhinocerosBrain(Character*) {}
void DeerBrain(Character*) {}
void SmilodonBrain(Character*) {}
void MammothBrain(Character*) {}
void BearBrain(Character*) {}
void HyaenodonBrain(Character*) {}
void BigfootBrain(Character*) {}
void DiatrymaBrain(Character*) {}
void TitanisBrain(Character*) {}
void IndricothereBrain(Character*) {}
void DoedicurusBrain(Character*) {}
void AndrewsarchusBrain(Character*) {}
