#pragma once
// The first game's predators: one frame of a living creature each. The AI
// pass runs them by the creature's brain type.

struct Character;

// The skidding predators: a hard turn at speed makes them slide on.
void AllosaurusBrain(Character* c);
void VelociraptorBrain(Character* c);
void TroodonBrain(Character* c);
void SpinosaurusBrain(Character* c);

// The idling predators: they never skid and pause on the spot when calm.
void UtahraptorBrain(Character* c);
void CarnotaurusBrain(Character* c);
void CeratosaurusBrain(Character* c);
void DilophosaurusBrain(Character* c);

// The big hunters: once alerted they never give up while the hunter lives.
void TRexBrain(Character* c);
void GigantoraptorBrain(Character* c);

// The small hunters that let a far hunter go.
void OviraptorBrain(Character* c);
void CoelophysisBrain(Character* c);
