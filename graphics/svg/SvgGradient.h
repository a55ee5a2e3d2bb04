#pragma once

#include "graphics/svg/SvgAggHeaders.h"

#include <map>
#include <string>
#include <vector>

namespace agg {
namespace svg {

// A linear or radial gradient of a document: its colour stops, the mapping from gradient
// space to user space, and a 256-entry colour table built from the stops. In gradient
// space a linear gradient runs along x from -128 to 128, a radial one from the origin out
// to a distance of 128.
class gradient {
public:
    enum { table_size = 256 };

    struct stop {
        double offset;
        rgba8 color;
    };

    gradient();
    virtual ~gradient();
    gradient(const gradient&) = delete;
    gradient& operator=(const gradient&) = delete;

    // Offsets are clamped to 0 … 1 by the caller.
    virtual void add_stop(double offset, rgba8 color);
    // Reads the geometry from the stored attributes, sets the transform and the kind, and
    // builds the colour table at opacity 1.
    virtual void realize() = 0;

    // Builds the colour table with every stop's alpha multiplied by `opacity`. With no stop
    // there is no table; a single distinct stop fills the table with its colour.
    void build_table(double opacity);
    bool has_table() const { return m_has_table; }
    const rgba8* table() const { return m_table; }
    double table_opacity() const { return m_opacity; }

    trans_affine& transform() { return m_transform; }
    const trans_affine& transform() const { return m_transform; }
    int stop_count() const { return m_num_stops; }
    int kind() const { return m_kind; }
    const std::string& id() const { return m_id; }
    void set_id(const std::string& id) { m_id = id; }
    void set_attribute(const std::string& name, const std::string& value) { m_attributes[name] = value; }
    // The stored attribute's text, or null.
    const char* attribute(const char* name) const;

protected:
    // The stored attribute read as a number, or `fallback` when it is absent.
    double number_attribute(const char* name, double fallback) const;

    trans_affine m_transform;
    std::vector<stop> m_stops;
    rgba8 m_table[table_size];
    int m_num_stops;
    std::map<std::string, std::string> m_attributes;
    int m_kind;
    double m_opacity;
    std::string m_id;
    bool m_has_table;
};

class linear_gradient : public gradient {
public:
    void realize() override;
};

class radial_gradient : public gradient {
public:
    void realize() override;
};

} // namespace svg
} // namespace agg
