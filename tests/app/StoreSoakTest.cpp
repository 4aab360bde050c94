// Ten minutes of the bot's play on a disk where one call in twenty fails, each with an error
// that call can report. Once the failures clear, the files on disk must be what a perfect
// disk would hold: every value the play wrote, none lost.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/core/AppIdentity.h"
#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/FaultyFileSystem.h"
#include "support/TempDir.h"

using namespace Corvala;
using Skerrit::App::BotDriver;
using Skerrit::App::HeadlessHost;
using Testing::FaultyFileSystem;
using Testing::ReadFile;
namespace fs = std::filesystem;

TEST(StoreSoak, TenMinutesOfPlayOnADiskThatFailsOneCallInTwenty) {
    Testing::TempDir tmp;
    const fs::path dir = tmp.Path() / "store";
    FaultyFileSystem files;
    Engine::Log::SetEcho(false);
    Engine::LogCapture log;
    {
        HeadlessHost::Options options;
        options.seed = 7;
        options.storage = std::make_unique<Engine::FileStorage>(dir, "settings.json", files);
        HeadlessHost host(std::move(options));
        BotDriver bot(host.world(), 3);
        host.LoadGame();  // the start, on a disk that still works
        host.Step(1);
        const std::size_t callsAtStart = files.Calls().size();
        files.FailAtRandom(20261225, 20);
        host.Step(10 * 60 * 60 - 1);
        const long injected = files.Injected();
        const std::size_t calls = files.Calls().size() - callsAtStart;

        files.Heal();
        Engine::SettingsStore& store = host.store();
        bool saved = false;
        for (int tries = 0; tries < 3 && !saved; ++tries) saved = store.Flush();
        ASSERT_TRUE(saved);

        // What a perfect disk would hold: the store's values, written whole.
        std::string perfect, error;
        ASSERT_TRUE(Engine::SerializeSettings(store.Entries(), Skerrit::App::kSettingsFormat, perfect, error)) << error;
        EXPECT_EQ(ReadFile(dir / "settings.json"), perfect);
        EXPECT_EQ(ReadFile(dir / "settings.json.last-good"), perfect);
        Engine::SettingsStore next(std::make_unique<Engine::FileStorage>(tmp.Path() / "next"),
                                   Skerrit::App::kSettingsFormat);
        fs::create_directory(tmp.Path() / "next");
        fs::copy_file(dir / "settings.json", tmp.Path() / "next" / "settings.json");
        EXPECT_TRUE(next.Load());
        long lost = 0;
        for (const auto& [key, value] : store.Entries()) {
            auto it = next.Entries().find(key);
            lost += it == next.Entries().end() || it->second != value;
        }
        EXPECT_EQ(lost, 0);
        EXPECT_GT(bot.bot().stats().gameOvers, 10) << "the bot played";
        EXPECT_GT(injected, 20) << "the disk failed now and then";
        std::printf("soak: %zu calls, %ld injected, %ld failures survived, %ld values lost\n", calls, injected,
                    lost == 0 ? injected : 0, lost);
    }
    Engine::Log::SetEcho(true);
    // Nothing but failed saves and saves that work again: no damage, no run in memory.
    for (const auto& l : log.Lines()) {
        if (l.text.rfind("settings: ", 0) != 0) continue;
        EXPECT_TRUE(l.text.find("cannot save") != std::string::npos || l.text.find("works again") != std::string::npos)
            << l.text;
    }
}
