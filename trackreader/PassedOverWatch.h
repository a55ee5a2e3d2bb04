#pragma once

#include "trackreader/PassedOverContent.h"
#include "trackreader/TrackXmlReading.h"

#include <cstddef>
#include <string>
#include <strings.h>
#include <vector>

namespace MapTrack {

// An element name and what a reader makes of it, in a table the readers look names up in.
struct NamedKind {
    const char* name;
    unsigned kind;
};

// The kind the table gives the name, compared without regard to case as the readers compare
// names; otherwise when the table does not hold it.
template <size_t N> unsigned kindOfName(const char* name, const NamedKind (&table)[N], unsigned otherwise)
{
    for (const NamedKind& entry : table) {
        if (::strcasecmp(name, entry.name) == 0)
            return entry.kind;
    }
    return otherwise;
}

// Which of the open elements is one whose unread children a reader passes over; only
// direct children count, not what an extension holds inside.
class PassedOverWatch {
public:
    // An element opens; watched is the reader's code for it when its children count, -1
    // when they do not. The watched code of its parent, or -1.
    int open(int watched)
    {
        const int parent = current();
        m_open.push_back(watched);
        return parent;
    }
    void close()
    {
        if (!m_open.empty())
            m_open.pop_back();
    }
    // The watched code of the innermost open element, or -1.
    int current() const { return m_open.empty() ? -1 : m_open.back(); }
    // How many elements are open.
    size_t depth() const { return m_open.size(); }

    // Gathers the text of the innermost open element, one whose value decides whether it
    // is passed over; what names it to the reader.
    void watchText(int what)
    {
        m_textWhat = what;
        m_textDepth = m_open.size();
        m_text.clear();
    }
    // A piece of character data of the innermost open element.
    void text(const char* data, int length)
    {
        if (m_textWhat >= 0 && m_open.size() == m_textDepth)
            m_text.append(data, length);
    }
    // Called before close(): what the element that closes was watched for, its text then
    // in watchedText(); -1 when it was not watched.
    int endWatchedText()
    {
        if (m_textWhat < 0 || m_open.size() != m_textDepth)
            return -1;
        const int what = m_textWhat;
        m_textWhat = -1;
        return what;
    }
    // The gathered text, without the white space around it.
    std::string watchedText() const;

    // What was found so far.
    PassedOverContent found;

private:
    std::vector<int> m_open;
    int m_textWhat = -1;
    size_t m_textDepth = 0;
    TrackXml::TextGatherer m_text;
};

} // namespace MapTrack
