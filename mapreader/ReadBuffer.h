#pragma once

#include "core/TessalineFileInterface.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MapReader {

// One stretch of a map file (the header, or one block of a sub-file) held in memory and
// decoded from there. The byte array only grows, so later stretches reuse it.
//
// Every read is bounded by the array: a read that would pass its end yields 0, moves the
// position to the end and marks the buffer as overrun until the next readFromFile. The
// callers turn an overrun into the failure result of what they were decoding, so a
// malformed file never makes the reader touch memory outside the array.
class ReadBuffer {
public:
    // Longest stretch read in one piece (a block above it is skipped by the tile query).
    static constexpr int MAXIMUM_BUFFER_SIZE = 2500000;

    explicit ReadBuffer(std::shared_ptr<TessalineFileInterface> file);
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // Fills the buffer with the next length bytes from the file's current position; true
    // when all of them were read.
    bool readFromFile(int length);

    int readByte()
    {
        if (m_position < 0 || m_position >= capacity())
            return overrun();
        return m_data[m_position++];
    }

    // Fixed-width big-endian numbers: 16-bit unsigned, 32-bit and 64-bit two's complement.
    int readShort()
    {
        if (!fits(2))
            return overrun();
        const unsigned char* p = &m_data[m_position];
        m_position += 2;
        return (p[0] << 8) | p[1];
    }
    int readInt()
    {
        if (!fits(4))
            return overrun();
        const unsigned char* p = &m_data[m_position];
        m_position += 4;
        return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    }
    long long readLong();

    // Variable-length numbers of at most five bytes, low 7-bit groups first. One that
    // goes on past five bytes is malformed: it reads as 0, like a read past the end.
    int readUnsignedInt() { return readVariable<false>(); }
    // Sign and magnitude: the last byte holds 6 bits of magnitude and the sign in 0x40.
    int readSignedInt() { return readVariable<true>(); }

    // A text preceded by its unsigned variable-length byte count.
    std::string readUTF8EncodedString() { return readUTF8EncodedString(readUnsignedInt()); }
    // The next length bytes as a text. A length that is not positive or that passes the
    // array's capacity gives an empty text and leaves the position alone.
    std::string readUTF8EncodedString(int length);

    int getBufferPosition() const { return m_position; }
    void setBufferPosition(int position) { m_position = position; }
    void skipBytes(int count) { m_position += count; }
    // The capacity of the array: it can exceed the length of the stretch read last.
    int getBufferSize() const { return capacity(); }

    // True when a read since the last readFromFile ran past the array or met a
    // variable-length number longer than five bytes.
    bool hasOverrun() const { return m_overrun; }

private:
    int capacity() const { return static_cast<int>(m_data.size()); }
    bool fits(int count) const { return m_position >= 0 && m_position <= capacity() - count; }
    int overrun()
    {
        m_overrun = true;
        m_position = capacity();
        return 0;
    }
    template <bool isSigned>
    int readVariable()
    {
        // The bytes the number may take: five, or fewer at the end of the array.
        const int limit = m_position < 0 ? 0 : std::min(5, capacity() - m_position);
        const unsigned char* p = m_data.data() + (limit > 0 ? m_position : 0);
        uint32_t value = 0;
        for (int i = 0; i < limit; ++i) {
            const uint32_t b = p[i];
            if (!(b & 0x80)) {
                m_position += i + 1;
                if (!isSigned)
                    return static_cast<int32_t>(value | (b << (7 * i)));
                value |= (b & 0x3F) << (7 * i);
                return static_cast<int32_t>((b & 0x40) ? 0u - value : value);
            }
            value |= (b & 0x7F) << (7 * i);
        }
        return overrun();
    }

    std::vector<unsigned char> m_data;
    int m_position = 0;
    bool m_overrun = false;
    std::shared_ptr<TessalineFileInterface> m_file;
};

} // namespace MapReader
