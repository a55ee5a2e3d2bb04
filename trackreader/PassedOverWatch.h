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
// direct children count, not what an extension holds inside. An element that holds
// nothing (no attribute but namespace declarations, no text but white space, no child that
// holds something) is nothing: what it is passed over as is noted when it closes holding
// something.
class PassedOverWatch {
public:
    // An element opens with its attributes; watched is the reader's code for it when its
    // children count, -1 when they do not. The watched code of its parent, or -1.
    int open(int watched, const char** attributes)
    {
        const int parent = current();
        // An element inside a watched text parts it as a blank would.
        if (m_textWhat >= 0 && m_open.size() == m_textDepth)
            m_text.separate();
        bool holds = false;
        for (size_t i = 0; attributes && attributes[i] && attributes[i + 1] && !holds; i += 2)
            holds = !isNamespaceDeclaration(attributes[i]);
        m_open.push_back(Open { watched, holds });
        return parent;
    }
    // The innermost element closes; true when it held something, which then counts for its
    // parent too and notes what it was passed over as.
    bool close()
    {
        if (m_open.empty())
            return false;
        const Open closed = m_open.back();
        m_open.pop_back();
        if (!closed.holds)
            return false;
        if (!m_open.empty())
            m_open.back().holds = true;
        *(closed.into ? closed.into : &found.kinds) |= closed.kinds;
        if (closed.fileParts != 0)
            found.kinds |= PASSED_OVER_FILE_DESCRIPTION;
        found.fileParts |= closed.fileParts;
        return true;
    }
    // After a break: the elements left open close with what they held before it.
    void closeAll()
    {
        while (!m_open.empty())
            close();
    }
    // The innermost open element is passed over as the kinds, noted into the set of kinds
    // (found's when null) if it closes holding something.
    void passOverIfHolding(unsigned kinds, unsigned* into = nullptr)
    {
        if (m_open.empty())
            return;
        m_open.back().kinds |= kinds;
        m_open.back().into = into;
    }
    // The innermost open element is a value: the elements directly inside it are no part of
    // it, and are passed over as the kinds (noted into into, found's when null) where
    // passOverInsideValue says so.
    void holdValue(unsigned kinds, unsigned* into = nullptr)
    {
        if (m_open.empty())
            return;
        m_open.back().valueKinds = kinds;
        m_open.back().valueInto = into;
    }
    // Whether the innermost open element is a value.
    bool innermostIsValue() const { return !m_open.empty() && m_open.back().valueKinds != 0; }
    // The innermost open element, when it stands directly inside a value, is passed over as
    // that value says if it closes holding something.
    void passOverInsideValue()
    {
        if (m_open.size() < 2)
            return;
        const Open& value = m_open[m_open.size() - 2];
        if (value.valueKinds != 0)
            passOverIfHolding(value.valueKinds, value.valueInto);
    }
    // The innermost open element is that part of the file's description, noted if it closes
    // holding something.
    void passOverFilePartIfHolding(FilePart part)
    {
        if (!m_open.empty())
            m_open.back().fileParts |= part;
    }
    // Whether the innermost open element or one around it is passed over already, so that
    // what it holds is named with it; kinds in merged say how the track holds an element
    // (a route merged into it) and name no loss of what it holds.
    bool withinPassedOver(unsigned merged = 0) const
    {
        for (const Open& element : m_open) {
            if ((element.kinds & ~merged) != 0 || element.fileParts != 0)
                return true;
        }
        return false;
    }
    // The watched code of the innermost open element, or -1.
    int current() const { return m_open.empty() ? -1 : m_open.back().watched; }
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
        if (!m_open.empty() && !m_open.back().holds) {
            for (int i = 0; i < length && !m_open.back().holds; ++i)
                m_open.back().holds = !TrackXml::isXmlSpace(data[i]);
        }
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
    struct Open {
        int watched;
        bool holds;
        // What the element is passed over as if it holds something, and where it is noted.
        unsigned kinds = 0;
        unsigned fileParts = 0;
        unsigned* into = nullptr;
        // What an element inside it is passed over as, where it is a value.
        unsigned valueKinds = 0;
        unsigned* valueInto = nullptr;
    };
    std::vector<Open> m_open;
    int m_textWhat = -1;
    size_t m_textDepth = 0;
    TrackXml::TextGatherer m_text;
};

} // namespace MapTrack
