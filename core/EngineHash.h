#pragma once

#include <cstdint>
#include <string>

namespace MapCore {

// The one hash scheme of the engine: 32-bit signed arithmetic that wraps, a start value
// (7 or 1), and for each field hash = 31 * hash + h(field). Hash codes are written into
// the disk cache's index, so every step here is part of a persistent format.
class EngineHash {
public:
    explicit EngineHash(int32_t start) : m_value(static_cast<uint32_t>(start)) {}

    EngineHash& add(int32_t fieldHash)
    {
        m_value = m_value * 31u + static_cast<uint32_t>(fieldHash);
        return *this;
    }
    EngineHash& addInt64(int64_t v) { return add(ofInt64(v)); }
    EngineHash& addFlag(bool v) { return add(ofFlag(v)); }
    EngineHash& addText(const std::string& text) { return add(ofText(text)); }

    int32_t value() const { return static_cast<int32_t>(m_value); }

    // Low half XOR high half of a 64-bit value.
    static int32_t ofInt64(int64_t v)
    {
        const uint64_t u = static_cast<uint64_t>(v);
        return static_cast<int32_t>(static_cast<uint32_t>(u ^ (u >> 32)));
    }
    static int32_t ofFlag(bool v) { return v ? 1231 : 1237; }
    // Over the bytes taken as signed 8-bit values; an empty text gives 0.
    static int32_t ofText(const std::string& text)
    {
        uint32_t h = 0;
        for (char c : text)
            h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        return static_cast<int32_t>(h);
    }

private:
    uint32_t m_value; // unsigned so that overflow wraps without undefined behaviour
};

} // namespace MapCore
