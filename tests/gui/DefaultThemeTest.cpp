// The default render theme as the loader reads it: it loads cleanly from the resource
// folder, every image it names is in the embedded tree, and it names every symbol and
// pattern the tree holds.

#include "graphics/AGGGraphics.h"
#include "rendertheme/RenderThemeHandler.h"
#include "rendertheme/ShapeInstructions.h"
#include "rendertheme/SymbolInstructions.h"
#include "tests/renderer/TileTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using MapRenderTheme::Rule;

// Full path of the default theme inside the test resource folder; it is both the file loaded and
// the text printed when loading fails.
std::string defaultThemePath()
{
    return TestSupport::resourceDir() + "/osmarender/osmarender.xml";
}

// Collects the messages Qt reports while it lives.
class MessageCatcher {
public:
    // Installs the catcher's handler and keeps the one it replaced, which the destructor puts
    // back, so messages are caught only while a catcher lives.
    MessageCatcher() { previous = qInstallMessageHandler(&MessageCatcher::handle); }
    ~MessageCatcher() { qInstallMessageHandler(previous); }
    // The list is static, shared by every catcher and never emptied by the constructor, so a test
    // clears it itself right after creating a catcher.
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> list;
        return list;
    }

private:
    // Type and context are ignored: a message of any level lands in the list and makes the
    // empty-list check fail.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        messages().push_back(message.toStdString());
    }
    QtMessageHandler previous;
};

// Visits depth first: a rule's own instructions, then those of each subrule in order, recursing
// with no depth limit.
void forEachInstruction(const std::shared_ptr<Rule>& rule,
    const std::function<void(const std::shared_ptr<MapRenderTheme::RenderInstruction>&)>& visit)
{
    for (const auto& instruction : rule->renderInstructions)
        visit(instruction);
    for (const auto& subRule : rule->subRules)
        forEachInstruction(subRule, visit);
}

class DefaultTheme : public TileTestFixture { };

TEST_F(DefaultTheme, LoadsFromTheResourceFolderWithoutAWarning)
{
    MessageCatcher catcher;
    MessageCatcher::messages().clear();
    // The second argument is the folder the theme's relative paths resolve against; it ends with a
    // slash.
    MapRenderTheme::XmlRenderTheme identity(defaultThemePath(), TestSupport::resourceDir() + "/osmarender/");
    std::string error;
    // A null result means the theme did not load; the reason is then written into error.
    auto theme = MapRenderTheme::RenderThemeHandler::getRenderTheme(
        MapGenerator::AGGGraphics::INSTANCE, identity, &error);
    ASSERT_TRUE(theme) << defaultThemePath();
    EXPECT_EQ(error, "");
    EXPECT_EQ(MessageCatcher::messages(), std::vector<std::string>());
    // The cast lets the background colour compare as one 32-bit value.
    EXPECT_EQ(static_cast<uint32_t>(theme->mapBackground), 0xF8F8F8FFu);
    EXPECT_GT(theme->levels, 50);

    // Every symbol found its image; pattern areas and lines carry theirs.
    size_t symbols = 0, patterns = 0;
    for (const auto& rule : theme->rulesList) {
        forEachInstruction(rule, [&](const std::shared_ptr<MapRenderTheme::RenderInstruction>& instruction) {
            // The casts are tried in order and each instruction counts in the first branch that
            // matches, so none is counted twice.
            if (auto symbol = std::dynamic_pointer_cast<MapRenderTheme::Symbol>(instruction)) {
                ++symbols;
                EXPECT_TRUE(symbol->bitmap) << symbol->bitmapProperties->src;
            } else if (auto lineSymbol = std::dynamic_pointer_cast<MapRenderTheme::LineSymbol>(instruction)) {
                ++symbols;
                EXPECT_TRUE(lineSymbol->bitmap) << lineSymbol->bitmapProperties->src;
            } else if (auto area = std::dynamic_pointer_cast<MapRenderTheme::Area>(instruction)) {
                // An area counts as a pattern only if it has a fill and that fill carries a bitmap
                // shader; a missing fill adds zero.
                patterns += area->fill && area->fill->getBitmapShader() ? 1 : 0;
            } else if (auto line = std::dynamic_pointer_cast<MapRenderTheme::Line>(instruction)) {
                patterns += line->paint && line->paint->getBitmapShader() ? 1 : 0;
            }
        });
    }
    // Lower bounds, so symbols or patterns added to the theme keep this test passing.
    EXPECT_GE(symbols, 58u);
    EXPECT_GE(patterns, 9u);
    theme->destroy();
}

TEST_F(DefaultTheme, NamesEverySymbolAndPatternOfTheTreeAndNothingElse)
{
    QFile file(QString::fromStdString(defaultThemePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::set<std::string> named;
    while (!xml.atEnd()) {
        // Skips every token that is not a start element with a src attribute, including the end of
        // the document.
        if (xml.readNext() != QXmlStreamReader::StartElement
            || !xml.attributes().hasAttribute(QStringLiteral("src")))
            continue;
        const QString source = xml.attributes().value(QStringLiteral("src")).toString();
        EXPECT_TRUE(source.startsWith(QStringLiteral("qrc:/symbols/"))
            || source.startsWith(QStringLiteral("qrc:/patterns/")))
            << source.toStdString();
        // Dropping the first four characters removes the scheme: "qrc:/symbols/a.png" becomes
        // "/symbols/a.png", the form the tree listing below produces. The set keeps an image named
        // twice only once.
        named.insert(source.mid(4).toStdString());
    }
    // A parse error also ends the loop through atEnd, so it is checked only here.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    std::set<std::string> inTree;
    // A folder name with a leading colon lists the embedded resource tree, not the disk.
    for (const QString& folder : { QStringLiteral("/symbols/"), QStringLiteral("/patterns/") })
        for (const QString& name : QDir(QLatin1Char(':') + folder).entryList())
            inTree.insert((folder + name).toStdString());
    // The total across both folders, which catches a file added to the tree but left out of the
    // theme.
    EXPECT_EQ(inTree.size(), 67u);
    // Set equality checks both directions: every image named is in the tree, and every image in
    // the tree is named.
    EXPECT_EQ(named, inTree);
}

} // namespace
