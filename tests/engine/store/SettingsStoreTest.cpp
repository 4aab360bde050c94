// The persistent settings store: types through a real file, damaged files and documents of
// another format, flush failures.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// The store's tag in these tests; the app passes its own.
const std::string kFormat = "test-settings";

// Builds a new store over the folder on each call, so a later call stands for a new start of the
// game. It does not call Load itself: some tests check what Load returns, others read or write
// straight away.
std::unique_ptr<SettingsStore> FileStore(const fs::path& dir) {
    return std::make_unique<SettingsStore>(std::make_unique<FileStorage>(dir), kFormat);
}

// With no text the backend has no saved document, like a folder without a file. The store is
// returned as a temporary, which C++17 builds directly in the caller's variable, so nothing is
// moved.
SettingsStore MemoryStore(std::optional<std::string> text = std::nullopt) {
    return SettingsStore(std::make_unique<MemoryStorage>(std::move(text)), kFormat);
}

// Keeps the error lines in the order they were logged and leaves out the other levels, so a test
// can count failures without minding information lines.
std::vector<std::string> Errors(const LogCapture& log) {
    std::vector<std::string> out;
    for (auto& l : log.Lines())
        if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
}

// Searching backwards from position 0 can match at index 0 only, so this compares the start
// without scanning the rest of the string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The exact bytes a flush writes for these two values. The truncated cases below cut this text by
// position, so a change here moves their cuts too.
const std::string kGoodFile =
    "{\n  \"format\": \"test-settings\",\n  \"version\": 1,\n  \"values\": {\n"
    "    \"BACKGROUND_COLOR\": \"AAAAgD8AAIA/AACAPwAAgD8=\",\n    \"SCORE\": 5\n  }\n}\n";

}  // namespace

TEST(SettingsStore, TypesRoundTripThroughAFile) {
    TempDir tmp;
    const std::string longText(100000, 'x');
    // The two limits of the 32-bit range must survive, and an empty key is as good as any other.
    const std::vector<std::pair<std::string, int>> ints = {{"ZERO", 0},      {"MINUS_ONE", -1},       {"MIN", INT_MIN},
                                                           {"MAX", INT_MAX}, {"key with spaces", 42}, {"", 7}};
    // CONTROL passes its length, 3 + 1 + 6 + 1 = 11 bytes, because a plain C string would end at
    // the zero byte and test only "nul".
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"EMPTY", ""},
        {"QUOTES", "a \"quoted\" \\ back\\slash\nnew line\ttab"},
        {"UTF8", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        {"\xE9\x8D\xB5 key", "value"},
        {"LONG", longText},
        {"CONTROL", std::string("nul\0inside\x01", 11)},
    };
    {
        // This store is gone at the end of the block, so whatever the second one holds can only
        // have come from the file.
        auto store = FileStore(tmp.Path());
        // A folder with no settings file is a normal first start, so the load succeeds with no
        // entries.
        EXPECT_TRUE(store->Load());
        EXPECT_TRUE(store->Entries().empty());
        for (auto& [k, v] : ints) store->WriteInt(k, v);
        for (auto& [k, v] : texts) store->WriteText(k, v);
        EXPECT_TRUE(store->Dirty());
        EXPECT_TRUE(store->Flush());
        EXPECT_FALSE(store->Dirty());
    }
    LogCapture log;
    auto again = FileStore(tmp.Path());
    EXPECT_TRUE(again->Load());
    for (auto& [k, v] : ints) {
        EXPECT_TRUE(again->Has(k)) << k;
        // No value written above is 99, so a lost key cannot pass by way of the default. The texts
        // use "default" in the same way.
        EXPECT_EQ(again->ReadInt(k, 99), v) << k;
    }
    for (auto& [k, v] : texts) EXPECT_EQ(again->ReadText(k, "default"), v) << k;
    // The two lists share no key, so 6 + 6 = 12 entries show that nothing was merged, lost or
    // added.
    EXPECT_EQ(again->Entries().size(), ints.size() + texts.size());
    // Loading puts values into the store without marking it dirty; otherwise each start would
    // cause a needless save.
    EXPECT_FALSE(again->Dirty());
    EXPECT_TRUE(Errors(log).empty());
}

TEST(SettingsStore, FileIsPrettyJsonThatKeepsTypes) {
    TempDir tmp;
    auto store = FileStore(tmp.Path());
    store->WriteInt("SCORE", 5);
    store->WriteText("BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8=");
    ASSERT_TRUE(store->Flush());
    // Comparing the whole text fixes the layout as well as the values: BACKGROUND_COLOR comes
    // before SCORE although it was written second, and 5 stands without quotes, which is what
    // keeps it an integer.
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), kGoodFile);
}

// New keys go into room made as the store loaded, while it lasts, then as any other: either
// way each holds what was written, and nothing is stored that was not.
TEST(SettingsStore, FirstWritesOfNewKeysHoldWhatWasWritten) {
    // One key and one text are a byte longer than the room made for them and one of each fits
    // exactly, so both sides of each limit are tried.
    const std::string longKey(SettingsStore::kKeyRoom + 1, 'K'), roomKey(SettingsStore::kKeyRoom, 'R');
    const std::string longText(SettingsStore::kTextRoom + 1, 'x'), roomText(SettingsStore::kTextRoom, 'y');
    // The order matters: the repeated keys come after their first write, so they test replacing a
    // value, including a change of type in both directions.
    std::vector<std::pair<std::string, SettingsValue>> writes = {
        {"DIAMOND", 3},
        {longKey, 1},
        {"BACKGROUND_COLOR", std::string("AAAAgD8AAIA/AACAPwAAgD8=")},
        {"LONG_TEXT", longText},
        {roomKey, roomText},
        {"", std::string()},
        {"DIAMOND", 4},                    // again: written over
        {"BACKGROUND_COLOR", 2},           // a text that becomes an integer
        {"SCORE", std::string("a text")},  // and the other way
        {"SCORE", 9},
    };
    // These alone are two more new keys than kRoomAhead, so the list goes past the prepared room
    // however much of it the earlier writes used.
    for (size_t i = 0; i < SettingsStore::kRoomAhead + 2; ++i) writes.push_back({"K" + std::to_string(i), int(i)});

    auto disk =
        std::make_unique<MemoryStorage>("{\"format\": \"test-settings\", \"version\": 1, \"values\": {\"LIFE\": 5}}");
    // The pointer is taken before the storage moves into the store. The store owns the object from
    // then on, so the pointer may be used only while the store lives.
    MemoryStorage* backend = disk.get();
    SettingsStore store(std::move(disk), kFormat);
    ASSERT_TRUE(store.Load());
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(backend->SaveCount(), 0) << "nothing written, nothing saved";
    std::map<std::string, SettingsValue> expected = {{"LIFE", 5}};
    for (const auto& [key, value] : writes) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            store.WriteInt(key, *i);
        else
            store.WriteText(key, std::get<std::string>(value));
        expected[key] = value;
        // The whole store is compared with a plain map after each write, so a failure names the
        // first key that went wrong, and damage to a neighbouring entry shows at once.
        ASSERT_EQ(store.Entries(), expected) << "after writing " << QuotedKey(key);
    }
    ASSERT_TRUE(store.Flush());
    // A second store reads the text the first one saved, which shows that the values also reached
    // the document and not just memory.
    SettingsStore again(std::make_unique<MemoryStorage>(backend->Text()), kFormat);
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.Entries(), expected);
}

TEST(SettingsStore, EntriesAreInKeyOrder) {
    auto store = MemoryStore();
    for (const char* k : {"b", "SCORE", "a", "DIAMOND", "LIFE"}) store.WriteInt(k, 1);
    std::vector<std::string> keys;
    for (auto& [k, v] : store.Entries()) keys.push_back(k);
    // Keys sort by byte value, so capitals come before small letters: "SCORE" starts with 83 and
    // "a" with 97.
    EXPECT_EQ(keys, (std::vector<std::string>{"DIAMOND", "LIFE", "SCORE", "a", "b"}));
}

TEST(SettingsStore, MissingFileStartsEmptyQuietly) {
    TempDir tmp;
    LogCapture log;
    // The folder itself does not exist either, and neither the load, the reads nor the unchanged
    // flush may create it.
    auto store = FileStore(tmp.Path() / "not-yet");
    EXPECT_TRUE(store->Load());
    EXPECT_FALSE(store->Has("SCORE"));
    EXPECT_EQ(store->ReadInt("LIFE", 3), 3);
    EXPECT_EQ(store->ReadText("BACKGROUND_COLOR", "def"), "def");
    // Nothing changed: the flush skips the write.
    EXPECT_TRUE(store->Flush());
    EXPECT_FALSE(fs::exists(tmp.Path() / "not-yet"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SettingsStore, SaveCreatesMissingDirectories) {
    TempDir tmp;
    const fs::path dir = tmp.Path() / "a" / "b" / "game";
    auto store = FileStore(dir);
    store->WriteInt("SCORE", 1);
    ASSERT_TRUE(store->Flush());
    // The second store reads the file while the first is still open. It has had no Load call, so
    // the read itself has to bring the file in.
    EXPECT_EQ(FileStore(dir)->ReadInt("SCORE"), 1);
}

TEST(SettingsStore, TypesDoNotCross) {
    auto store = MemoryStore();
    store.WriteText("TEXT", "12");
    store.WriteInt("NUMBER", 12);
    EXPECT_TRUE(store.Has("TEXT"));
    EXPECT_TRUE(store.Has("NUMBER"));
    // The default -7 tells a refused read from a conversion: turning the text "12" into a number
    // would give 12.
    EXPECT_EQ(store.ReadInt("TEXT", -7), -7);
    EXPECT_EQ(store.ReadText("NUMBER", "def"), "def");
    // A write of the other type replaces the value and its type.
    store.WriteInt("TEXT", 3);
    EXPECT_EQ(store.ReadInt("TEXT"), 3);
    EXPECT_EQ(store.ReadText("TEXT", "def"), "def");
}

TEST(SettingsStore, Has) {
    auto store = MemoryStore();
    EXPECT_FALSE(store.Has("MASK"));
    EXPECT_EQ(store.ReadInt("MASK"), 0);  // reading does not create
    EXPECT_FALSE(store.Has("MASK"));
    // ReadInt gives 0 before and after this write, so only Has can tell a stored zero from a
    // missing key.
    store.WriteInt("MASK", 0);
    EXPECT_TRUE(store.Has("MASK"));
    EXPECT_FALSE(store.Has("mask"));
}

TEST(SettingsStore, DirtyOnlyWhenSomethingChanged) {
    auto backend = std::make_unique<MemoryStorage>();
    // Kept to count the saves after the storage has moved into the store, which owns it.
    MemoryStorage* mem = backend.get();
    SettingsStore store(std::move(backend), kFormat);
    EXPECT_FALSE(store.Dirty());
    store.WriteInt("A", 1);
    EXPECT_TRUE(store.Dirty());
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(mem->SaveCount(), 1);
    store.WriteInt("A", 1);  // same value
    EXPECT_FALSE(store.Dirty());
    EXPECT_TRUE(store.Flush());
    // The flush reports success without reaching the storage, so the count stays at 1.
    EXPECT_EQ(mem->SaveCount(), 1);
    store.WriteText("A", "1");  // same digits, other type: a change
    EXPECT_TRUE(store.Dirty());
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(mem->SaveCount(), 2);
}

TEST(SettingsStore, EarlyWriteDoesNotWipeTheFile) {
    TempDir tmp;
    WriteFile(tmp.Path() / "settings.json", kGoodFile);
    {
        auto store = FileStore(tmp.Path());  // no Load() call
        // The write has to load the file first. If it started from an empty store, the flush would
        // write LIFE alone and the saved SCORE of 5 would be lost.
        store->WriteInt("LIFE", 2);
        ASSERT_TRUE(store->Flush());
    }
    auto again = FileStore(tmp.Path());
    EXPECT_EQ(again->ReadInt("SCORE"), 5);
    EXPECT_EQ(again->ReadInt("LIFE"), 2);
    EXPECT_EQ(again->ReadText("BACKGROUND_COLOR"), "AAAAgD8AAIA/AACAPwAAgD8=");
}

struct DamagedCase {
    // Also becomes part of the test's name, where googletest accepts letters, digits and
    // underscores only.
    const char* name;
    std::string text;
};
// Failures and --gtest_list_tests show the case's name, not its bytes.
static void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(SettingsStoreDamaged, LogsOneLineSetsAsideAndStartsEmpty) {
    TempDir tmp;
    const fs::path file = tmp.Path() / "settings.json";
    WriteFile(file, GetParam().text);
    LogCapture log;
    auto store = FileStore(tmp.Path());
    // False means that the file could not be taken as it was. The store is still usable, as the
    // reads and the flush below show.
    EXPECT_FALSE(store->Load());
    auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], "settings: ")) << errors[0];
    // The number is 1 because the temporary folder holds no earlier damaged copy. The line gives
    // the full path, so the player can find the file.
    EXPECT_NE(errors[0].find("set aside as " + file.string() + ".damaged-1"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("starting empty"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos);
    EXPECT_TRUE(store->Entries().empty());
    EXPECT_EQ(store->ReadInt("SCORE", 0), 0);
    EXPECT_EQ(store->ReadInt("LIFE", 3), 3);
    // Starting empty is not a change to save: a flush now would have nothing to write.
    EXPECT_FALSE(store->Dirty());

    // The damaged file is kept as it was; the next flush writes a good file.
    EXPECT_FALSE(fs::exists(file));
    // The copy must match byte for byte, so that whatever can be rescued from it is still there.
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.damaged-1"), GetParam().text);
    store->WriteInt("SCORE", 9);
    ASSERT_TRUE(store->Flush());
    store.reset();  // the game quits; the next start:
    // The first start's error is dropped here, so the last check speaks of the second start alone.
    log.Clear();
    auto again = FileStore(tmp.Path());
    EXPECT_TRUE(again->Load());
    EXPECT_EQ(again->ReadInt("SCORE"), 9);
    EXPECT_TRUE(Errors(log).empty());
}

// Ends in a comma, so each text built on it has to add at least one member and the closing brace.
const std::string kHeader = "{\"format\":\"test-settings\",\"version\":1,";

// The cases go from text that is no JSON, through JSON of the wrong shape and wrong header
// members, to documents over a limit. The cuts fall in different places: 40 bytes end inside the
// "version" key, dropping two bytes takes the last brace and its newline, and the cut at "gD8"
// leaves a text open after "AAAAgD". Binary passes its length, 5 + 7 = 12, because its first byte
// is zero.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreDamaged,
    ::testing::Values(
        DamagedCase{"NotJson", "this is not JSON"}, DamagedCase{"Empty", ""}, DamagedCase{"OnlySpaces", "  \n\n"},
        DamagedCase{"TruncatedEarly", kGoodFile.substr(0, 40)},
        DamagedCase{"TruncatedLastBrace", kGoodFile.substr(0, kGoodFile.size() - 2)},
        DamagedCase{"TruncatedInText", kGoodFile.substr(0, kGoodFile.find("gD8") + 2)},
        DamagedCase{"Binary", std::string("\x00\xff\xfe\x01\x80garbage", 12)},
        DamagedCase{"TrailingGarbage", kGoodFile + "}"}, DamagedCase{"Array", "[1, 2, 3]"},
        DamagedCase{"Text", "\"SCORE\""}, DamagedCase{"Number", "5"},
        DamagedCase{"NoFormat", "{\"version\":1,\"values\":{\"SCORE\":5}}"},
        DamagedCase{"OtherFormat", "{\"format\":\"other\",\"version\":1,\"values\":{\"SCORE\":5}}"},
        DamagedCase{"FormatOnlyStartsTheSame", "{\"format\":\"test-settings-2\",\"version\":1,\"values\":{}}"},
        DamagedCase{"FormatNotText", "{\"format\":1,\"version\":1,\"values\":{}}"},
        DamagedCase{"NoVersion", "{\"format\":\"test-settings\",\"values\":{\"SCORE\":5}}"},
        DamagedCase{"VersionText", "{\"format\":\"test-settings\",\"version\":\"1\",\"values\":{}}"},
        DamagedCase{"FutureVersion", "{\"format\":\"test-settings\",\"version\":2,\"values\":{\"SCORE\":5}}"},
        DamagedCase{"NoValues", kHeader + "\"other\":{}}"}, DamagedCase{"ValuesArray", kHeader + "\"values\":[5]}"},
        DamagedCase{"InvalidUtf8InText", kHeader + "\"values\":{\"A\":\"\xff\xfe\"}}"},
        DamagedCase{"DeeplyNested", std::string(100000, '[') + std::string(100000, ']')},
        DamagedCase{"TooManyValues",
                    [] {
                        std::string t = kHeader + "\"values\":{";
                        // Puts a comma before each key but the first, giving "K0":1,"K1":1 and so
                        // on. The document is otherwise well formed, so the case relies on 50000
                        // being above kMaxSettingsValues.
                        for (int i = 0; i < 50000; ++i) t += (i ? ",\"K" : "\"K") + std::to_string(i) + "\":1";
                        return t + "}}";
                    }()},
        DamagedCase{"TooLarge", kHeader + "\"values\":{\"A\":\"" + std::string(kMaxSettingsBytes, 'a') + "\"}}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStore, FormatTagIsTheStoresOwn) {
    TempDir tmp;
    {
        auto mine = FileStore(tmp.Path());
        mine->WriteInt("SCORE", 5);
        ASSERT_TRUE(mine->Flush());
    }
    LogCapture log;
    // The file is sound and only its tag differs. The store that wrote it has closed by now, so
    // this one has the folder to itself when it sets the file aside.
    SettingsStore other(std::make_unique<FileStorage>(tmp.Path()), "other-settings");
    EXPECT_FALSE(other.Load());
    auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    // The message names the tag this store wants, not the one it found in the file.
    EXPECT_NE(errors[0].find("is damaged (\"format\" is not \"other-settings\")"), std::string::npos) << errors[0];
    EXPECT_FALSE(other.Has("SCORE"));

    // A tag that no document can carry is refused before it can set files aside.
    for (const char* tag : {"", "\xff", "\xED\xA0\x80"})
        EXPECT_THROW(SettingsStore(std::make_unique<MemoryStorage>(), tag), std::invalid_argument) << tag;
}

TEST(SettingsStore, UnreadableFileIsSetAside) {
    TempDir tmp;
    // A directory under the file's name fails to read but can still be renamed, so it is moved out
    // of the way instead of leaving the run in memory only.
    fs::create_directory(tmp.Path() / "settings.json");  // cannot be read as a file
    LogCapture log;
    auto store = FileStore(tmp.Path());
    EXPECT_FALSE(store->Load());
    auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], "settings: cannot read ")) << errors[0];
    EXPECT_TRUE(fs::is_directory(tmp.Path() / "settings.json.damaged-1"));
    store->WriteInt("SCORE", 1);
    // Setting the directory aside freed the name, so the save can put a real file there.
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(FileStore(tmp.Path())->ReadInt("SCORE"), 1);
}

TEST(SettingsStore, BadValuesAreDroppedAndTheRestKept) {
    TempDir tmp;
    const fs::path file = tmp.Path() / "settings.json";
    WriteFile(file, kHeader +
                        "\"values\":{\"A\":5,\"B\":2147483648,\"C\":-2147483649,\"D\":1.5,\"E\":true,\"F\":null,"
                        "\"G\":[1],\"H\":\"text\",\"I\":-2147483648,\"J\":2147483647,\"K\":{\"x\":1},"
                        "\"L\":18446744073709551615,\"M\":1e300}}");
    LogCapture log;
    auto store = FileStore(tmp.Path());
    // Load reports false as soon as something was dropped, even though the good values are in the
    // store.
    EXPECT_FALSE(store->Load());
    auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 9u);
    const std::vector<std::string> dropped = {"B", "C", "D", "E", "F", "G", "K", "L", "M"};
    // The lines come in the order the values have in the file, so line i belongs to dropped[i].
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        EXPECT_TRUE(StartsWith(errors[i], "settings: " + file.string() + ": dropped value \"" + dropped[i] + "\" ("))
            << errors[i];
        EXPECT_FALSE(store->Has(dropped[i]));
    }
    EXPECT_NE(errors[0].find("integer out of 32-bit range: 2147483648"), std::string::npos) << errors[0];
    EXPECT_EQ(store->ReadInt("A"), 5);
    EXPECT_EQ(store->ReadText("H"), "text");
    EXPECT_EQ(store->ReadInt("I"), INT_MIN);
    EXPECT_EQ(store->ReadInt("J"), INT_MAX);
    EXPECT_EQ(store->Entries().size(), 4u);
    // The file still holds the good values, so it stays in place; the store is dirty so the
    // next flush writes it without the bad ones.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(tmp.Path() / "settings.json.damaged-1"));
    EXPECT_TRUE(store->Dirty());
    ASSERT_TRUE(store->Flush());
    // Copied before the store is closed, to compare with what the next start reads.
    const auto entries = store->Entries();
    store.reset();  // the game quits; the next start:
    log.Clear();
    auto again = FileStore(tmp.Path());
    EXPECT_TRUE(again->Load());
    EXPECT_EQ(again->Entries(), entries);
    EXPECT_TRUE(log.Lines().empty());
}

// What a hand-edited file or another tool may do: each oddity is one line naming it, and the
// rest loads.
TEST(SettingsStore, OddValuesAreNamedAndTheRestLoads) {
    struct Case {
        const char* name;
        std::string values;  // what follows the header
        const char* line;
        std::map<std::string, SettingsValue> entries;
    };
    const Case cases[] = {
        {"a count as a text",
         "\"values\":{\"A\":1,\"DIAMOND\":\"40\"}}",
         "settings: \"DIAMOND\" holds a text, not an integer; the default is used",
         {{"A", 1}, {"DIAMOND", "40"}}},
        {"a second values member",
         "\"values\":{\"A\":1,\"B\":2},\"values\":{\"C\":3}}",
         "\"values\" given twice; the values of both are read",
         {{"A", 1}, {"B", 2}, {"C", 3}}},
        {"a key twice",
         "\"values\":{\"A\":1,\"A\":2,\"B\":3}}",
         "key \"A\" given twice; the last value is kept",
         {{"A", 2}, {"B", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto store = MemoryStore(kHeader + c.values);
        // The result is not checked here; the entries and the single line are what each case
        // describes.
        store.Load();
        // In the first case this read causes the line, since the text "40" is not converted and
        // the default 0 comes back. In the other two the key is absent, which must add no line.
        EXPECT_EQ(store.ReadInt("DIAMOND"), 0);
        EXPECT_EQ(store.ReadInt("DIAMOND"), 0);  // said once
        // The mistyped value stays in the store as a text: reading it as an integer neither
        // converts nor removes it.
        EXPECT_EQ(store.Entries(), (SettingsValues(c.entries.begin(), c.entries.end())));
        auto errors = Errors(log);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    }
}

// One value that cannot be kept, among six good ones: it alone is dropped, with one short line.
struct BadValueCase {
    const char* name;
    // Raw JSON, placed unquoted after the "BAD" key, so a case can hold things no store would
    // write.
    std::string value;
    // The reason expected in the log line, just before the quoted value.
    const char* problem;
};
static void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreBadValue : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(SettingsStoreBadValue, DropsOnlyThatValueWithOneShortLine) {
    TempDir tmp;
    const fs::path file = tmp.Path() / "settings.json";
    // Good values stand on both sides of the bad one, so the test also shows that reading goes on
    // correctly after it.
    WriteFile(file, kHeader + "\"values\":{\"A\":1,\"B\":2,\"C\":3,\"D\":\"x\",\"BAD\":" + GetParam().value +
                        ",\"E\":5,\"F\":6}}");
    LogCapture log;
    auto store = FileStore(tmp.Path());
    EXPECT_FALSE(store->Load());
    auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    const std::string prefix = "settings: " + file.string() + ": dropped value \"BAD\" (" + GetParam().problem + ": ";
    EXPECT_TRUE(StartsWith(errors[0], prefix)) << errors[0];
    // Everything after the prefix, the quoted value and the closing bracket included, gets 45
    // bytes. A value of 200000 brackets must therefore be shortened in the log.
    EXPECT_LE(errors[0].size(), prefix.size() + 45) << "quotes a few dozen bytes at most: " << errors[0];
    EXPECT_EQ(store->Entries().size(), 6u);
    EXPECT_EQ(store->ReadInt("A"), 1);
    EXPECT_EQ(store->ReadText("D"), "x");
    EXPECT_EQ(store->ReadInt("F"), 6);
    // One bad value does not make the file a damaged one, so it is not set aside.
    EXPECT_FALSE(fs::exists(tmp.Path() / "settings.json.damaged-1"));
    ASSERT_TRUE(store->Flush());
    const auto entries = store->Entries();
    store.reset();  // the game quits; the next start:
    log.Clear();
    auto again = FileStore(tmp.Path());
    EXPECT_TRUE(again->Load());
    EXPECT_EQ(again->Entries(), entries);
    EXPECT_TRUE(log.Lines().empty());
}

// The deep nesting that makes a whole document damaged costs only one value when it sits inside
// "values". 1e400 is beyond the largest double, about 1.8e308, and must not stop the reading of
// the rest. The thirty digits overflow 64 bits too, yet are still reported as an integer out of
// range.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsStoreBadValue,
    ::testing::Values(
        BadValueCase{"DeepArray", std::string(100000, '[') + std::string(100000, ']'), "neither an integer nor a text"},
        BadValueCase{"DeepObject",
                     [] {
                         std::string t;
                         // Opens 50000 objects, one inside the other; the innermost holds 1, and
                         // the same number of braces closes them.
                         for (int i = 0; i < 50000; ++i) t += "{\"k\":";
                         return t + "1" + std::string(50000, '}');
                     }(),
                     "neither an integer nor a text"},
        BadValueCase{"NoDoubleHoldsIt", "1e400", "neither an integer nor a text"},
        BadValueCase{"NorItsNegative", "-1e400", "neither an integer nor a text"},
        BadValueCase{"IntegerOfThirtyDigits", "123456789012345678901234567890", "integer out of 32-bit range"},
        BadValueCase{"LongTextInAList", "[\"" + std::string(100000, 'x') + "\"]", "neither an integer nor a text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStore, HoldsAsManyValuesAsAFileMayAndWritesNoFileItCouldNotRead) {
    TempDir tmp;
    auto store = FileStore(tmp.Path());
    // Fills the store exactly to the limit with distinct keys, K0 upwards, so the flush below must
    // still succeed and one more key must not.
    for (std::size_t i = 0; i < kMaxSettingsValues; ++i)
        store->WriteInt(std::string(1, 'K') + std::to_string(i), int(i));
    ASSERT_TRUE(store->Flush());
    // Closes the first store, so the ones opened below do not count as a second copy of the game
    // on the folder.
    store.reset();
    EXPECT_EQ(FileStore(tmp.Path())->Entries().size(), kMaxSettingsValues);
    // One more, or a text too long for a file: the flush fails and the good file stays.
    const std::string before = ReadFile(tmp.Path() / "settings.json");
    // The plus turns each lambda into a function pointer, giving the list a single type. The
    // second one overwrites K0, so the number of values stays at the limit and only the size goes
    // over it.
    for (auto spoil : {+[](SettingsStore& s) { s.WriteInt("ONE_MORE", 1); },
                       +[](SettingsStore& s) { s.WriteText("K0", std::string(kMaxSettingsBytes, 'a')); }}) {
        auto again = FileStore(tmp.Path());
        spoil(*again);
        LogCapture log;
        // The write itself is accepted in memory; the limits are enforced at the flush, before the
        // file on disk is touched.
        EXPECT_FALSE(again->Flush());
        ASSERT_EQ(Errors(log).size(), 1u);
        EXPECT_NE(Errors(log)[0].find("more than a file may hold"), std::string::npos) << Errors(log)[0];
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), before);
    }
}

TEST(SettingsStore, FlushFailureIsReported) {
    TempDir tmp;
    WriteFile(tmp.Path() / "plain-file", "x");
    // The data directory cannot be created: its parent is a regular file (works as root too).
    auto store = FileStore(tmp.Path() / "plain-file" / "game");
    // A path below a regular file counts as having no saved settings, so the trouble shows only
    // when the flush tries to make the folder.
    EXPECT_TRUE(store->Load());
    store->WriteInt("SCORE", 3);
    LogCapture log;
    EXPECT_FALSE(store->Flush());
    auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], "settings: cannot save " + (tmp.Path() / "plain-file" / "game").string()))
        << errors[0];
    // Staying dirty is what lets a later flush try again.
    EXPECT_TRUE(store->Dirty());
    EXPECT_EQ(store->ReadInt("SCORE"), 3);  // the value stays in memory
}

TEST(SettingsStore, FailingSavesSayItOnceAndAgainWhenTheyWork) {
    auto backend = std::make_unique<MemoryStorage>();
    MemoryStorage* mem = backend.get();
    SettingsStore store(std::move(backend), kFormat);
    LogCapture log;
    mem->FailSaves(true);
    // Twelve failing flushes in a row, each with a new value, must give one error line together.
    for (int i = 1; i <= 12; ++i) {
        store.WriteInt("DIAMOND", i);
        EXPECT_FALSE(store.Flush());
    }
    mem->FailSaves(false);
    store.WriteInt("DIAMOND", 13);
    EXPECT_TRUE(store.Flush());
    // The save of 13 logs that saving works again; this one must stay silent. The failure at 15 is
    // a new one and is told again, so fifteen flushes leave three lines.
    store.WriteInt("DIAMOND", 14);
    EXPECT_TRUE(store.Flush());
    mem->FailSaves(true);
    store.WriteInt("DIAMOND", 15);
    EXPECT_FALSE(store.Flush());
    std::vector<std::string> lines;
    for (auto& l : log.Lines()) lines.push_back(LogLevelName(l.level) + std::string(" ") + l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"error settings: cannot save memory (saving is switched off)",
                                               "info settings: saving memory works again",
                                               "error settings: cannot save memory (saving is switched off)"}));
}

TEST(SettingsStore, FailedFlushIsRetriedByTheNextOne) {
    auto backend = std::make_unique<MemoryStorage>();
    MemoryStorage* mem = backend.get();
    SettingsStore store(std::move(backend), kFormat);
    store.WriteInt("DIAMOND", 4);
    mem->FailSaves(true);
    LogCapture log;
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "settings: cannot save memory (saving is switched off)"));
    mem->FailSaves(false);
    // Nothing is written in between: the change left over from the failed flush is enough to make
    // this one save.
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.Dirty());
    // Reads the saved text back through a new store, to show that the retry stored the 4 and did
    // not merely report success.
    auto reread = MemoryStore(mem->Text());
    EXPECT_EQ(reread.ReadInt("DIAMOND"), 4);
}

TEST(SettingsStore, LoadReadsOnce) {
    auto backend = std::make_unique<MemoryStorage>(std::string("{broken"));
    MemoryStorage* mem = backend.get();
    SettingsStore store(std::move(backend), kFormat);
    LogCapture log;
    EXPECT_FALSE(store.Load());
    // The second call repeats the first result without reading. A new read would find no document,
    // since the broken one was set aside, and would return true.
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(Errors(log).size(), 1u);
    EXPECT_EQ(mem->SetAsideText(), std::optional<std::string>("{broken"));
    // Setting aside moves the document: the storage has nothing left under the normal name until
    // the next save.
    EXPECT_EQ(mem->Text(), std::nullopt);
}

TEST(SettingsStore, TextThatIsNotUtf8IsRefused) {
    auto store = MemoryStore();
    EXPECT_THROW(store.WriteText("K", "\xff"), SettingsError);
    // This is the two-byte form of U+0000. A plain zero byte in a text is allowed, as the CONTROL
    // value in the round trip shows.
    EXPECT_THROW(store.WriteText("K", "\xC0\x80"), SettingsError);      // overlong
    EXPECT_THROW(store.WriteText("K", "\xED\xA0\x80"), SettingsError);  // surrogate
    EXPECT_THROW(store.WriteText("K", "\xE6\x97"), SettingsError);      // cut short
    // Keys are held to the same rule as texts, since both end up in the JSON document.
    EXPECT_THROW(store.WriteInt("\xff", 1), SettingsError);
    EXPECT_FALSE(store.Has("K"));
    // A refused write must leave no trace, neither a value nor a reason to save.
    EXPECT_FALSE(store.Dirty());
    store.WriteText("K", "\xF4\x8F\xBF\xBF");  // U+10FFFF is fine
    EXPECT_TRUE(store.Flush());
}
