/*
 * Loads a render theme file with expat, and separately checks one without building it.
 * getRenderTheme reads the file into memory and parses it in one call. The static callbacks
 * forward each element to startElement and endElement, which keep a stack of open rules and attach
 * each rule to its parent. A rule that closes at the top joins the theme's rule list, and drawing
 * elements go to the instruction builders. isWellFormedRenderTheme runs its own parse that records
 * only the root name and the rule depth, and Rule's static matcher tables are emptied after every
 * load.
 */
#include "rendertheme/RenderThemeHandler.h"

#include "rendertheme/RuleBuilder.h"
#include "rendertheme/ShapeInstructions.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <QtGlobal>

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace MapRenderTheme {

const std::string RenderThemeHandler::ELEMENT_NAME_RULE = "rule";
const std::string RenderThemeHandler::UNEXPECTED_ELEMENT = "unexpected element: ";

namespace {

// Reads the whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& content)
{
    // Reads in binary mode in 64 KiB chunks, appending to whatever `content` already holds; fread
    // returns 0 both at end of file and on error, and ferror tells the two apart.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char chunk[65536];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// What the theme check reads of a document: its first element, and how deep rules nest
// below it, since the loader stops building at MAX_RULE_DEPTH.
struct ThemeProbe {
    // Kept in the probe so that the callbacks, which receive only the user data, can stop the
    // parse.
    XML_Parser parser;
    bool rootSeen = false;
    bool isTheme = false;
    size_t ruleDepth = 0;
    bool rulesTooDeep = false;
};

bool isRule(const char* name)
{
    return name && RenderThemeHandler::ELEMENT_NAME_RULE == name;
}

void XMLCALL probeStart(void* userData, const char* name, const char**)
{
    auto* probe = static_cast<ThemeProbe*>(userData);
    if (!probe->rootSeen) {
        probe->rootSeen = true;
        probe->isTheme = name && std::strcmp(name, "rendertheme") == 0;
        if (!probe->isTheme)
            XML_StopParser(probe->parser, XML_FALSE);
        return;
    }
    if (!isRule(name))
        return;
    // Counts the same way as the loader's ruleStack check: with the limit of 100, a hundred nested
    // rules pass and the hundred-and-first stops the parse.
    if (probe->ruleDepth >= RenderThemeHandler::MAX_RULE_DEPTH) {
        probe->rulesTooDeep = true;
        XML_StopParser(probe->parser, XML_FALSE);
        return;
    }
    ++probe->ruleDepth;
}

void XMLCALL probeEnd(void* userData, const char* name)
{
    auto* probe = static_cast<ThemeProbe*>(userData);
    // The guard keeps the unsigned depth at zero rather than letting it wrap.
    if (isRule(name) && probe->ruleDepth > 0)
        --probe->ruleDepth;
}

} // namespace

bool RenderThemeHandler::isWellFormedRenderTheme(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Parsed as the loader parses it, so that both agree on what the document is.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        std::fclose(file);
        return false;
    }
    ThemeProbe probe { parser };
    XML_SetUserData(parser, &probe);
    XML_SetElementHandler(parser, &probeStart, &probeEnd);
    char chunk[65536];
    size_t total = 0;
    bool wellFormed = false;
    for (;;) {
        const size_t count = std::fread(chunk, 1, sizeof chunk, file);
        total += count;
        // The byte count is summed before the test, so a file over MAX_FILE_BYTES is refused as
        // soon as its chunks pass the limit, without parsing the rest.
        if (std::ferror(file) || total > MAX_FILE_BYTES)
            break;
        // feof is set by the read that reached the end. If the size is an exact multiple of the
        // chunk, the next read returns zero bytes, and that empty chunk is passed as final, which
        // still completes the parse.
        const bool last = std::feof(file) != 0;
        // A root other than "rendertheme", or rules nested deeper than the loader builds,
        // stop the parse, which then ends with an error.
        if (XML_Parse(parser, chunk, static_cast<int>(count), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            break;
        if (last) {
            wellFormed = true;
            break;
        }
    }
    XML_ParserFree(parser);
    std::fclose(file);
    return wellFormed && probe.isTheme && !probe.rulesTooDeep;
}

RenderThemeHandler::RenderThemeHandler(const std::shared_ptr<GraphicAdapter>& graphicAdapter,
                                       const std::string& relativePathPrefix)
    : graphicAdapter(graphicAdapter), relativePathPrefix(relativePathPrefix)
{
}

std::shared_ptr<RenderTheme> RenderThemeHandler::getRenderTheme(const std::shared_ptr<GraphicAdapter>& graphicAdapter,
                                                                 XmlRenderTheme& xmlRenderTheme,
                                                                 std::string* errorMessage)
{
    // Cleared first, so an empty message after the call means the document was read to its end.
    if (errorMessage)
        errorMessage->clear();
    if (!graphicAdapter)
        return nullptr;

    std::string content;
    if (!readWholeFile(xmlRenderTheme.path, content)) {
        if (errorMessage)
            *errorMessage = "cannot read " + xmlRenderTheme.path;
        return nullptr;
    }
    // The whole content goes to XML_Parse, whose length is an int; with MAX_FILE_BYTES equal to
    // INT_MAX, this check keeps the cast below from overflowing.
    if (content.size() > MAX_FILE_BYTES) {
        if (errorMessage)
            *errorMessage = "file too large: " + xmlRenderTheme.path;
        return nullptr;
    }

    RenderThemeHandler handler(graphicAdapter, xmlRenderTheme.relativePathPrefix);
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return nullptr;
    handler.m_parser = parser;
    XML_SetUserData(parser, &handler);
    XML_SetStartElementHandler(parser, &RenderThemeHandler::start_element);
    XML_SetEndElementHandler(parser, &RenderThemeHandler::end_element);

    // A malformed document stops the parse at the error; what was built until then stands.
    if (XML_Parse(parser, content.data(), static_cast<int>(content.size()), XML_TRUE) != XML_STATUS_OK) {
        // Expat reports a stop requested by a callback only as an aborted parse, so a limit the
        // handler hit supplies its own reason.
        const std::string reason = handler.m_limitError.empty()
            ? std::string(XML_ErrorString(XML_GetErrorCode(parser)))
            : handler.m_limitError;
        const std::string message = reason + " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
        qWarning("render theme %s: %s", xmlRenderTheme.path.c_str(), message.c_str());
        if (errorMessage)
            *errorMessage = message;
    }
    handler.m_parser = nullptr;
    XML_ParserFree(parser);

    if (handler.renderTheme) {
        // level counts the area, circle and line instructions built, each taking the next number:
        // two areas and a line get 0, 1 and 2, and levels becomes 3.
        handler.renderTheme->levels = handler.level;
        for (const auto& rule : handler.renderTheme->rulesList)
            rule->clearMatcherCaches();
    }
    // The matcher tables must not carry matchers into the next load, theme or not.
    Rule::MATCHERS_CACHE_KEY.clear();
    Rule::MATCHERS_CACHE_VALUE.clear();
    return handler.renderTheme;
}

void RenderThemeHandler::start_element(void* userData, const char* name, const char** attributes)
{
    if (!userData || !name)
        return;
    AttributeList list;
    if (attributes) {
        // Expat passes name/value pairs that end in a null pointer; testing both entries stops the
        // loop at the terminator.
        for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2)
            list.emplace_back(attributes[i], attributes[i + 1]);
    }
    static_cast<RenderThemeHandler*>(userData)->startElement(name, list);
}

void RenderThemeHandler::end_element(void* userData, const char* name)
{
    if (!userData || !name)
        return;
    static_cast<RenderThemeHandler*>(userData)->endElement(name);
}

void RenderThemeHandler::startElement(const std::string& name, const AttributeList& attributes)
{
    if (name == "rendertheme") {
        elementStack.push_back(THEME);
        RenderThemeBuilder builder(*graphicAdapter, name, attributes);
        // Each "rendertheme" element builds a new theme from its attributes, and top-level rules
        // closed afterwards join that theme.
        renderTheme = builder.build();
    } else if (name == ELEMENT_NAME_RULE) {
        // Checked before anything is pushed; once the parser is stopped, expat delivers no further
        // elements, so no pop is owed.
        if (ruleStack.size() >= MAX_RULE_DEPTH) {
            m_limitError = "rules nested more than " + std::to_string(MAX_RULE_DEPTH) + " deep";
            XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
            return;
        }
        elementStack.push_back(RULE);
        // The builder sees only the enclosing rules, because the new rule is pushed after it is
        // built.
        RuleBuilder builder(name, attributes, ruleStack);
        std::shared_ptr<Rule> rule = builder.build();
        // While rules are open, currentRule is the innermost of them, so the new rule becomes its
        // child.
        if (!ruleStack.empty())
            currentRule->subRules.push_back(rule);
        currentRule = rule;
        ruleStack.push_back(rule);
    } else if (name == "area" || name == "caption" || name == "circle" || name == "line" || name == "lineSymbol"
               || name == "pathText" || name == "symbol") {
        elementStack.push_back(INSTRUCTION);
        addInstruction(name, attributes);
    }
    // Other elements are ignored; their children are read as if they stood in their place.
}

void RenderThemeHandler::addInstruction(const std::string& name, const AttributeList& attributes)
{
    // An instruction outside every open rule belongs to nothing: it is dropped.
    if (ruleStack.empty())
        return;
    std::shared_ptr<RenderInstruction> instruction;
    GraphicAdapter& adapter = *graphicAdapter;
    // area, circle and line each take the next drawing level in document order; caption,
    // lineSymbol, pathText and symbol take none.
    if (name == "area")
        instruction = AreaBuilder(adapter, name, attributes, level++, relativePathPrefix).build();
    else if (name == "caption")
        instruction = CaptionBuilder(adapter, name, attributes).build();
    else if (name == "circle")
        instruction = CircleBuilder(adapter, name, attributes, level++).build();
    else if (name == "line")
        instruction = LineBuilder(adapter, name, attributes, level++, relativePathPrefix).build();
    else if (name == "lineSymbol")
        instruction = LineSymbolBuilder(adapter, name, attributes, relativePathPrefix).build();
    else if (name == "pathText")
        instruction = PathTextBuilder(adapter, name, attributes).build();
    else if (name == "symbol")
        instruction = SymbolBuilder(adapter, name, attributes, relativePathPrefix).build();
    // A non-null instruction is attached to the innermost open rule.
    if (instruction)
        currentRule->renderInstructions.push_back(instruction);
}

void RenderThemeHandler::endElement(const std::string& name)
{
    if (!elementStack.empty())
        elementStack.pop_back();
    if (name != ELEMENT_NAME_RULE || ruleStack.empty())
        return;
    ruleStack.pop_back();
    // Closing a nested rule makes its parent current again, so later siblings and instructions
    // attach to the parent. When the stack empties, currentRule is still the top-level rule just
    // closed.
    if (!ruleStack.empty()) {
        currentRule = ruleStack.back();
        return;
    }
    // A top-level rule closed before any "rendertheme" element has no theme to join.
    if (renderTheme && currentRule)
        renderTheme->rulesList.push_back(currentRule);
}

void RenderThemeHandler::checkState(const std::string& /*name*/, Element element)
{
    elementStack.push_back(element);
}

bool RenderThemeHandler::checkElement(const std::string& /*name*/, Element element) const
{
    // THEME is allowed only with nothing open, RULE directly under the theme or another rule, and
    // INSTRUCTION only directly under a rule; a value outside the enumeration gives false.
    switch (element) {
    case THEME:
        return elementStack.empty();
    case RULE:
        return !elementStack.empty() && (elementStack.back() == THEME || elementStack.back() == RULE);
    case INSTRUCTION:
        return !elementStack.empty() && elementStack.back() == RULE;
    }
    return false;
}

} // namespace MapRenderTheme
