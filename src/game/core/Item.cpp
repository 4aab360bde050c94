/*
 * Reads a counter from the settings store once, at construction, then answers from memory and
 * writes each change back under the type's name.
 */
#include "game/core/Item.h"

#include "engine/store/SettingsStore.h"
#include "game/core/Counter.h"

namespace Corvala::Skerrit {

// Changing a string here cuts the game off from counts already stored.
const char* ItemTypeName(ItemType type) {
    switch (type) {
        case ItemType::LIFE: return "LIFE";
        case ItemType::DIAMOND: return "DIAMOND";
    }
    return "";
}

Item::Item(ItemType itemType, int defaultSize)
    : count(Engine::Prefs::ReadInt(ItemTypeName(itemType), defaultSize)), itemType(itemType) {}

int Item::SetCount(int c) {
    count = c;
    Engine::Prefs::WriteInt(ItemTypeName(itemType), count);
    return count;
}

int Item::AddToCount(int c) {
    count = AddToCounter(count, c);
    Engine::Prefs::WriteInt(ItemTypeName(itemType), count);
    return count;
}

}  // namespace Corvala::Skerrit
