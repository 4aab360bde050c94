// Any text as the stored background colour: reading it never crashes; whatever it gives, a
// colour written back reads back bit for bit; a damaged value gives transparent black.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/Utf8.h"
#include "game/core/PlayerPrefsX.h"

using namespace Corvala;
using Skerrit::PlayerPrefsX;

namespace {

constexpr const char* kKey = "BACKGROUND_COLOR";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "colour fuzz: %s\n", what);
    std::abort();
}

bool SameBits(Engine::Color a, Engine::Color b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Engine::Runtime* g_runtime = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetEcho(false);
    g_runtime = new Engine::Runtime();  // lives for the whole run: Prefs talk to it
    g_runtime->Install<Engine::SettingsStore>(std::make_unique<Engine::MemoryStorage>(), "fuzz-settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!Engine::IsValidUtf8(text)) return 0;  // the store holds no other text
    Engine::Prefs::WriteText(kKey, text);

    const Engine::Color fallback{0.25f, 0.5f, 0.75f, 1};
    const Engine::Color read = PlayerPrefsX::GetColor(kKey, fallback);
    const std::vector<float> floats = PlayerPrefsX::GetFloatArray(kKey);
    if (floats.size() < 4 && !SameBits(read, Engine::Color{0, 0, 0, 0}))
        Fail("a damaged colour did not read as transparent black");

    // Whatever was read, written back it reads back the same, as 24 characters of text.
    if (!PlayerPrefsX::SetColor(kKey, read)) Fail("a colour could not be written");
    if (Engine::Prefs::ReadText(kKey).size() != 24) Fail("a colour's text is not 24 characters");
    if (!SameBits(PlayerPrefsX::GetColor(kKey, fallback), read)) Fail("a colour did not read back bit for bit");
    return 0;
}
