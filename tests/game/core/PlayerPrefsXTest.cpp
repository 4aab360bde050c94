// PlayerPrefsX: the stored text form of a colour and its damaged forms.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/core/Base64.h"
#include "game/core/PlayerPrefsX.h"
#include "game/core/SettingsKeys.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using namespace Corvala::Skerrit;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Nearly all tests here share this one key; each gets its own store, so no value carries over
// between them.
const std::string kKey = SettingsKeys::BackgroundColor;

// Compares floats by their bits, because == calls -0.0 and 0.0 equal and a NaN unequal to itself;
// either would spoil a check for an exact round trip.
std::array<std::uint32_t, 4> Bits(Color c) {
    return {std::bit_cast<std::uint32_t>(c.r), std::bit_cast<std::uint32_t>(c.g), std::bit_cast<std::uint32_t>(c.b),
            std::bit_cast<std::uint32_t>(c.a)};
}

// Kind byte, then the floats least significant byte first.
Bytes FloatArrayBytes(std::uint8_t kind, std::initializer_list<float> floats) {
    // Builds the expected bytes without PlayerPrefsX, so the tests do not check the code against
    // itself. Shifting the value rather than copying its memory gives the same order on every
    // host: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
    Bytes b{kind};
    for (float f : floats) {
        auto u = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(u >> (8 * i)));
    }
    return b;
}

// Gives each test a new runtime with a settings store kept in memory. The tests read and write
// through the static Prefs and PlayerPrefsX calls, which reach the installed store; store_ is kept
// for asking whether writes are still unflushed.
class PlayerPrefsXTest : public ::testing::Test {
protected:
    void SetUp() override { store_ = &rt_.Install<SettingsStore>(std::make_unique<MemoryStorage>(), "test-settings"); }
    Corvala::Engine::Runtime rt_;
    SettingsStore* store_ = nullptr;
};

}  // namespace

TEST_F(PlayerPrefsXTest, ColourReadsBackBitForBit) {
    // A quiet NaN whose low mantissa bits are not zero. Code that turned it into the usual NaN
    // would still return a NaN, but with other bits, and the comparison below would catch it.
    const float qnanWithPayload = std::bit_cast<float>(std::uint32_t(0x7FC12345));
    const std::vector<Color> colours = {
        {1, 1, 1, 1},
        {0, 0, 0, 0},
        {0.1f, 0.2f, 0.3f, 0.4f},
        {-0.0f, 1e-45f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()},
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), qnanWithPayload, 2.5f},
        Color::Hex(0x3A7BD5),
    };
    LogCapture log;
    for (const Color& c : colours) {
        EXPECT_TRUE(PlayerPrefsX::SetColor(kKey, c));
        EXPECT_EQ(Bits(PlayerPrefsX::GetColor(kKey)), Bits(c));
        // The grey default must not show, even for the stored all-zero colour, which equals what a
        // call without a default gives for a missing key.
        EXPECT_EQ(Bits(PlayerPrefsX::GetColor(kKey, Color(0.5f, 0.5f, 0.5f, 0.5f))), Bits(c));

        const std::string text = Prefs::ReadText(kKey);
        // One kind byte and four floats of four bytes make 17 bytes. That is five full groups of
        // three and one of two, so six groups of four characters, the last ending in "=".
        EXPECT_EQ(text.size(), 24u) << text;
        auto bytes = Base64::Decode(text);
        ASSERT_TRUE(bytes.has_value()) << text;
        ASSERT_EQ(bytes->size(), 17u);
        EXPECT_EQ((*bytes)[0], 0);
        EXPECT_EQ(*bytes, FloatArrayBytes(0, {c.r, c.g, c.b, c.a}));  // little-endian on every host
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PlayerPrefsXTest, OpaqueWhiteExactBytes) {
    ASSERT_TRUE(PlayerPrefsX::SetColor(kKey, Color::White()));
    const Bytes expected = {0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(Base64::Decode(Prefs::ReadText(kKey)), expected);
    // Fixes the text itself, so that colours already saved stay readable. The groups 00 00 00, 80
    // 3F 00 and 00 80 3F give "AAAA", "gD8A" and "AIA/"; the last two bytes, 80 3F, give "gD8=".
    EXPECT_EQ(Prefs::ReadText(kKey), "AAAAgD8AAIA/AACAPwAAgD8=");
}

TEST_F(PlayerPrefsXTest, ColourSurvivesARealFile) {
    Corvala::Testing::TempDir tmp;
    const Color c(0.25f, 0.123456789f, 0.987654f, 0.75f);
    {
        // The writer lives only in this block, so the reader below has nothing but the file to
        // take the colour from. The explicit flush is needed because SetColor leaves its write in
        // memory.
        Corvala::Engine::Runtime writer;
        writer.Install<SettingsStore>(std::make_unique<FileStorage>(tmp.Path()), "test-settings");
        PlayerPrefsX::SetColor(kKey, c);
        ASSERT_TRUE(Prefs::Flush());
    }
    Corvala::Engine::Runtime reader;
    // The reader's store must be loaded before the lookup; black as the default would reveal a
    // colour that was not found.
    reader.Install<SettingsStore>(std::make_unique<FileStorage>(tmp.Path()), "test-settings").Load();
    EXPECT_EQ(Bits(PlayerPrefsX::GetColor(kKey, Color::Black())), Bits(c));
}

TEST_F(PlayerPrefsXTest, SetColorDoesNotFlush) {
    PlayerPrefsX::SetColor(kKey, Color::White());
    EXPECT_TRUE(store_->Dirty());
}

TEST_F(PlayerPrefsXTest, MissingKeyGivesTheDefaultAndWritesNothing) {
    LogCapture log;
    const Color palette0 = Color::Hex(0x2E86AB);
    EXPECT_EQ(PlayerPrefsX::GetColor(kKey, palette0), palette0);
    // Without a default a missing key gives transparent black, the same colour as damaged data,
    // but here without an error line.
    EXPECT_EQ(PlayerPrefsX::GetColor(kKey), Color(0, 0, 0, 0));
    EXPECT_TRUE(PlayerPrefsX::GetFloatArray(kKey).empty());
    EXPECT_FALSE(Prefs::Has(kKey));
    EXPECT_FALSE(store_->Dirty());
    EXPECT_TRUE(log.Lines().empty());
}

// One stored text that cannot be read as a colour, with the exact line it must log. The name also
// becomes the last part of the test's name, so it may hold only letters, digits and underscores.
struct DamagedColour {
    const char* name;
    std::string text;          // stored under the key
    std::string expectedLine;  // the one error line; key is "BACKGROUND_COLOR"
};
// Failures and --gtest_list_tests show the case's name, not its bytes.
static void PrintTo(const DamagedColour& c, std::ostream* os) { *os << c.name; }

class PlayerPrefsXDamaged : public PlayerPrefsXTest, public ::testing::WithParamInterface<DamagedColour> {};

TEST_P(PlayerPrefsXDamaged, LogsOneLineAndGivesTransparentBlack) {
    // Written before the capture starts, so that the single line counted below can only come from
    // reading.
    Prefs::WriteText(kKey, GetParam().text);
    LogCapture log;
    const Color got = PlayerPrefsX::GetColor(kKey, Color::White());  // present: not the default
    EXPECT_EQ(Bits(got), Bits(Color(0, 0, 0, 0)));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, GetParam().expectedLine);
    EXPECT_EQ(Prefs::ReadText(kKey), GetParam().text);  // unchanged until the next write
}

// Expected when the text does not decode, or when the bytes after the kind byte are not a whole
// number of floats.
const std::string kCorrupt = "Corrupt preference file for BACKGROUND_COLOR";
// Expected when the length fits but the kind byte is not 0, the code for Float.
const std::string kNotFloat = "BACKGROUND_COLOR is not a Float array";

// Sixteen and eighteen bytes leave 15 and 17 after the kind byte, neither a multiple of four. The
// two seventeen-byte cases carry good floats under kinds 7 and 1, so only the kind check can
// refuse them. The last two are the text of opaque white, once with a line break inside and once
// without its final "=".
INSTANTIATE_TEST_SUITE_P(Texts, PlayerPrefsXDamaged,
                         ::testing::Values(DamagedColour{"SixteenBytes", Base64::Encode(Bytes(16, 0)), kCorrupt},
                                           DamagedColour{"EighteenBytes", Base64::Encode(Bytes(18, 0)), kCorrupt},
                                           DamagedColour{"SeventeenBytesKindColor",
                                                         Base64::Encode(FloatArrayBytes(7, {1, 1, 1, 1})), kNotFloat},
                                           DamagedColour{"SeventeenBytesKindInt32",
                                                         Base64::Encode(FloatArrayBytes(1, {1, 1, 1, 1})), kNotFloat},
                                           DamagedColour{"Empty", "", kCorrupt},
                                           DamagedColour{"NotBase64", "not base64 at all!", kCorrupt},
                                           DamagedColour{"Base64WithLineBreak", "AAAAgD8AAIA/AACA\nPwAAgD8=", kCorrupt},
                                           DamagedColour{"Base64CutShort", "AAAAgD8AAIA/AACAPwAAgD8", kCorrupt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsXTest, IntegerUnderTheKeyReadsAsCorrupt) {
    // The key exists but holds no text, so the read must take the path for damaged data and not
    // hand back the white default.
    Prefs::WriteInt(kKey, 5);
    LogCapture log;
    EXPECT_EQ(PlayerPrefsX::GetColor(kKey, Color::White()), Color(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains(LogLevel::Error, kCorrupt));
}

TEST_F(PlayerPrefsXTest, FloatArraysOfOtherLengths) {
    LogCapture log;
    // Eight floats: the colour is the first four.
    Prefs::WriteText(kKey, Base64::Encode(FloatArrayBytes(0, {1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_EQ(PlayerPrefsX::GetFloatArray(kKey), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Extra floats are ignored without an error; a colour needs at least four.
    EXPECT_EQ(PlayerPrefsX::GetColor(kKey), Color(1, 2, 3, 4));
    // One float, or none: whole floats, so not corrupt, but too few for a colour.
    for (auto floats : {std::initializer_list<float>{0.5f}, std::initializer_list<float>{}}) {
        Prefs::WriteText(kKey, Base64::Encode(FloatArrayBytes(0, floats)));
        EXPECT_EQ(PlayerPrefsX::GetFloatArray(kKey), std::vector<float>(floats));
        // These are 5 bytes and 1 byte long. Both pass as float arrays, so nothing is logged, yet
        // the result is transparent black and not the default, because the key is present.
        EXPECT_EQ(PlayerPrefsX::GetColor(kKey, Color::White()), Color(0, 0, 0, 0));
    }
    EXPECT_TRUE(log.Lines().empty());
    // SetFloatArray writes the same form.
    EXPECT_TRUE(PlayerPrefsX::SetFloatArray(kKey, {0.5f}));
    // 0.5f is 0x3F000000, so the bytes are 00 00 00 00 3F: "AAAA" for the first three and "AD8="
    // for the other two.
    EXPECT_EQ(Prefs::ReadText(kKey), "AAAAAD8=");
}

TEST_F(PlayerPrefsXTest, FailedTextWriteIsFalseNotThrown) {
    // The byte 0xFF cannot occur in UTF-8. The space after it also ends the hex escape, which
    // would otherwise take in any hex digits that followed.
    const std::string badKey = "\xff not UTF-8";  // the store refuses it
    // Starts as true, so the false checked below must have come from the call.
    bool ok = true;
    EXPECT_NO_THROW(ok = PlayerPrefsX::SetColor(badKey, Color::White()));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(PlayerPrefsX::SaveBytes(badKey, {0}));
    EXPECT_TRUE(PlayerPrefsX::SaveBytes(kKey, {0}));
    EXPECT_EQ(Prefs::ReadText(kKey), "AA==");
}

// The cursor, the offsets and the four-byte block are static members, shared by everything that
// converts floats in this process. The cursor starts at 1 because index 0 holds the kind byte, and
// four floats move it to 1 + 16 = 17.
TEST_F(PlayerPrefsXTest, InitializeResetsTheCursorAndKeepsTheBlock) {
    PlayerPrefsX::Initialize();
    ASSERT_TRUE(PlayerPrefsX::byteBlock.has_value());
    const auto* block = &*PlayerPrefsX::byteBlock;
    EXPECT_EQ(PlayerPrefsX::idx, 1);
    const bool little = std::endian::native == std::endian::little;
    // On a little-endian host both offsets are 0 and the bytes keep their order; 3 and 1 swap the
    // outer and the inner pair.
    EXPECT_EQ(PlayerPrefsX::endianDiff1, little ? 0 : 3);
    EXPECT_EQ(PlayerPrefsX::endianDiff2, little ? 0 : 1);
    PlayerPrefsX::SetColor(kKey, Color::White());
    EXPECT_EQ(PlayerPrefsX::idx, 17);
    PlayerPrefsX::Initialize();
    EXPECT_EQ(PlayerPrefsX::idx, 1);
    EXPECT_EQ(&*PlayerPrefsX::byteBlock, block);
}

// With the big-endian offsets the four bytes are reversed both ways, so a big-endian host
// stores the same little-endian bytes.
TEST_F(PlayerPrefsXTest, BigEndianOffsetsReverseTheBytes) {
    // Run first so that the block exists and the cursor is 1; the big-endian offsets are then set
    // by hand over the host's own.
    PlayerPrefsX::Initialize();
    PlayerPrefsX::endianDiff1 = 3;
    PlayerPrefsX::endianDiff2 = 1;
    *PlayerPrefsX::byteBlock = {0x3F, 0x80, 0x00, 0x01};  // native big-endian bytes
    // The filler 0xEE shows that the conversion leaves index 0, the place of the kind byte, alone
    // and fills indexes 1 to 4.
    Bytes buffer(5, 0xEE);
    PlayerPrefsX::ConvertTo4Bytes(buffer);
    EXPECT_EQ(buffer, (Bytes{0xEE, 0x01, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(PlayerPrefsX::idx, 5);

    // Writing left the cursor at 5, past the end of this buffer, so it must go back to 1 before
    // the same four bytes are read.
    PlayerPrefsX::idx = 1;
    *PlayerPrefsX::byteBlock = {0, 0, 0, 0};
    PlayerPrefsX::ConvertFrom4Bytes(buffer);
    EXPECT_EQ(*PlayerPrefsX::byteBlock, (std::array<std::uint8_t, 4>{0x3F, 0x80, 0x00, 0x01}));
    PlayerPrefsX::Initialize();  // back to the host's offsets
}

TEST(PlayerPrefsXArrayType, CodesAndNames) {
    using T = PlayerPrefsX::ArrayType;
    // Listed in the order of their codes, so the index is the expected value. The code is the
    // first byte of a stored array: renumbering Float would make saved colours unreadable.
    const std::vector<std::pair<T, const char*>> kinds = {
        {T::Float, "Float"},           {T::Int32, "Int32"},     {T::Bool, "Bool"},
        {T::String, "String"},         {T::Vector2, "Vector2"}, {T::Vector3, "Vector3"},
        {T::Quaternion, "Quaternion"}, {T::Color, "Color"}};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(std::int32_t(kinds[i].first), std::int32_t(i));
        EXPECT_STREQ(PlayerPrefsX::ArrayTypeName(kinds[i].first), kinds[i].second);
    }
}

TEST(SettingsKeys, TextsAndDefaults) {
    // Written out as plain text on purpose: values already saved lie under these keys, and a
    // renamed key would read as missing.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {SettingsKeys::Score, "SCORE"},
        {SettingsKeys::ScoreBest, "SCORE_BEST"},
        {SettingsKeys::Life, "LIFE"},
        {SettingsKeys::Diamond, "DIAMOND"},
        {SettingsKeys::GameOverCount, "GAMEOVER_COUNT"},
        {SettingsKeys::BackgroundColor, "BACKGROUND_COLOR"},
        {SettingsKeys::Mask, "MASK"},
        {SettingsKeys::NumOfLevelPlayed, "NUMOFLEVELPLAYED"}};
    for (auto& [constant, text] : keys) EXPECT_EQ(constant, text);
    EXPECT_EQ(SettingsKeys::LifeDefault, 3);
    EXPECT_EQ(SettingsKeys::NumOfLevelPlayedNeverAskAgain, -1);
    // A fresh install reads every default.
    SettingsStore fresh(std::make_unique<MemoryStorage>(), "test-settings");
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::Score, SettingsKeys::ScoreDefault), 0);
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::ScoreBest, SettingsKeys::ScoreBestDefault), 0);
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::Life, SettingsKeys::LifeDefault), 3);
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::Diamond, SettingsKeys::DiamondDefault), 0);
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::GameOverCount, SettingsKeys::GameOverCountDefault), 0);
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::Mask, SettingsKeys::MaskDefault), 0);
    EXPECT_EQ(fresh.ReadInt("some mask id", SettingsKeys::MaskEntryDefault), 0);
    EXPECT_EQ(fresh.ReadInt(SettingsKeys::NumOfLevelPlayed, SettingsKeys::NumOfLevelPlayedDefault), 0);
}
