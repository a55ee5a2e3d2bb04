#pragma once

#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/RenderTheme.h"
#include "rendertheme/Rule.h"
#include "rendertheme/XmlRenderTheme.h"
#include "rendertheme/XmlUtils.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

// Loads a render theme file: one expat parse that builds rules and instructions as their
// elements open.
class RenderThemeHandler {
public:
    enum Element { THEME = 0, INSTRUCTION = 1, RULE = 2 };

    static const std::string ELEMENT_NAME_RULE;
    static const std::string UNEXPECTED_ELEMENT;
    // Real themes nest rules a handful of levels deep. Deeper nesting stops the parse:
    // matching and teardown walk the tree recursively, and every rule is optimised
    // against all of its enclosing rules.
    static constexpr size_t MAX_RULE_DEPTH = 100;

    // The theme of the file, possibly incomplete when the document is malformed (what was
    // read before the error stands); null when the file cannot be read or holds no
    // "rendertheme" element. When `errorMessage` is given it receives the XML error and
    // its line, or stays empty when the document was read to its end.
    static std::shared_ptr<RenderTheme> getRenderTheme(const std::shared_ptr<GraphicAdapter>& graphicAdapter,
                                                       XmlRenderTheme& xmlRenderTheme,
                                                       std::string* errorMessage = nullptr);

    // A theme is parsed in one call, which takes at most this many bytes.
    static constexpr size_t MAX_FILE_BYTES = INT_MAX;

    // Whether the file gives a whole theme: XML that is well-formed from its first byte to
    // its last, with a "rendertheme" root, within the loader's limits. False when the file
    // cannot be read or is larger than a theme is read, its XML breaks off or has an error
    // anywhere, the root is another element, or rules nest deeper than MAX_RULE_DEPTH.
    // Elements and attributes the loader does not know pass, as the loader ignores them.
    // One pass of the parser that builds nothing, cheap next to a load, so that a theme is
    // refused when it is chosen rather than half drawn later.
    static bool isWellFormedRenderTheme(const std::string& path);

    RenderThemeHandler(const std::shared_ptr<GraphicAdapter>& graphicAdapter, const std::string& relativePathPrefix);

    static void start_element(void* userData, const char* name, const char** attributes);
    static void end_element(void* userData, const char* name);

    void checkState(const std::string& name, Element element);
    bool checkElement(const std::string& name, Element element) const;

    std::shared_ptr<Rule> currentRule;
    std::vector<Element> elementStack;
    std::shared_ptr<GraphicAdapter> graphicAdapter;
    int level = 0;
    std::string relativePathPrefix;
    std::shared_ptr<RenderTheme> renderTheme;
    std::vector<std::shared_ptr<Rule>> ruleStack;

private:
    void startElement(const std::string& name, const AttributeList& attributes);
    void endElement(const std::string& name);
    void addInstruction(const std::string& name, const AttributeList& attributes);

    void* m_parser = nullptr; // the running XML_Parser, to stop it on a limit
    std::string m_limitError;
};

} // namespace MapRenderTheme
