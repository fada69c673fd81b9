#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace trash {

// SipHash-2-4 and SipHash-1-3 of `data` under the 128-bit key (k0, k1).
std::uint64_t siphash24(std::uint64_t k0, std::uint64_t k1, std::string_view data);
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view data);

// The names of one folder's counted entries, so that an event can tell
// whether a rename replaced an entry: the kernel reports a rename onto an
// existing name as the new name arriving, and nothing for the entry it
// replaced.
//
// Each name is kept as a 64-bit SipHash-1-3 (the keyed hash of Rust's and
// Python's own tables) under a key drawn anew at every clear(), in an
// open-addressing table: 8 bytes a slot, a look-up in constant time. A
// million names filled in by a pass take 10.7 MB (the table three quarters
// full), up to 16 MB once events have made it grow; while the pass runs, the
// names' hashes wait in a list of 8 bytes each (8.4 MB more for a million).
// Two names with one hash are the only way to mistake a new name for a held
// one; with a secret key no one can make them on purpose, and by chance the
// odds for a million names are one in 1.8e13 a look-up. Not for use by two
// threads at once.
class NameSet final {
public:
    // Forgets every name, gives back the memory and draws a new key (a set
    // never cleared hashes under a key of zeros).
    void clear();
    // Makes room for `count` names without growing.
    void reserve(std::size_t count);

    // True when the name was not held before.
    bool insert(std::string_view name);
    // Adds a name without saying whether it was held, for many names in a
    // row (a folder's pass): the name is hashed now and placed at flush(),
    // which grows the table once to the size the names need and fetches its
    // memory for several names at once. size() and contains() count the
    // names added once flush() ran.
    void add(std::string_view name);
    void flush();
    // True when the name was held.
    bool erase(std::string_view name);
    bool contains(std::string_view name) const;
    std::size_t size() const { return size_; }
    // The bytes the set holds now: the table and the names not yet flushed.
    std::size_t memory_bytes() const { return (slots_.capacity() + added_.capacity()) * sizeof(std::uint64_t); }

private:
    std::uint64_t key_of(std::string_view name) const;
    std::size_t home(std::uint64_t key) const;
    std::size_t find(std::uint64_t key) const;  // the slot holding `key`, or the empty slot where it would go
    void place(std::uint64_t key);             // adds `key` unless it is held
    void grow_for(std::size_t more);
    void rehash(std::size_t capacity);

    std::uint64_t k0_ = 0, k1_ = 0;
    std::vector<std::uint64_t> slots_;  // 0: empty
    std::size_t size_ = 0;
    std::vector<std::uint64_t> added_;  // the keys of names added since the last flush()
};

}  // namespace trash
