#pragma once

namespace MapGenerator {

// What an overlay item stands for (a track segment, a waypoint). Items never look inside;
// the owner gets its object back from a hit test through a checked dynamic_cast.
class PayloadInterface {
public:
    virtual void dummy() { }

protected:
    ~PayloadInterface() = default;
};

} // namespace MapGenerator
