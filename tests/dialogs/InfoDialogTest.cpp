// The about box: its form, the version line and the links it hands to the system.

#include "dialogs/InfoDialog.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/dialogs/SettingsStore.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using DialogWidgets::child;

// Checks the form and the first line, which is the name and version, centred, 16-point and bold.
// It also checks that the three links match the text they stand in.
TEST(InfoDialogTest, ShowsTheVersionAndLinksThatOpenOutside)
{
    InfoDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Info");
    EXPECT_EQ(dialog.size(), QSize(577, 324));
    EXPECT_EQ(dialog.layout()->objectName(), "verticalLayout");
    auto* info = child<QTextBrowser>(dialog, "edtInfo");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isReadOnly());
    EXPECT_TRUE(info->openExternalLinks());
    auto* buttons = child<QDialogButtonBox>(dialog, "buttonBox");
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Close);

    const QTextDocument* text = info->document();
    const QTextBlock first = text->firstBlock();
    // The version macro is a string literal, joined to the name at compile time.
    EXPECT_EQ(first.text(), "Tessaline Map " TESSALINE_PROJECT_VERSION);
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The first fragment of the first block carries the title's character format.
    const QTextCharFormat title = first.begin().fragment().charFormat();
    EXPECT_EQ(title.fontPointSize(), 16.0);
    EXPECT_GT(title.fontWeight(), int(QFont::Normal)) << "bold";

    // The website behind the icon and on the "Web:" line, and a mail link on the "Email:" line.
    QStringList lines;
    QList<QUrl> links;
    // Walks every block and every fragment inside it, collecting each line's plain text and each
    // anchor's target in document order.
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        lines.append(block.text());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                links.append(QUrl(it.fragment().charFormat().anchorHref()));
    }
    // Nine blocks, with blocks 2, 4, 7 and 8 empty. Block 5 is the "Web:" line and block 6 the
    // "Email:" line.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[2].isEmpty() && lines[4].isEmpty() && lines[7].isEmpty() && lines[8].isEmpty());
    EXPECT_TRUE(lines[5].startsWith("Web:   https://"));
    EXPECT_TRUE(lines[6].startsWith("Email: "));
    ASSERT_EQ(links.size(), 3);
    // The first two links, behind the icon and the "Web:" line, are the same site. The third is a
    // mailto link.
    EXPECT_EQ(links[0], links[1]);
    EXPECT_EQ(links[1].scheme(), "https");
    // mid(7) drops "Web:   " and "Email: ", each seven characters long, so the shown address must
    // equal the link target.
    EXPECT_EQ(lines[5].mid(7), links[1].toString());
    EXPECT_EQ(links[2].scheme(), "mailto");
    EXPECT_EQ(lines[6].mid(7), links[2].path());
}

// The store starts empty. Neither Close nor Escape may add a key.
TEST(InfoDialogTest, CloseAndEscapeEndTheModalRunAndStoreNothing)
{
    SettingsStore::startFresh();
    for (const bool escape : { false, true }) {
        InfoDialog dialog;
        ModalAnswer<InfoDialog> answer([escape](InfoDialog* shown) {
            if (escape)
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                QTest::mouseClick(
                    shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close),
                    Qt::LeftButton);
        });
        // The answer runs inside exec's modal loop and ends it. Both ways return Rejected.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(SettingsStore::keys().isEmpty());
}
