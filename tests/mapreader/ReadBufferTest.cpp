/*
 * Tests ReadBuffer over an in-memory file. readFromFile loads a stretch of the file into the
 * buffer's array, and the read methods decode from the current buffer position. Covered are
 * variable-length and big-endian numbers, the rule that a malformed read returns 0, sets the
 * overrun flag and jumps to the end until the next readFromFile, the size limit, array reuse, and
 * length-bounded text.
 */
#include "mapreader/ReadBuffer.h"
#include "tests/mapreader/MemoryFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using MapReader::ReadBuffer;

namespace {

// Each buffer gets its own file copy, and reads start at file position 0.
std::shared_ptr<ReadBuffer> bufferOver(const std::string& bytes)
{
    auto buffer = std::make_shared<ReadBuffer>(std::make_shared<MemoryFile>(bytes));
    return buffer;
}

// Expected value and number of bytes the decoder must consume.
struct Encoded {
    const char* name;
    std::string bytes;
    bool isSigned;
    int expected;
    int length;
};

} // namespace

TEST(ReadBufferTest, DecodesVariableLengthNumbers)
{
    // For example, 0x96 0x01 is 0x16 + (1 << 7) = 150. For signed values, 0x40 in the last byte is
    // the sign: 0x45 is -5, and 0x7F is -63. 0x08 in the fifth unsigned byte lands on bit 31.
    const Encoded cases[] = {
        { "unsigned 150", std::string("\x96\x01", 2), false, 150, 2 },
        { "unsigned 0", std::string("\x00", 1), false, 0, 1 },
        { "unsigned 127", "\x7F", false, 127, 1 },
        { "unsigned five bytes", std::string("\xFF\xFF\xFF\xFF\x07", 5), false, 0x7FFFFFFF, 5 },
        { "unsigned 2^31 reads negative", std::string("\x80\x80\x80\x80\x08", 5), false, INT32_MIN, 5 },
        { "signed -5", "\x45", true, -5, 1 },
        { "signed 128", std::string("\x80\x01", 2), true, 128, 2 },
        { "signed 63", "\x3F", true, 63, 1 },
        { "signed -63", "\x7F", true, -63, 1 },
        { "signed -0 is 0", "\x40", true, 0, 1 },
        { "signed large negative", std::string("\xFF\xFF\xFF\xFF\x43", 5), true, -0x3FFFFFFF, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alone (ending at the end of the array) and followed by padding.
        for (const std::string& bytes : { c.bytes, c.bytes + std::string(8, '\0') }) {
            auto buffer = bufferOver(bytes);
            ASSERT_TRUE(buffer->readFromFile(static_cast<int>(bytes.size())));
            EXPECT_EQ(c.isSigned ? buffer->readSignedInt() : buffer->readUnsignedInt(), c.expected);
            // Padding must not be consumed: the position stops right after the terminating byte.
            EXPECT_EQ(buffer->getBufferPosition(), c.length);
            EXPECT_FALSE(buffer->hasOverrun());
        }
    }
}

TEST(ReadBufferTest, DecodesFixedWidthBigEndianNumbers)
{
    // A 2-byte short, a 4-byte int, an 8-byte long, then one byte.
    const std::string bytes("\xAB\xCD" "\xFF\xFF\xFF\xFE" "\x80\x00\x00\x00\x00\x00\x00\x01" "\xF0", 15);
    auto buffer = bufferOver(bytes);
    ASSERT_TRUE(buffer->readFromFile(15));
    EXPECT_EQ(buffer->readShort(), 0xABCD);
    // 0xFFFFFFFE is -2 as a signed 32-bit int, while the short and byte come back unsigned.
    EXPECT_EQ(buffer->readInt(), -2);
    EXPECT_EQ(buffer->readLong(), static_cast<long long>(0x8000000000000001ULL));
    EXPECT_EQ(buffer->readByte(), 0xF0);
    EXPECT_FALSE(buffer->hasOverrun());
}

TEST(ReadBufferTest, MalformedReadsStayInsideTheArrayAndMarkTheBuffer)
{
    struct Case {
        const char* name;
        std::string bytes;
        long long (*read)(ReadBuffer&);
    };
    // Each case's bytes end before the value completes, or hold a six-byte variable-length number.
    const Case cases[] = {
        { "byte past the end", "", [](ReadBuffer& b) -> long long { return b.readByte(); } },
        { "short past the end", "\x01", [](ReadBuffer& b) -> long long { return b.readShort(); } },
        { "int past the end", "\x01\x02\x03", [](ReadBuffer& b) -> long long { return b.readInt(); } },
        { "long past the end", "\x01\x02\x03\x04\x05\x06\x07", [](ReadBuffer& b) { return b.readLong(); } },
        { "unterminated unsigned", "\x81\x82", [](ReadBuffer& b) -> long long { return b.readUnsignedInt(); } },
        { "unterminated signed", "\x81", [](ReadBuffer& b) -> long long { return b.readSignedInt(); } },
        { "six-byte unsigned", "\x81\x81\x81\x81\x81\x01\x00\x00", [](ReadBuffer& b) -> long long { return b.readUnsignedInt(); } },
        { "six-byte signed at the end", "\x81\x81\x81\x81\x81\x01", [](ReadBuffer& b) -> long long { return b.readSignedInt(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = bufferOver(c.bytes);
        ASSERT_TRUE(buffer->readFromFile(static_cast<int>(c.bytes.size())));
        // The failed read yields 0, and the position is moved to the buffer's size.
        EXPECT_EQ(c.read(*buffer), 0);
        EXPECT_TRUE(buffer->hasOverrun());
        EXPECT_EQ(buffer->getBufferPosition(), buffer->getBufferSize());
        // Everything after an overrun reads as zero too.
        EXPECT_EQ(buffer->readByte(), 0);
        // The next stretch starts clean.
        ASSERT_TRUE(buffer->readFromFile(0));
        // Even a zero-byte readFromFile clears the flag.
        EXPECT_FALSE(buffer->hasOverrun());
    }
}

TEST(ReadBufferTest, ReadFromFileGrowsOnlyWithinTheLimit)
{
    // The file is longer than the limit, so the failure comes from the limit and not from a short
    // file.
    const std::string data(ReadBuffer::MAXIMUM_BUFFER_SIZE + 200, '\x11');
    auto buffer = bufferOver(data);
    ASSERT_TRUE(buffer->readFromFile(100));
    buffer->readByte();
    // An oversized request fails and leaves size, position and contents as they were.
    EXPECT_FALSE(buffer->readFromFile(ReadBuffer::MAXIMUM_BUFFER_SIZE + 1));
    EXPECT_EQ(buffer->getBufferSize(), 100);
    EXPECT_EQ(buffer->getBufferPosition(), 1);
    EXPECT_EQ(buffer->readByte(), 0x11);

    // A request of exactly the limit succeeds and resets the position to 0.
    EXPECT_TRUE(buffer->readFromFile(ReadBuffer::MAXIMUM_BUFFER_SIZE));
    EXPECT_EQ(buffer->getBufferSize(), ReadBuffer::MAXIMUM_BUFFER_SIZE);
    EXPECT_EQ(buffer->getBufferPosition(), 0);
}

TEST(ReadBufferTest, SmallerReadsReuseTheArrayAndTextsAreBoundByItsCapacity)
{
    std::string data(1010, 'a');
    data.replace(1000, 10, "0123456789");
    auto buffer = bufferOver(data);
    ASSERT_TRUE(buffer->readFromFile(1000));
    // getBufferSize still reports 1000 after the 10-byte read.
    ASSERT_TRUE(buffer->readFromFile(10));
    EXPECT_EQ(buffer->getBufferSize(), 1000);
    // The new stretch is at the front; the rest of the array still holds the old one.
    EXPECT_EQ(buffer->readUTF8EncodedString(500), "0123456789" + std::string(490, 'a'));

    buffer->setBufferPosition(0);
    // Lengths above the capacity, zero or negative give empty text without moving the position or
    // marking an overrun.
    EXPECT_EQ(buffer->readUTF8EncodedString(1001), "");
    EXPECT_EQ(buffer->readUTF8EncodedString(0), "");
    EXPECT_EQ(buffer->readUTF8EncodedString(-3), "");
    EXPECT_EQ(buffer->getBufferPosition(), 0);
    EXPECT_FALSE(buffer->hasOverrun());
}

TEST(ReadBufferTest, ShortFileFailsTheRead)
{
    // A file shorter than the request fails the read.
    auto buffer = bufferOver("abc");
    EXPECT_FALSE(buffer->readFromFile(4));
    auto closed = std::make_shared<MemoryFile>("abcdef");
    closed->closeFile();
    ReadBuffer onClosed(closed);
    EXPECT_FALSE(onClosed.readFromFile(2));
}

TEST(ReadBufferTest, TextWithItsLength)
{
    // Length 4 covers a two-byte UTF-8 letter and "ab". The next length, 9, exceeds the two bytes
    // left.
    auto buffer = bufferOver(std::string("\x04" "\xC3\x84" "ab" "\x09" "xy", 8));
    ASSERT_TRUE(buffer->readFromFile(8));
    EXPECT_EQ(buffer->readUTF8EncodedString(), "\xC3\x84" "ab");
    // A length beyond the array reads as empty text.
    EXPECT_EQ(buffer->readUTF8EncodedString(), "");
    // Only the second length byte is consumed: 1 + 4 + 1 = 6.
    EXPECT_EQ(buffer->getBufferPosition(), 6);
}
