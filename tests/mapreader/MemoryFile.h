#pragma once

#include "core/TessalineFileInterface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// A map file held in memory, so that tests can open thousands of variants without disk
// traffic. Reads behave like SimpleCFile's: short at the end, 0 past it.
class MemoryFile : public TessalineFileInterface {
public:
    explicit MemoryFile(std::string data, bool* destroyed = nullptr)
        : m_data(std::make_shared<std::string>(std::move(data))), m_size(m_data->size()), m_destroyed(destroyed)
    {
    }
    // The first `size` bytes of data shared with the caller, who may change them between
    // files (the corruption test patches one copy in place instead of copying it).
    MemoryFile(std::shared_ptr<const std::string> data, size_t size)
        : m_data(std::move(data)), m_size(std::min(size, m_data->size())), m_destroyed(nullptr)
    {
    }
    ~MemoryFile() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    long long getFileSize() override { return static_cast<long long>(m_size); }

    long readData(unsigned char* buffer, long length, long long position) override
    {
        if (m_closed || !buffer || length <= 0)
            return 0;
        if (position >= 0 && !setFilePosition(position))
            return 0;
        const long long available = std::max<long long>(0, static_cast<long long>(m_size) - m_position);
        const long count = static_cast<long>(std::min<long long>(available, length));
        if (count > 0)
            std::memcpy(buffer, m_data->data() + m_position, static_cast<size_t>(count));
        m_position += count;
        return count;
    }

    bool setFilePosition(long long position) override
    {
        if (m_closed || position < 0)
            return false;
        m_position = position;
        return true;
    }

    void closeFile() override { m_closed = true; }
    std::string getFilename() override { return "memory.map"; }

    bool closed() const { return m_closed; }

private:
    std::shared_ptr<const std::string> m_data;
    size_t m_size;
    bool* m_destroyed;
    long long m_position = 0;
    bool m_closed = false;
};
