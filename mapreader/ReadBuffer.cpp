/*
 * Refills the buffer from the file and decodes 64-bit numbers and fixed-length texts within the
 * array's bounds.
 */
#include "mapreader/ReadBuffer.h"

namespace MapReader {

ReadBuffer::ReadBuffer(std::shared_ptr<TessalineFileInterface> file) : m_file(std::move(file)) {}

ReadBuffer::~ReadBuffer() = default;

bool ReadBuffer::readFromFile(int length)
{
    if (length < 0 || !m_file)
        return false;
    // A shorter stretch reuses the larger array, whose bytes past length are left over from
    // earlier reads.
    if (capacity() < length) {
        if (length > MAXIMUM_BUFFER_SIZE)
            return false;
        // Zero-filled, so that bytes a short read leaves behind are never uninitialised.
        std::vector<unsigned char>(static_cast<size_t>(length)).swap(m_data);
    }
    // Reset on each fill, so an overrun on the earlier stretch never marks the new one.
    m_position = 0;
    m_overrun = false;
    if (length == 0)
        return true;
    return m_file->readData(m_data.data(), length, -1) == length;
}

long long ReadBuffer::readLong()
{
    if (!fits(8))
        return overrun();
    uint64_t value = 0;
    // Big-endian: each step shifts the value up a byte, so the first byte ends as the highest.
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | m_data[m_position + i];
    m_position += 8;
    return static_cast<long long>(value);
}

std::string ReadBuffer::readUTF8EncodedString(int length)
{
    if (length <= 0 || !fits(length))
        return std::string();
    std::string text(reinterpret_cast<const char*>(&m_data[m_position]), static_cast<size_t>(length));
    m_position += length;
    return text;
}

} // namespace MapReader
