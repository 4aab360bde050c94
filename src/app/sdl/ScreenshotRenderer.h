// A world drawn offscreen on the CPU: to a PNG file (the --screenshot mode), or a render list
// to an image (the tests hold the compositor to SDL's software renderer with the two here).
// Needs no display.
#pragma once
#include <string>

#include "app/core/World.h"
#include "engine/render/Image.h"
#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

// Steps the world `frames` frames of 1/60 s with no window and writes the last frame as a
// PNG. 0 on success, 1 on failure (one error line).
int RenderScreenshot(const std::string& pngPath, int frames, World& world, const std::string& fontPath = "");

// Draws one render list on the CPU into `out` (list.width x list.height).
bool RenderToImage(const Engine::RenderList& list, Engine::Image& out, const std::string& fontPath = "");
// The same list drawn by SDL's own software renderer: the pixels RenderToImage keeps to.
bool RenderToImageWithSdl(const Engine::RenderList& list, Engine::Image& out, const std::string& fontPath = "");

}  // namespace Corvala::Skerrit::App
