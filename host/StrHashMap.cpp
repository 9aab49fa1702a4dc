#include "host/StrHashMap.h"

#include <algorithm>
#include <stdexcept>

namespace {

size_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

// Room for twice the entries at least: probes stay short.
size_t SlotsFor(size_t entries) {
    // Doubling from 16 keeps the length a power of two, which the masks rely on: 100 entries need
    // 200 slots and get 256.
    size_t slots = 16;
    while (slots < 2 * entries) slots *= 2;
    return slots;
}

}  // namespace

TStrHashMap::TStrHashMap(bool /*ownsObjects*/, int capacity) {
    const size_t entries = static_cast<size_t>(capacity > 0 ? capacity : 16);
    Entries.reserve(entries);
    Keys.reserve(entries * 8);  // most codes are short
    Slots.assign(SlotsFor(entries), 0);
}

size_t TStrHashMap::SlotOf(std::string_view key) const {
    const size_t mask = Slots.size() - 1;
    for (size_t slot = HashOf(key) & mask;; slot = (slot + 1) & mask) {
        const uint32_t taken = Slots[slot];
        if (taken == 0 || KeyOf(Entries[taken - 1]) == key) return slot;
    }
}

TStrHashMap::Entry& TStrHashMap::Enter(std::string_view key, bool& added) {
    size_t slot = SlotOf(key);
    added = Slots[slot] == 0;
    if (!added) return Entries[Slots[slot] - 1];
    if (2 * (Entries.size() + 1) > Slots.size()) {
        Grow();
        slot = SlotOf(key);
    }
    if (Keys.size() + key.size() > UINT32_MAX)
        throw std::length_error("TStrHashMap: keys too long");
    Entries.push_back(
        {static_cast<uint32_t>(Keys.size()), static_cast<uint32_t>(key.size()), nullptr});
    Keys.append(key);
    Slots[slot] = static_cast<uint32_t>(Entries.size());
    return Entries.back();
}

void TStrHashMap::Grow() {
    Slots.assign(Slots.size() * 2, 0);
    const size_t mask = Slots.size() - 1;
    for (size_t i = 0; i < Entries.size(); ++i) {
        // The entries' keys are distinct, so the first free slot will do without comparing.
        size_t slot = HashOf(KeyOf(Entries[i])) & mask;
        while (Slots[slot] != 0) slot = (slot + 1) & mask;
        Slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

void TStrHashMap::PutValue(const std::string& key, void* object) {
    bool added = false;
    Enter(key, added).Object = object;
}

bool TStrHashMap::PutValueIfNew(const std::string& key, void* object) {
    bool added = false;
    Entry& entry = Enter(key, added);
    if (added) entry.Object = object;
    return added;
}

void* TStrHashMap::GetValue(const std::string& key) const {
    const uint32_t taken = Slots[SlotOf(key)];
    // A key stored with a null object looks the same as a missing one.
    return taken == 0 ? nullptr : Entries[taken - 1].Object;
}

void TStrHashMap::Clear() {
    Keys.clear();
    Entries.clear();
    std::fill(Slots.begin(), Slots.end(), 0);
}

void TStrHashMap::ForEach(
    const std::function<void(std::string_view key, void* object)>& visit) const {
    // The visitor must not add keys, as a growing vector would invalidate this loop.
    for (const Entry& entry : Entries) visit(KeyOf(entry), entry.Object);
}
