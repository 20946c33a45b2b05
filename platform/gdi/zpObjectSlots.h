// The object table of a metafile being written: the lowest free slot is
// handed out, as the system's own recorders do, and a slot is freed when no
// selection refers to it any more (the current one or a saved one).
#pragma once

#include <cstdint>
#include <vector>

namespace tolvane {

class TzpObjectSlots {
public:
    // first: the lowest slot number (1 for enhanced metafiles, whose slot 0
    // is reserved; 0 for Windows metafiles).
    explicit TzpObjectSlots(std::uint32_t first) : FFirst(first) {}

    std::uint32_t Allocate() {
        std::uint32_t slot = FFirst;
        while (slot < FRefs.size() && FRefs[slot] != kFree) ++slot;
        if (slot >= FRefs.size()) FRefs.resize(slot + 1, kFree);
        FRefs[slot] = 0;
        if (slot + 1 > FHighWater) FHighWater = slot + 1;
        return slot;
    }
    // Stock handles (high bit set) are not counted.
    void AddRef(std::uint32_t slot) {
        if (IsCounted(slot)) ++FRefs[slot];
    }
    // True when the slot's last reference went: the caller deletes the object.
    bool Release(std::uint32_t slot) {
        if (!IsCounted(slot) || FRefs[slot] == 0) return false;
        if (--FRefs[slot] != 0) return false;
        FRefs[slot] = kFree;
        return true;
    }
    // Frees a slot that was allocated but never referenced.
    void Free(std::uint32_t slot) {
        if (slot < FRefs.size()) FRefs[slot] = kFree;
    }
    // One more than the highest slot ever used.
    std::uint32_t HighWater() const { return FHighWater; }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    bool IsCounted(std::uint32_t slot) const {
        return (slot & 0x80000000u) == 0 && slot < FRefs.size() && FRefs[slot] != kFree;
    }

    std::uint32_t FFirst;
    std::uint32_t FHighWater = 0;
    std::vector<std::uint32_t> FRefs;  // per slot: references, or kFree
};

}  // namespace tolvane
