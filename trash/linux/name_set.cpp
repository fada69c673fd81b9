#include "trash/linux/name_set.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <sys/random.h>

namespace trash {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round()
    {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    template <int rounds>
    void take(std::uint64_t word)
    {
        v3 ^= word;
        for (int i = 0; i < rounds; ++i)
            round();
        v0 ^= word;
    }
};

std::uint64_t little_endian_word(const char* bytes, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, count);
        return word;
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return word;
}

// SipHash with `compression` rounds a word and `finalization` rounds at the end.
template <int compression, int finalization>
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::string_view data)
{
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8)
        s.take<compression>(little_endian_word(data.data() + at, 8));
    s.take<compression>(little_endian_word(data.data() + whole, data.size() - whole) | std::uint64_t{data.size()} << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < finalization; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The cyclic distance from slot `from` forward to slot `to`.
std::size_t forward_distance(std::size_t from, std::size_t to, std::size_t capacity)
{
    return to >= from ? to - from : to + capacity - from;
}

}  // namespace

std::uint64_t siphash24(std::uint64_t k0, std::uint64_t k1, std::string_view data)
{
    return siphash<2, 4>(k0, k1, data);
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view data)
{
    return siphash<1, 3>(k0, k1, data);
}

void NameSet::clear()
{
    std::vector<std::uint64_t>().swap(slots_);
    std::vector<std::uint64_t>().swap(added_);
    size_ = 0;
    std::uint64_t key[2];
    if (::getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
        // No entropy to be had: a key that still differs between processes and calls.
        key[0] = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key[1] = reinterpret_cast<std::uintptr_t>(this) ^ (k0_ * 0x9e3779b97f4a7c15ULL);
    }
    k0_ = key[0];
    k1_ = key[1];
}

std::uint64_t NameSet::key_of(std::string_view name) const
{
    const std::uint64_t hash = siphash13(k0_, k1_, name);
    return hash == 0 ? 1 : hash;  // 0 marks an empty slot
}

std::size_t NameSet::home(std::uint64_t key) const
{
    // The hash scaled to the table, which need not be a power of two.
    return static_cast<std::size_t>((static_cast<unsigned __int128>(key) * slots_.size()) >> 64);
}

std::size_t NameSet::find(std::uint64_t key) const
{
    std::size_t at = home(key);
    while (slots_[at] != 0 && slots_[at] != key)
        at = at + 1 == slots_.size() ? 0 : at + 1;
    return at;
}

void NameSet::place(std::uint64_t key)
{
    const std::size_t at = find(key);
    if (slots_[at] == key)
        return;
    slots_[at] = key;
    ++size_;
}

void NameSet::rehash(std::size_t capacity)
{
    std::vector<std::uint64_t> old(capacity < 16 ? 16 : capacity, 0);
    old.swap(slots_);
    size_ = 0;
    // Each key's new slot is fetched a few keys ahead of its placing.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (i + ahead < old.size() && old[i + ahead] != 0)
            __builtin_prefetch(&slots_[home(old[i + ahead])], 1);
        if (old[i] != 0)
            place(old[i]);
    }
}

// Linear probing stays short below a load of 0.8. A table made for a known
// number of names is three quarters full; one that fills up grows by half
// (so a million insertions move each name about twice); one less than a
// tenth full shrinks.
void NameSet::reserve(std::size_t count)
{
    if (count * 5 > slots_.size() * 4)
        rehash(count * 4 / 3 + 1);
}

void NameSet::grow_for(std::size_t more)
{
    if ((size_ + more) * 5 > slots_.size() * 4)
        rehash(std::max(slots_.size() + slots_.size() / 2, (size_ + more) * 4 / 3 + 1));
}

bool NameSet::insert(std::string_view name)
{
    flush();
    grow_for(1);
    const std::size_t before = size_;
    place(key_of(name));
    return size_ > before;
}

void NameSet::add(std::string_view name)
{
    added_.push_back(key_of(name));
}

// The table grows once, to its final size, and each key's slot is fetched a
// few keys ahead of its placing.
void NameSet::flush()
{
    if (added_.empty())
        return;
    grow_for(added_.size());
    constexpr std::size_t ahead = 16;
    const std::size_t count = added_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(&slots_[home(added_[i + ahead])], 1);
        place(added_[i]);
    }
    std::vector<std::uint64_t>().swap(added_);
}

bool NameSet::contains(std::string_view name) const
{
    if (slots_.empty())
        return false;
    const std::uint64_t key = key_of(name);
    return slots_[find(key)] == key;
}

bool NameSet::erase(std::string_view name)
{
    flush();
    if (slots_.empty())
        return false;
    std::size_t hole = find(key_of(name));
    if (slots_[hole] == 0)
        return false;
    // Backward shift: each later key of the same run moves into the hole when
    // the hole lies between its home and where it is, so every key stays
    // reachable from its home without gaps.
    const std::size_t capacity = slots_.size();
    for (std::size_t at = hole + 1 == capacity ? 0 : hole + 1; slots_[at] != 0; at = at + 1 == capacity ? 0 : at + 1) {
        const std::size_t wanted = home(slots_[at]);
        if (forward_distance(wanted, at, capacity) >= forward_distance(hole, at, capacity)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = 0;
    --size_;
    if (capacity > 64 && size_ * 10 < capacity)
        rehash(size_ * 4 / 3 + 1);
    return true;
}

}  // namespace trash
