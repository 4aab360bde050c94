// A persistent counter (lives, diamonds) kept in memory and written through to the store.
#pragma once
#include <cstdint>

namespace Corvala::Skerrit {

enum class ItemType : std::int32_t { LIFE = 0, DIAMOND = 1 };

// The name of the value, which is also the counter's store key ("LIFE", "DIAMOND").
const char* ItemTypeName(ItemType type);

class Item {
public:
    // count = the stored value under the type's name, or defaultSize when missing.
    Item(ItemType itemType, int defaultSize);

    int GetCount() const { return count; }
    int SetCount(int c);    // writes through, unflushed
    int AddToCount(int c);  // writes through, unflushed
    ItemType GetItemType() const { return itemType; }

private:
    int count = 0;
    ItemType itemType;
};

}  // namespace Corvala::Skerrit
