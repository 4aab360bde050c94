// The game's pictures, drawn in code with anti-aliased signed-distance shapes: a flat, clean
// look. Pictures marked tintable are white or grey so that a sprite's tint gives their colour.
// Every call draws the same pixels (no randomness). Sizes are in pixels, width x height; a
// picture that takes a size is drawn afresh at that size (the icons use them so).
#pragma once
#include "engine/render/Image.h"

namespace Corvala::Skerrit {

Engine::Image MakeBlock(int size = 64);      // tintable: rounded square, shaded along the lower right rim
Engine::Image MakeBlockShadow();             // 64x64: soft translucent black rounded square
Engine::Image MakePlatform(int width = 96);  // width x width/3, tintable: a step top with a light upper edge
Engine::Image MakeDiamond(int size = 32);    // a cut gem in cyan
// (32 x teeth)x48, tintable: upward spikes side by side, each shaded on its right face.
Engine::Image MakeSpike(int teeth = 1);
Engine::Image MakeMarker(bool best, int size = 48);  // best, a gold star; last, a white flag on a pole

// Masks, drawn over the block (64x64, transparent around the features). Index i in
// [0, kMaskCount) picks "eyes", "shades", "moustache", "crown", "cat", "ninja", "pirate",
// "robot"; others wrap round. The shop's "no mask" entry has no picture here.
constexpr int kMaskCount = 8;
const char* MaskName(int index);
Engine::Image MakeMask(int index, int size = 64);

// Backdrop decor, 128x128, tintable, soft-edged and half transparent. Kind in [0, kDecorKinds):
// circle, hexagon, ring, rounded diamond; others wrap round.
constexpr int kDecorKinds = 4;
Engine::Image MakeDecor(int kind);

// A glow, 64x64, white: most opaque at the centre, clear at the edges, so it never shows an
// edge however far it is stretched.
Engine::Image MakeGlow();

Engine::Image MakeSolid();                // 4x4 opaque white
Engine::Image MakeGradientStrip();        // 4x256 white, transparent at the top to opaque at the bottom
Engine::Image MakeHintArrow(bool right);  // 64x64 white arrow pointing left or right

// The screens' pictures.
Engine::Image MakeHeart();     // 64x64: a red heart, the lives icon
Engine::Image MakePlayIcon();  // 64x64, tintable: a play triangle in a ring (watch a video)
// w x h, tintable: a button face with fully rounded ends and a darker lower lip. Drawn at
// the size it is shown so its ends stay round.
Engine::Image MakeButtonFace(int w, int h);

// The mask shop's pictures.
Engine::Image MakeLock();              // 64x64: a gold padlock with a dark keyhole
Engine::Image MakeCard(int w, int h);  // w x h, tintable: a card with rounded corners and a soft rim

}  // namespace Corvala::Skerrit
