/*
 * Encodes blobs into text with no zero bytes and no quotes, decodes that text back, and holds a
 * blob that switches in place between its raw bytes and that text. Encoding writes an offset byte
 * first, then each input byte shifted down by that offset; the shifted values 0, 1 and quote are
 * written as a 1 followed by 1, 2 or 3. CppSQLite3Binary keeps one buffer sized for the encoding,
 * and isEncoded says which form it holds, so getEncoded and getBinary convert lazily.
 * CppSQLite3Buffer owns one sqlite3_vmprintf result and frees it before each new format and on
 * destruction.
 */
#include "core/CppSQLite3.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

// The blob text encoding, the blob holder and the formatted-text holder.

namespace {

const char QUOTE = '\'';

// Room for the text encoding of a blob of length bytes; -1 when an int cannot count it.
int encodedBufferSize(int length)
{
    if (length < 0)
        return -1;
    // Each byte value adds to the count of at most three candidate offsets, so the best of the 254
    // candidates escapes at most 3n/254 bytes. The offset byte and the terminator make up the
    // rest: 254 bytes need at most 260.
    const long long size = (257LL * length) / 254 + 3;
    return size > INT_MAX ? -1 : static_cast<int>(size);
}

} // namespace

int sqlite3_encode_binary(const unsigned char* in, int n, unsigned char* out)
{
    // An empty blob becomes "x". Decoding that text takes 'x' as the offset and yields 0 bytes.
    if (n <= 0) {
        out[0] = 'x';
        out[1] = 0;
        return 1;
    }
    long long counts[256] = {};
    for (int i = 0; i < n; ++i)
        ++counts[in[i]];
    // The offset that leaves the fewest bytes needing a two-byte escape: those that would
    // become 0, 1 (the escape byte itself) or a quote.
    int offset = 1;
    long long best = n;
    for (int candidate = 1; candidate < 256; ++candidate) {
        // The offset is written as the first byte, so it must not be the quote. Starting at 1
        // keeps it from being zero.
        if (candidate == QUOTE)
            continue;
        const long long sum = counts[candidate] + counts[(candidate + 1) & 0xFF] + counts[(candidate + QUOTE) & 0xFF];
        if (sum < best) {
            best = sum;
            offset = candidate;
            if (sum == 0)
                break;
        }
    }
    int length = 0;
    out[length++] = static_cast<unsigned char>(offset);
    for (int i = 0; i < n; ++i) {
        // For example, with offset 4, byte 5 shifts to 1 and is written as the bytes 1, 2.
        // Decoding turns that pair back into 1, then adds 4.
        const int shifted = (in[i] - offset) & 0xFF;
        if (shifted == 0 || shifted == 1 || shifted == QUOTE) {
            out[length++] = 1;
            out[length++] = static_cast<unsigned char>(shifted == 0 ? 1 : shifted == 1 ? 2 : 3);
        } else {
            out[length++] = static_cast<unsigned char>(shifted);
        }
    }
    out[length] = 0;
    return length;
}

int sqlite3_decode_binary(const unsigned char* in, unsigned char* out)
{
    // An empty text has no offset byte; reading on would pass its terminating zero.
    if (!in || in[0] == 0)
        return -1;
    const int offset = in[0];
    int read = 1;
    int written = 0;
    int c;
    while ((c = in[read++]) != 0) {
        if (c == 1) {
            const int escaped = in[read++];
            if (escaped == 1)
                c = 0;
            else if (escaped == 2)
                c = 1;
            else if (escaped == 3)
                c = QUOTE;
            else
                return -1;
        }
        out[written++] = static_cast<unsigned char>((c + offset) & 0xFF);
    }
    return written;
}

// ---------------------------------------------------------------------------------------
// CppSQLite3Buffer

CppSQLite3Buffer::~CppSQLite3Buffer()
{
    clear();
}

const char* CppSQLite3Buffer::format(const char* format, ...)
{
    clear();
    if (!format)
        return nullptr;
    va_list args;
    va_start(args, format);
    text = sqlite3_vmprintf(format, args);
    va_end(args);
    return text;
}

void CppSQLite3Buffer::clear()
{
    if (text)
        sqlite3_free(text);
    text = nullptr;
}

// ---------------------------------------------------------------------------------------
// CppSQLite3Binary

void CppSQLite3Binary::setBinary(const unsigned char* data, int length)
{
    unsigned char* room = allocBuffer(length);
    if (room && length > 0 && data)
        std::memcpy(room, data, static_cast<size_t>(length));
    else if (room && length > 0)
        clear();
}

unsigned char* CppSQLite3Binary::allocBuffer(int length)
{
    clear();
    const int size = encodedBufferSize(length);
    if (size < 0)
        return nullptr;
    // The buffer is sized for the encoding, so getEncoded can later encode in this same buffer.
    buffer.assign(static_cast<size_t>(size), 0);
    bufferSize = size;
    blobLength = length;
    isEncoded = false;
    return buffer.data();
}

void CppSQLite3Binary::setEncoded(const unsigned char* text)
{
    clear();
    const size_t length = text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
    if (length >= static_cast<size_t>(INT_MAX))
        return;
    buffer.assign(text, text + length);
    // The terminator is kept because sqlite3_decode_binary stops at it.
    buffer.push_back(0);
    bufferSize = static_cast<int>(buffer.size());
    encodedLength = static_cast<int>(length);
    isEncoded = true;
}

const unsigned char* CppSQLite3Binary::getEncoded()
{
    if (buffer.empty())
        return nullptr;
    if (!isEncoded) {
        // The encoding's output runs ahead of its input because of the offset byte and the
        // escapes, so it reads from a copy.
        const std::vector<unsigned char> data(buffer.begin(), buffer.begin() + blobLength);
        encodedLength = sqlite3_encode_binary(data.data(), blobLength, buffer.data());
        isEncoded = true;
    }
    return buffer.data();
}

const unsigned char* CppSQLite3Binary::getBinary()
{
    if (buffer.empty())
        return nullptr;
    if (isEncoded) {
        // Decoded aside so that a malformed text leaves the held encoding as it was.
        std::vector<unsigned char> decoded(buffer.size());
        // Decoding never lengthens the text, so a buffer the size of the encoding is enough.
        const int length = sqlite3_decode_binary(buffer.data(), decoded.data());
        if (length < 0) {
            // getBinaryLength reports -1 for text that cannot be decoded.
            blobLength = -1;
            return nullptr;
        }
        std::copy(decoded.begin(), decoded.begin() + length, buffer.begin());
        blobLength = length;
        isEncoded = false;
    }
    return buffer.data();
}

int CppSQLite3Binary::getBinaryLength()
{
    getBinary();
    return blobLength;
}

void CppSQLite3Binary::clear()
{
    buffer.clear();
    blobLength = 0;
    bufferSize = 0;
    encodedLength = 0;
    isEncoded = false;
}
