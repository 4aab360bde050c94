/*
 * Stores colours and float arrays in the settings store as Base64 text and reads them back. The
 * text holds one type byte followed by four bytes for each float, the same on machines of either
 * byte order. Writing builds the bytes, encodes them and hands the text to the store; reading
 * checks length and type before converting anything. Both directions share one cursor and one
 * four-byte block, so Initialize must run before each pass and two passes must not overlap.
 */
#include "game/core/PlayerPrefsX.h"

#include <bit>
#include <cstring>
#include <exception>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/core/Base64.h"

namespace Corvala::Skerrit {

using Engine::Prefs;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Scratch kept for the life of the program, with its room made at start-up: the background
// colour is saved every few seconds of play, and saving it allocates nothing.
template <class T>
T Reserved(size_t n) {
    T t;
    t.reserve(n);
    return t;
}
Bytes g_bytes = Reserved<Bytes>(64);
std::string g_text = Reserved<std::string>(96);
std::vector<float> g_rgba(4);

}  // namespace

const char* PlayerPrefsX::ArrayTypeName(ArrayType type) {
    switch (type) {
        case ArrayType::Float: return "Float";
        case ArrayType::Int32: return "Int32";
        case ArrayType::Bool: return "Bool";
        case ArrayType::String: return "String";
        case ArrayType::Vector2: return "Vector2";
        case ArrayType::Vector3: return "Vector3";
        case ArrayType::Quaternion: return "Quaternion";
        case ArrayType::Color: return "Color";
    }
    // Reached only by a value that matches no case above.
    return "Unknown";
}

template <class T>
bool PlayerPrefsX::SetValue(const std::string& key, const T& array, ArrayType arrayType, int vectorNumber,
                            void (*convert)(const T&, Bytes&, int)) {
    const auto n = array.size();
    Bytes& bytes = g_bytes;
    // One type byte, then the elements: a colour is 1 + 4 * 1 * 4 = 17 bytes, which become 24
    // Base64 characters, so both scratch buffers have room.
    bytes.assign(1 + 4 * std::size_t(vectorNumber) * n, 0);
    bytes[0] = std::uint8_t(arrayType);
    Initialize();
    // The converters place each element at the shared cursor, so they must run in index order.
    for (std::size_t i = 0; i < n; ++i) convert(array, bytes, int(i));
    return SaveBytes(key, bytes);
}

template <class T>
void PlayerPrefsX::GetValue(const std::string& key, T& list, ArrayType arrayType, int vectorNumber,
                            void (*convert)(T&, const Bytes&)) {
    // A missing key is no error: the list stays as the caller passed it.
    if (!Prefs::Has(key)) return;
    std::optional<Bytes> decoded = Base64::Decode(Prefs::ReadText(key));
    const std::int64_t length = decoded ? std::int64_t(decoded->size()) : 0;  // not Base64: corrupt
    const std::int64_t elementSize = 4 * std::int64_t(vectorNumber);
    // The type byte is taken off before the division: 17 bytes give 16 % 4 = 0 and pass. Length 0
    // gives -1 % 4 = -1, so failed decoding also ends here and the dereference below always has a
    // value and a first byte.
    if (elementSize <= 0 || (length - 1) % elementSize != 0) {
        Engine::Log::Error("Corrupt preference file for " + key);
        return;
    }
    const Bytes& bytes = *decoded;
    if (bytes[0] != std::uint8_t(arrayType)) {
        Engine::Log::Error(key + " is not a " + ArrayTypeName(arrayType) + " array");
        return;
    }
    Initialize();
    for (std::int64_t i = 0, count = (length - 1) / elementSize; i < count; ++i) convert(list, bytes);
}

// The template bodies live in this source file, so other files can link only against the
// instantiations listed here.
template bool PlayerPrefsX::SetValue<std::vector<float>>(const std::string&, const std::vector<float>&, ArrayType, int,
                                                         void (*)(const std::vector<float>&, Bytes&, int));
template void PlayerPrefsX::GetValue<std::vector<float>>(const std::string&, std::vector<float>&, ArrayType, int,
                                                         void (*)(std::vector<float>&, const Bytes&));

bool PlayerPrefsX::SetColor(const std::string& key, Engine::Color color) {
    g_rgba.assign({color.r, color.g, color.b, color.a});
    return SetFloatArray(key, g_rgba);
}

Engine::Color PlayerPrefsX::GetColor(const std::string& key) {
    std::vector<float> a = GetFloatArray(key);
    // Missing, corrupt or wrongly typed data leaves fewer than four floats and yields transparent
    // black.
    if (a.size() < 4) return Engine::Color(0, 0, 0, 0);
    return Engine::Color(a[0], a[1], a[2], a[3]);
}

// The default covers only a missing key; an unreadable value still gives transparent black.
Engine::Color PlayerPrefsX::GetColor(const std::string& key, Engine::Color defaultValue) {
    if (!Prefs::Has(key)) return defaultValue;
    return GetColor(key);
}

bool PlayerPrefsX::SetFloatArray(const std::string& key, const std::vector<float>& floatArray) {
    return SetValue<std::vector<float>>(key, floatArray, ArrayType::Float, 1, &ConvertFromFloat);
}

std::vector<float> PlayerPrefsX::GetFloatArray(const std::string& key) {
    std::vector<float> list;
    GetValue<std::vector<float>>(key, list, ArrayType::Float, 1, &ConvertToFloat);
    return list;
}

void PlayerPrefsX::ConvertFromFloat(const std::vector<float>& array, Bytes& bytes, int i) {
    ConvertFloatToBytes(array[std::size_t(i)], bytes);
}

void PlayerPrefsX::ConvertToFloat(std::vector<float>& list, const Bytes& bytes) {
    list.push_back(ConvertBytesToFloat(bytes));
}

void PlayerPrefsX::ConvertFloatToBytes(float f, Bytes& bytes) {
    std::memcpy(byteBlock->data(), &f, 4);
    ConvertTo4Bytes(bytes);
}

float PlayerPrefsX::ConvertBytesToFloat(const Bytes& bytes) {
    ConvertFrom4Bytes(bytes);
    float f;
    std::memcpy(&f, byteBlock->data(), 4);
    return f;
}

// Writes the block lowest byte first, whatever the machine: 1.0f is stored as 00 00 80 3F.
void PlayerPrefsX::ConvertTo4Bytes(Bytes& bytes) {
    auto& b = *byteBlock;
    const std::size_t i = std::size_t(idx);
    bytes[i] = b[std::size_t(endianDiff1)];
    bytes[i + 1] = b[std::size_t(1 + endianDiff2)];
    bytes[i + 2] = b[std::size_t(2 - endianDiff2)];
    bytes[i + 3] = b[std::size_t(3 - endianDiff1)];
    idx += 4;
}

// The same index mapping as in ConvertTo4Bytes, in reverse; the two must change together.
void PlayerPrefsX::ConvertFrom4Bytes(const Bytes& bytes) {
    auto& b = *byteBlock;
    const std::size_t i = std::size_t(idx);
    b[std::size_t(endianDiff1)] = bytes[i];
    b[std::size_t(1 + endianDiff2)] = bytes[i + 1];
    b[std::size_t(2 - endianDiff2)] = bytes[i + 2];
    b[std::size_t(3 - endianDiff1)] = bytes[i + 3];
    idx += 4;
}

void PlayerPrefsX::Initialize() {
    const bool little = std::endian::native == std::endian::little;
    // With 3 and 1 the block indices run 3, 2, 1, 0, which reverses a big-endian float; with zeros
    // they run 0 to 3.
    endianDiff1 = little ? 0 : 3;
    endianDiff2 = little ? 0 : 1;
    if (!byteBlock) byteBlock.emplace();
    // Position 0 holds the type byte.
    idx = 1;
}

// Exceptions from encoding or storing become false; nothing is flushed here.
bool PlayerPrefsX::SaveBytes(const std::string& key, const Bytes& bytes) {
    try {
        Base64::EncodeTo(bytes, g_text);
        Prefs::WriteText(key, g_text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Corvala::Skerrit
