#pragma once

#include <agg_basics.h>

#include <cmath>

namespace MapGenerator {

// Passes a vertex source through to AGG's rasteriser and stops it at the first vertex that
// is not a finite coordinate within `limit`. The rasteriser clips in doubles but keeps its
// cells in integers: a NaN, or a coordinate so far out that clipping loses all precision,
// would overflow them.
template <class VertexSource> class FiniteVertexGuard {
public:
    FiniteVertexGuard(VertexSource& source, double limit)
        : m_source(source)
        , m_limit(limit)
        , m_bad(false)
    {
    }
    void rewind(unsigned pathId) { m_source.rewind(pathId); }
    unsigned vertex(double* x, double* y)
    {
        if (m_bad)
            return agg::path_cmd_stop;
        const unsigned cmd = m_source.vertex(x, y);
        if (agg::is_vertex(cmd) && !(std::fabs(*x) <= m_limit && std::fabs(*y) <= m_limit)) {
            m_bad = true;
            return agg::path_cmd_stop;
        }
        return cmd;
    }
    // Whether the source was stopped at a bad vertex.
    bool bad() const { return m_bad; }

private:
    VertexSource& m_source;
    double m_limit;
    bool m_bad;
};

} // namespace MapGenerator
