#include "app/sdl/ScreenshotRenderer.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "app/core/HostControls.h"
#include "app/core/PngFile.h"
#include "app/sdl/SdlRenderBackend.h"
#include "app/sdl/TextPictures.h"
#include "engine/core/Log.h"
#include "engine/render/SoftwareCompositor.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

namespace {

void DrawInto(const Engine::RenderList& list, const Engine::SoftwareCompositor::Target& target,
              const std::string& fontPath) {
    TextPictures texts(fontPath);
    Engine::SoftwareCompositor compositor;
    compositor.Draw(list, target, [&texts](const std::string& text, int px) { return texts.Get(text, px); });
}

// A screen's pixels, drawn once and written out: mapped with their pages handed over at once
// rather than faulted in one by one as the drawing first touches them (at 1080 x 1920, 2000
// faults took longer than the drawing). Small pages: asking for 2 MB ones was quicker mostly,
// but a run in seven waited 15 to 40 ms for them. Not cleared: the compositor sets every pixel.
class ShotPixels {
public:
    explicit ShotPixels(size_t bytes) : size_(std::max<size_t>(bytes, 1)) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~ShotPixels() {
        if (data_) ::munmap(data_, size_);
    }
    ShotPixels(const ShotPixels&) = delete;
    ShotPixels& operator=(const ShotPixels&) = delete;
    uint8_t* data() const { return data_; }

private:
    size_t size_;
    uint8_t* data_ = nullptr;
};

}  // namespace

bool RenderToImage(const Engine::RenderList& list, Engine::Image& out, const std::string& fontPath) {
    const int w = std::max(1, list.width), h = std::max(1, list.height);
    Engine::Image img(w, h);
    DrawInto(list, {img.rgba.data(), w, h, w * 4, Engine::SoftwareCompositor::Order::Rgba}, fontPath);
    out = std::move(img);
    return true;
}

bool RenderToImageWithSdl(const Engine::RenderList& list, Engine::Image& out, const std::string& fontPath) {
    int w = std::max(1, list.width), h = std::max(1, list.height);
    // The software renderer draws straight into the image's pixels: no second buffer of the
    // screen's size to fill and read back.
    Engine::Image img(w, h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Engine::Log::Error(std::string("cannot make an offscreen surface: ") + SDL_GetError());
        return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        Engine::Log::Error(std::string("cannot make a software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return false;
    }
    {
        SdlRenderBackend backend(r, fontPath);
        backend.Submit(list);
        SDL_RenderFlush(r);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    out = std::move(img);
    return true;
}

int RenderScreenshot(const std::string& pngPath, int frames, World& world, const std::string& fontPath) {
    constexpr float kFrame = 1.f / 60.f;
    for (int i = 0; i < frames && !world.quitRequested(); ++i) {
        world.Frame(kFrame);
        world.mixer().Advance(kFrame);
    }
    Engine::RenderList list;
    world.Draw(list);
    HostControls(world).AddFocusRing(list);  // as the window shows it, on the screen's first button
    const int w = std::max(1, list.width), h = std::max(1, list.height);
    ShotPixels pixels(size_t(w) * size_t(h) * 4);
    if (!pixels.data()) {
        Engine::Log::Error("no memory for a " + std::to_string(w) + "x" + std::to_string(h) + " screenshot");
        return 1;
    }
    DrawInto(list, {pixels.data(), w, h, w * 4, Engine::SoftwareCompositor::Order::Rgba}, fontPath);
    std::string err;
    if (!WritePngFile(pngPath, pixels.data(), w, h, &err)) {
        Engine::Log::Error("cannot write " + Engine::EscapedLine(pngPath, 120) + ": " + err);
        return 1;
    }
    return 0;
}

}  // namespace Corvala::Skerrit::App
