#pragma once
// Text -> object map with exact keys, lean enough for an entry per tree row: the keys' bytes
// lie one after the other in one block, an entry is an offset, a length and the object, and
// the table of slots holds entry numbers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostApi.h"

// It never frees the objects.
class HOST_API TStrHashMap {
public:
    explicit TStrHashMap(bool ownsObjects = false, int capacity = 16);
    void PutValue(const std::string& key, void* object);
    // Enters the object unless the key is there already; true when it was entered.
    bool PutValueIfNew(const std::string& key, void* object);
    void* GetValue(const std::string& key) const;
    int Count() const { return static_cast<int>(Entries.size()); }
    void Clear();
    // Every key with its object, in the order the keys were first entered.
    void ForEach(const std::function<void(std::string_view key, void* object)>& visit) const;

private:
    struct Entry {
        uint32_t Offset;
        uint32_t Size;
        void* Object;
    };
    std::string_view KeyOf(const Entry& entry) const {
        return std::string_view(Keys).substr(entry.Offset, entry.Size);
    }
    // The slot of the key, or the free slot where it would go.
    size_t SlotOf(std::string_view key) const;
    // The entry of the key, entered with no object when new.
    Entry& Enter(std::string_view key, bool& added);
    void Grow();

    std::string Keys;
    std::vector<Entry> Entries;
    std::vector<uint32_t> Slots;  // 0 free, else 1 + the entry's number; a power of two long
};
