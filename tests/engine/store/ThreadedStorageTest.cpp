// Saves on a writer thread: the newest text reaches the disk, a quit waits for it, and a
// failing disk is reported as the synchronous store reports it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/ThreadedStorage.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using Corvala::Testing::TempDir;

namespace {

// A backend whose texts outlive it, so a test can look after the writer is gone.
struct Shelf {
    std::optional<std::string> text;
    std::atomic<bool> fail{false};
    std::atomic<int> saves{0}, attempts{0};
};

class ShelfStorage : public IStorageBackend {
public:
    explicit ShelfStorage(std::shared_ptr<Shelf> shelf) : shelf_(std::move(shelf)) {}
    LoadResult Load() override {
        LoadResult r;
        if (shelf_->text) {
            r.found = LoadResult::Found::Text;
            r.text = *shelf_->text;
        }
        return r;
    }
    bool Save(const std::string& data, std::string& errorOut) override {
        ++shelf_->attempts;
        if (shelf_->fail) {
            errorOut = "the disk is full";
            return false;
        }
        shelf_->text = data;
        ++shelf_->saves;
        return true;
    }
    std::string Describe() const override { return "shelf"; }

private:
    std::shared_ptr<Shelf> shelf_;
};

std::unique_ptr<SettingsStore> StoreOn(std::unique_ptr<IStorageBackend> inner) {
    return std::make_unique<SettingsStore>(std::make_unique<ThreadedStorage>(std::move(inner)), "test-settings");
}

// A full disk told once, and once more when a write lands again.
const std::vector<std::string> kFullThenWorks = {"error settings: cannot save shelf (the disk is full)",
                                                 "info settings: saving shelf works again"};

// What was logged, each line with its level.
std::vector<std::string> Said(const LogCapture& log) {
    std::vector<std::string> lines;
    for (auto& l : log.Lines()) lines.push_back(LogLevelName(l.level) + std::string(" ") + l.text);
    return lines;
}

}  // namespace

TEST(ThreadedStorage, TheLastFlushReachesTheFileAndAQuitWaitsForIt) {
    TempDir tmp;
    {
        auto store = StoreOn(std::make_unique<FileStorage>(tmp.Path()));
        for (int i = 1; i <= 200; ++i) {
            store->WriteInt("DIAMOND", i);
            store->WriteText("TEXT", std::string(size_t(i) * 50, 'x'));
            ASSERT_TRUE(store->Flush());
        }
    }  // no wait of our own: destruction must do it
    SettingsStore again(std::make_unique<FileStorage>(tmp.Path()), "test-settings");
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.ReadInt("DIAMOND"), 200);
    EXPECT_EQ(again.ReadText("TEXT").size(), 10000u);
}

TEST(ThreadedStorage, AFailingDiskIsReportedOnceAndWhenItWorksAgain) {
    auto shelf = std::make_shared<Shelf>();
    auto threaded = std::make_unique<ThreadedStorage>(std::make_unique<ShelfStorage>(shelf));
    ThreadedStorage* writer = threaded.get();
    SettingsStore store(std::move(threaded), "test-settings");
    LogCapture log;
    std::string error;

    shelf->fail = true;
    store.WriteInt("DIAMOND", 1);
    EXPECT_TRUE(store.Flush()) << "handed over; the failure is not known yet";
    EXPECT_FALSE(writer->Wait(error));
    EXPECT_EQ(error, "the disk is full");
    for (int i = 2; i <= 5; ++i) {
        store.WriteInt("DIAMOND", i);
        EXPECT_FALSE(store.Flush()) << i;  // hears of the last write's failure, and hands over again
        writer->Wait(error);
    }
    shelf->fail = false;
    store.WriteInt("DIAMOND", 6);
    store.Flush();
    ASSERT_TRUE(writer->Wait(error)) << error;
    EXPECT_TRUE(store.Flush());
    ASSERT_TRUE(writer->Wait(error));
    EXPECT_NE(shelf->text.value_or("").find("\"DIAMOND\": 6"), std::string::npos);

    EXPECT_EQ(Said(log), kFullThenWorks);
}

// The game flushes and plays on; it never waits for the thread. While the disk is full every
// flush must say so and keep the values dirty, and only a write that lands says it works again.
TEST(ThreadedStorage, AFullDiskKeepsTheValuesDirtyUntilAWriteLands) {
    auto shelf = std::make_shared<Shelf>();
    auto threaded = std::make_unique<ThreadedStorage>(std::make_unique<ShelfStorage>(shelf));
    ThreadedStorage* writer = threaded.get();
    SettingsStore store(std::move(threaded), "test-settings");
    LogCapture log;
    auto untilTried = [&](int tried) {
        while (shelf->attempts == tried) std::this_thread::yield();
    };

    shelf->fail = true;
    for (int i = 1; i <= 30; ++i) {
        store.WriteInt("DIAMOND", i);
        const int tried = shelf->attempts;
        if (!store.Flush()) {
            EXPECT_TRUE(store.Dirty()) << i;
        }
        if (i % 3 == 0) untilTried(tried);  // now and then the thread gets there first
    }
    std::string error;
    writer->Wait(error);
    EXPECT_FALSE(store.Flush()) << "nothing new, but nothing on the disk either";
    EXPECT_TRUE(store.Dirty());
    EXPECT_FALSE(shelf->text.has_value());

    shelf->fail = false;
    bool landed = false;
    for (int tries = 0; tries < 1000000 && !landed; ++tries) {
        landed = store.Flush();
        if (!landed) std::this_thread::yield();
    }
    ASSERT_TRUE(landed);
    EXPECT_FALSE(store.Dirty());
    ASSERT_TRUE(writer->Wait(error)) << error;
    EXPECT_NE(shelf->text.value_or("").find("\"DIAMOND\": 30"), std::string::npos);
    EXPECT_EQ(Said(log), kFullThenWorks);
}

TEST(ThreadedStorage, AQuitRetriesALastWriteThatFailed) {
    auto shelf = std::make_shared<Shelf>();
    {
        ThreadedStorage writer(std::make_unique<ShelfStorage>(shelf));
        std::string error;
        shelf->fail = true;
        writer.Save("last words", error);
        EXPECT_FALSE(writer.Wait(error));
        shelf->fail = false;
    }
    EXPECT_EQ(shelf->text, std::optional<std::string>("last words"));

    // Still failing at the quit: one line says so.
    auto failing = std::make_shared<Shelf>();
    failing->fail = true;
    LogCapture log;
    {
        ThreadedStorage writer(std::make_unique<ShelfStorage>(failing));
        std::string error;
        writer.Save("lost", error);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "settings: cannot save shelf (the disk is full)");
}
