#pragma once

namespace Libraries {

// Marker of the records that a storage slot may hold: plain data whose default constructor sets
// the defaults, with a field description (AO_FIELDS) for its JSON form.
struct IPersistentMemoryDto {
    // Lets records default their own comparison.
    bool operator==(const IPersistentMemoryDto&) const = default;
};

}  // namespace Libraries
