// The settings-store extension that keeps a colour as text: a float array as bytes (kind code, then each float least
// significant byte first on every host), written as Base64 text through Engine::Prefs. A colour is 17 bytes, 24
// characters. All operations and state are static and shared: not reentrant, main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Corvala::Skerrit {

class PlayerPrefsX {
public:
    enum class ArrayType : std::int32_t {
        Float = 0,
        Int32 = 1,
        Bool = 2,
        String = 3,
        Vector2 = 4,
        Vector3 = 5,
        Quaternion = 6,
        Color = 7
    };
    static const char* ArrayTypeName(ArrayType type);  // "Float", "Int32", ...

    // Stores (r, g, b, a) as a Float array; false when the text write failed. Does not flush.
    static bool SetColor(const std::string& key, Engine::Color color);
    // The stored colour; transparent black (0, 0, 0, 0) when fewer than 4 floats could be read.
    static Engine::Color GetColor(const std::string& key);
    // defaultValue when the store has no key, else GetColor(key) (a damaged value is not missing).
    static Engine::Color GetColor(const std::string& key, Engine::Color defaultValue);
    static bool SetFloatArray(const std::string& key, const std::vector<float>& floatArray);
    // Empty when the key is missing or its value is damaged (then one Log::Error line).
    static std::vector<float> GetFloatArray(const std::string& key);

    // SetValue and GetValue are instantiated for std::vector<float>, the one kind the game uses.
    // Generic array writer: byte 0 = kind code, then convert(array, bytes, i) for each element
    // (vectorNumber floats each), then SaveBytes.
    template <class T>
    static bool SetValue(const std::string& key, const T& array, ArrayType arrayType, int vectorNumber,
                         void (*convert)(const T&, std::vector<std::uint8_t>&, int));
    // Generic array reader: decodes, checks the length ("Corrupt preference file for " + key) and
    // the kind (key + " is not a " + kind name + " array"), then convert(list, bytes) per element.
    // A text that is not Base64 at all counts as corrupt.
    template <class T>
    static void GetValue(const std::string& key, T& list, ArrayType arrayType, int vectorNumber,
                         void (*convert)(T&, const std::vector<std::uint8_t>&));

    static void ConvertFromFloat(const std::vector<float>& array, std::vector<std::uint8_t>& bytes, int i);
    static void ConvertToFloat(std::vector<float>& list, const std::vector<std::uint8_t>& bytes);
    static void ConvertFloatToBytes(float f, std::vector<std::uint8_t>& bytes);  // at idx, then idx += 4
    static float ConvertBytesToFloat(const std::vector<std::uint8_t>& bytes);    // from idx, then idx += 4
    // bytes[idx..idx+3] <-> byteBlock, reversed on a big-endian host; idx += 4. The caller
    // guarantees the four bytes exist.
    static void ConvertTo4Bytes(std::vector<std::uint8_t>& bytes);
    static void ConvertFrom4Bytes(const std::vector<std::uint8_t>& bytes);
    // Sets endianDiff1/2 from the host byte order, creates byteBlock once, sets idx = 1.
    static void Initialize();
    // Writes the Base64 text of bytes under key; false (nothing thrown) when the write fails.
    static bool SaveBytes(const std::string& key, const std::vector<std::uint8_t>& bytes);

    static inline std::int32_t endianDiff1 = 0;                          // 0 little-endian host, 3 big-endian
    static inline std::int32_t endianDiff2 = 0;                          // 0 little-endian host, 1 big-endian
    static inline std::int32_t idx = 0;                                  // cursor into the buffer being written or read
    static inline std::optional<std::array<std::uint8_t, 4>> byteBlock;  // native bytes of one float
};

}  // namespace Corvala::Skerrit
