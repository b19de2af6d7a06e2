#pragma once
// The first game's predator brains beside those the AI pass names (Ai.h).

struct Character;

// The Dilophosaurus' own name for the Ceratosaurus' brain.
void DilophosaurusBrain(Character* c);
