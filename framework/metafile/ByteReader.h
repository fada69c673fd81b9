/*
 * Decodes little-endian integers, floats and byte runs from a span it does not own, moving a
 * position forward as it goes. The typed reads, Skip and Bytes get their bytes through Take, which
 * holds the bounds check and the advance. Seek and Sub check their own ranges first, so a failed
 * call leaves the position where it was.
 */
#pragma once

#include "framework/metafile/GdiTypes.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace metafile {

// Little-endian reads from a bounded byte range. Every read past the end
// throws FormatError, so record decoders never touch memory outside their record.
class ByteReader final {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::span<const std::uint8_t> data() const { return data_; }

    void Seek(std::size_t pos)
    {
        // A position equal to the size is allowed: nothing remains, and the next read of a byte
        // throws.
        if (pos > data_.size())
            throw FormatError("seek past the end");
        pos_ = pos;
    }
    void Skip(std::size_t n) { Take(n); }

    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16()
    {
        const std::uint8_t* p = Take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32()
    {
        const std::uint8_t* p = Take(4);
        // Widened first, since a byte of 0x80 or more shifted left by 24 would not fit an int.
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
            | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32()
    {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::span<const std::uint8_t> Bytes(std::size_t n) { return {Take(n), n}; }

    // A reader over [offset, offset + n) of the whole range.
    ByteReader Sub(std::size_t offset, std::size_t n) const
    {
        // Subtracting after the offset check avoids a sum that could wrap: with 10 bytes and
        // offset 8, n may be at most 2.
        if (offset > data_.size() || n > data_.size() - offset)
            throw FormatError("range past the end");
        return ByteReader(data_.subspan(offset, n));
    }

private:
    const std::uint8_t* Take(std::size_t n)
    {
        // pos_ never exceeds the size, so remaining() cannot wrap.
        if (n > remaining())
            throw FormatError("read past the end");
        const std::uint8_t* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace metafile
