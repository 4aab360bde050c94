// Any bytes as the settings file: load them, flush, load again. The second load must be
// clean and hold what the first held; every log line is one short line; nothing crashes,
// hangs or grows without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

using namespace Corvala::Engine;

namespace {

constexpr const char* kTag = "fuzz-settings";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "store fuzz: %s\n", what);
    std::abort();
}

std::size_t g_badLines = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEcho(false);
    Log::AddSink([](LogLevel, std::string_view text) {
        if (text.size() > 700 || text.find('\n') != std::string_view::npos) ++g_badLines;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto first = std::make_unique<MemoryStorage>(text);
    MemoryStorage* disk = first.get();
    SettingsStore store(std::move(first), kTag);
    store.Load();
    const SettingsValues loaded = store.Entries();
    if (!disk->Text() && !loaded.empty()) Fail("values kept from a file that was set aside");

    // A flush writes the file again when the load dropped something (or to prove it can).
    store.WriteInt("__fuzz_probe__", 1);
    const bool flushed = store.Flush();
    std::string again;
    if (flushed) {
        if (!disk->Text()) Fail("a flush reported success with nothing written");
        again = *disk->Text();
    } else {
        // Only a document too big to write back may fail, and it leaves the file alone.
        if (disk->Text() != std::optional<std::string>(text) && disk->Text()) Fail("a failed flush changed the file");
        return 0;
    }

    SettingsStore second(std::make_unique<MemoryStorage>(again), kTag);
    if (!second.Load()) Fail("what the store wrote does not load cleanly");
    SettingsValues expected = loaded;
    expected["__fuzz_probe__"] = std::int32_t(1);
    if (second.Entries() != expected) Fail("the second load differs from the first");

    // What we write is a fixed point: writing it again gives the same bytes.
    std::string third, error;
    if (!SerializeSettings(second.Entries(), kTag, third, error) || third != again) Fail("rewriting changed the text");
    if (g_badLines) Fail("a log line too long or on more than one line");
    return 0;
}
