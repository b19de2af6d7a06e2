#pragma once
// The texts of the one program that applies every built-in screen effect
// in a single full-screen pass, driven by the 28 numbers of u_p.

extern const char* const kScreenEffectVertex;
extern const char* const kScreenEffectFragment;
