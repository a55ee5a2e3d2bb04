// Saving the visible map as an image and printing it: the files written compared with the
// widget's own picture; printed pages rendered back through pdftoppm.

#include "graphics/AGGBitmap.h"
#include "mapview/MapViewPosition.h"
#include "tests/dialogs/FolderSnapshot.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/mapview/WrappedCodecs.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstring>

#include <sys/stat.h>

using namespace WidgetTesting;
using namespace MainWindowRun;

namespace {

// The first page of a PDF file as an image, rendered by pdftoppm at the resolution.
QImage renderedPage(const QString& pdf, int dotsPerInch)
{
    const QString prefix = pdf + ".page";
    QProcess::execute(QStringLiteral("pdftoppm"),
        { "-png", "-r", QString::number(dotsPerInch), "-singlefile", pdf, prefix });
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

// The box of the pixels that are not white.
QRect inkBox(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool havePdfToPpm()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// The printer writes a PDF file on a page of the orientation.
void printToPdf(QPrinter& printer, const QString& path, QPageLayout::Orientation orientation)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    // The whole page is printable, so the margins are the image's alone.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

class MapExportTest : public Fixture {
protected:
    void openVaduz()
    {
        start(false);
        {
            BoxAnswers boxes({ QMessageBox::No });
            ASSERT_TRUE(window->openOfflineMap(testData("real/liechtenstein.map"), true));
        }
        map()->getMapViewPosition()->setZoomLevel(15);
        map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.141, 9.5215));
        ASSERT_TRUE(waitUntilSettled(*map()));
    }

    QString file(const char* name) const { return QString::fromStdString(folder.file(name)); }

    TestSupport::TempDir folder;
};

// The picture saved as PNG equals the widget's picture; as JPEG it is close to it. A
// folder that does not exist gets nothing and shows nothing.
TEST_F(MapExportTest, SavesTheVisibleMapAsPngAndJpeg)
{
    TESSALINE_REQUIRE_TESTDATA();
    openVaduz();
    const QImage shown = grabbed(map());
    ASSERT_GT(pixelsOtherThan(shown, shown.pixel(0, 0)), shown.width() * shown.height() / 10)
        << "a map to compare";

    // The widget and the image blend the translucent scale bar each in its own way, which
    // may round a channel of its pixels one step apart: the largest difference allowed.
    struct Case {
        const char* name;
        const char* format;
        int largestDifference;
        int largestMeanDifference;
    };
    const Case cases[] = { { "map.png", "PNG", 1, 0 }, { "map.JPG", "JPEG", 255, 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            BoxAnswers boxes;
            FileChoice choice(file(c.name));
            form()->actionSaveMap->trigger();
            EXPECT_EQ(choice.caption, QStringLiteral("Save map as image"));
            EXPECT_EQ(choice.filters, QStringList({ "(*.jpg *.jpeg)", "(*.png)" }));
            EXPECT_TRUE(boxes.shown.empty());
        }
        QImage saved;
        ASSERT_TRUE(saved.load(file(c.name), c.format)) << "written in the format of its ending";
        saved = saved.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), shown.size());
        long long sum = 0;
        int largest = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = saved.pixel(x, y), b = shown.pixel(x, y);
                for (int d : { qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b) }) {
                    sum += std::abs(d);
                    largest = std::max(largest, std::abs(d));
                }
            }
        }
        EXPECT_LE(largest, c.largestDifference);
        EXPECT_LE(sum / (3LL * shown.width() * shown.height()), c.largestMeanDifference);
    }

    BoxAnswers boxes;
    window->getForm()->mapView->saveMapToImage(folder.file("missing/map.png"));
    EXPECT_FALSE(QFileInfo::exists(file("missing/map.png")));
    EXPECT_TRUE(boxes.shown.empty());
}

// A save that cannot be written says so in a box naming the file and leaves nothing behind:
// a folder below a regular file, a place no one may write to and a full disk (a link to
// /dev/full, replaced as the dialog asks). A name without one of the listed extensions, in
// any case, takes the chosen filter's first, which decides the format; a name with one keeps
// it, and its final extension gives the format.
TEST_F(MapExportTest, FailedSavesSaySoAndTheChosenFilterGivesTheFormat)
{
    TESSALINE_REQUIRE_TESTDATA();
    openVaduz();
    ASSERT_TRUE(TestSupport::writeFile(folder.file("plain.txt"), "text"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file("full.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file("full.jpg")));
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QByteArray jpeg("\xFF\xD8\xFF", 3);
    struct Case {
        const char* name;
        QString typed;
        // 0 for "(*.jpg *.jpeg)", 1 for "(*.png)".
        int filter;
        // The file written and its first bytes; none when the save must fail.
        QString written;
        QByteArray magic;
    };
    const Case cases[] = {
        { "a folder below a regular file", file("plain.txt/map.png"), 1, QString(), QByteArray() },
        { "a place no one may write to", QStringLiteral("/proc/tessaline-map.jpg"), 0, QString(),
            QByteArray() },
        { "a full disk, PNG", file("full.png"), 1, QString(), QByteArray() },
        { "a full disk, JPEG", file("full.jpg"), 0, QString(), QByteArray() },
        { "the PNG filter, no extension", file("plain"), 1, file("plain.png"), png },
        { "the JPEG filter, no extension", file("other"), 0, file("other.jpg"), jpeg },
        { "the PNG filter, a JPEG name", file("named.jpg"), 1, file("named.jpg"), jpeg },
        { "the JPEG filter, a PNG name", file("named.PNG"), 0, file("named.PNG"), png },
        { "the PNG filter, a JPEG name of the other suffix", file("named.Jpeg"), 1, file("named.Jpeg"), jpeg },
        { "the JPEG filter, a dot in the name", file("alps.2024"), 0, file("alps.2024.jpg"), jpeg },
        { "the PNG filter, a dot in the name", file("alps.2024"), 1, file("alps.2024.png"), png },
        { "the JPEG filter, an unlisted image suffix", file("map.bmp"), 0, file("map.bmp.jpg"), jpeg },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = FolderSnapshot::take(QString::fromStdString(folder.path()));
        // A link that is there is to be replaced: the dialog asks, and Yes it is. No other
        // case is asked about; an error box has OK alone.
        BoxAnswers boxes({ QMessageBox::Yes });
        ModalAnswer<QFileDialog> dialog([&](QFileDialog* files) {
            // The user picks the filter in the dialog's list of file types.
            auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            EXPECT_TRUE(types && types->currentIndex() == 0);
            if (types && c.filter == 1)
                QTest::keyClick(types, Qt::Key_Down);
            EXPECT_EQ(files->selectedNameFilter(), c.filter == 1 ? "(*.png)" : "(*.jpg *.jpeg)");
            ModalAnswers::chooseFiles(files, { c.typed });
        });
        form()->actionSaveMap->trigger();
        ASSERT_TRUE(dialog.answered());
        if (c.written.isEmpty()) {
            ASSERT_FALSE(boxes.shown.empty());
            const ModalAnswers::ShownMessage& error = boxes.shown.back();
            EXPECT_EQ(error.title, QStringLiteral("Error"));
            EXPECT_EQ(error.icon, QMessageBox::Warning);
            EXPECT_TRUE(error.text.contains(c.typed)) << error.text.toStdString();
            EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(folder.path())), before)
                << "nothing left behind";
            if (!QFileInfo(c.typed).isSymLink()) {
                EXPECT_FALSE(QFileInfo::exists(c.typed));
            }
            continue;
        }
        EXPECT_TRUE(boxes.shown.empty());
        const auto after = FolderSnapshot::take(QString::fromStdString(folder.path()));
        EXPECT_EQ(after.size(), before.size() + 1) << "one file more, and no other";
        EXPECT_EQ(after.value(c.written).left(c.magic.size()), c.magic);
    }
}

// Saving over an image that is there replaces it only with a whole new one: a save whose
// write fails (past a file size limit, as on a full disk) says so in a box that shows the
// file's name as typed and leaves the old file byte for byte and nothing else; an ordinary
// save then replaces it, keeping its permissions.
TEST_F(MapExportTest, AFailedSaveOverAnImageKeepsIt)
{
    TESSALINE_REQUIRE_TESTDATA();
    openVaduz();
    const std::string old(64 << 10, 'o');
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = { { "old <b>map.png", QByteArray("\x89PNG\r\n\x1a\n", 8) },
        { "old <i>map.jpg", QByteArray("\xFF\xD8\xFF", 3) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        ASSERT_TRUE(TestSupport::writeFile(folder.file(c.name), old));
        ASSERT_EQ(::chmod(folder.file(c.name).c_str(), 0640), 0);
        const auto before = FolderSnapshot::take(QString::fromStdString(folder.path()));
        {
            FailingImageSaves failing(*map(), 16 << 10);
            BoxAnswers boxes({ QMessageBox::Yes });
            FileChoice choice(path);
            form()->actionSaveMap->trigger();
            ASSERT_EQ(boxes.shown.size(), 2u) << "the question whether to replace it, then the failure";
            const ModalAnswers::ShownMessage& error = boxes.shown.back();
            EXPECT_EQ(error.title, QStringLiteral("Error"));
            EXPECT_EQ(error.icon, QMessageBox::Warning);
            EXPECT_EQ(error.format, Qt::PlainText);
            EXPECT_EQ(error.text, QStringLiteral("The map could not be saved to the file \"%1\".").arg(path));
            EXPECT_EQ(failing.limitedSaves(), 1);
        }
        EXPECT_TRUE(FolderSnapshot::take(QString::fromStdString(folder.path())) == before)
            << "the old file as it was, and nothing else";

        BoxAnswers boxes({ QMessageBox::Yes });
        FileChoice choice(path);
        form()->actionSaveMap->trigger();
        EXPECT_EQ(boxes.shown.size(), 1u) << "only the question whether to replace it";
        const auto after = FolderSnapshot::take(QString::fromStdString(folder.path()));
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_EQ(after.value(path).left(c.magic.size()), c.magic);
        struct stat saved;
        ASSERT_EQ(::stat(folder.file(c.name).c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, 0640u);
    }
}

// The question whether to replace a file names the file the typed name stands for:
// "alps.2024" is "alps.2024.jpg" under the JPEG filter, "alps.2024.png" under the PNG filter.
// No keeps that file byte for byte and opens the dialog again at it, with the filter chosen:
// another name typed there is written in that filter's format, and Escape there writes
// nothing. Yes replaces the file.
TEST_F(MapExportTest, NoToReplacingAnImageGoesBackToTheDialog)
{
    TESSALINE_REQUIRE_TESTDATA();
    openVaduz();
    struct Case {
        const char* name;
        // Presses of Down in the dialog's list of file types.
        int filterDowns;
        QString filter;
        QString existing;
        QString other;
        QByteArray magic;
    };
    const Case cases[] = {
        { "JPEG", 0, "(*.jpg *.jpeg)", "alps.2024.jpg", "alps.2025.jpg", QByteArray("\xFF\xD8\xFF", 3) },
        { "PNG", 1, "(*.png)", "alps.2024.png", "alps.2025.png", QByteArray("\x89PNG\r\n\x1a\n", 8) },
    };
    const QString folderPath = QString::fromStdString(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString existing = QDir(folderPath).filePath(c.existing);
        ASSERT_TRUE(TestSupport::writeFile(existing.toStdString(), "old"));
        const auto typing = [&](const QString& typed, int filterDowns) {
            return [=](QFileDialog* files) {
                auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                for (int down = 0; types && down < filterDowns; ++down)
                    QTest::keyClick(types, Qt::Key_Down);
                ModalAnswers::chooseFiles(files, { typed });
            };
        };
        const auto before = FolderSnapshot::take(folderPath);
        {
            BoxAnswers boxes({ QMessageBox::No });
            FileDialogAnswers dialogs(
                { typing(file("alps.2024"), c.filterDowns), typing(file("alps.2025"), 0) });
            form()->actionSaveMap->trigger();
            ASSERT_EQ(dialogs.shown.size(), 2u);
            EXPECT_EQ(QDir(dialogs.shown[1].directory).canonicalPath(), QDir(folderPath).canonicalPath());
            EXPECT_EQ(dialogs.shown[1].proposedName, c.existing);
            EXPECT_EQ(dialogs.shown[1].selectedFilter, c.filter);
            ASSERT_EQ(boxes.shown.size(), 1u) << "the question alone";
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Save map as image"));
            EXPECT_EQ(boxes.shown[0].text, c.existing + " already exists.\nDo you want to replace it?");
        }
        auto after = FolderSnapshot::take(folderPath);
        const QString other = QDir(folderPath).filePath(c.other);
        EXPECT_EQ(after.value(other).left(c.magic.size()), c.magic) << "written in the filter's format";
        after.remove(other);
        EXPECT_EQ(after, before) << "the old file as it was, and nothing else";

        {
            BoxAnswers boxes({ QMessageBox::No });
            FileDialogAnswers dialogs({ typing(file("alps.2024"), c.filterDowns), ModalAnswers::cancel });
            form()->actionSaveMap->trigger();
            EXPECT_EQ(dialogs.shown.size(), 2u);
            EXPECT_EQ(boxes.shown.size(), 1u);
        }
        after = FolderSnapshot::take(folderPath);
        after.remove(other);
        EXPECT_EQ(after, before) << "Escape writes nothing";

        {
            BoxAnswers boxes({ QMessageBox::Yes });
            FileDialogAnswers dialogs({ typing(file("alps.2024"), c.filterDowns) });
            form()->actionSaveMap->trigger();
            EXPECT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(boxes.shown.size(), 1u);
        }
        EXPECT_EQ(
            TestSupport::readFile(existing.toStdString()).substr(0, c.magic.size()), c.magic.toStdString());
    }
}

// An image without any write bit is the user's to keep, whoever runs the program: after Yes
// to the question whether to replace it, the box says it is write-protected, and the file
// stays as it was with nothing beside it.
TEST_F(MapExportTest, AWriteProtectedImageIsKept)
{
    TESSALINE_REQUIRE_TESTDATA();
    openVaduz();
    for (const char* name : { "kept.png", "kept.jpg" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(TestSupport::writeFile(folder.file(name), "old"));
        ASSERT_EQ(::chmod(folder.file(name).c_str(), 0444), 0);
        const auto before = FolderSnapshot::take(QString::fromStdString(folder.path()));
        BoxAnswers boxes({ QMessageBox::Yes });
        FileChoice choice(file(name));
        form()->actionSaveMap->trigger();
        ASSERT_EQ(boxes.shown.size(), 2u) << "the question whether to replace it, then the refusal";
        const ModalAnswers::ShownMessage& error = boxes.shown.back();
        EXPECT_EQ(error.title, QStringLiteral("Error"));
        EXPECT_EQ(error.icon, QMessageBox::Warning);
        EXPECT_EQ(error.text, QStringLiteral("\"%1\" is write-protected.").arg(name));
        EXPECT_TRUE(FolderSnapshot::take(QString::fromStdString(folder.path())) == before);
        struct stat kept;
        ASSERT_EQ(::stat(folder.file(name).c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & 07777, 0444u);
    }
}

// The image is as large as the page allows and centred: equal margins on the two sides
// where the page is relatively wider or taller than the image.
TEST_F(MapExportTest, PrintedImagesAreCentredWithEqualMargins)
{
    if (!havePdfToPpm())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    struct Case {
        const char* name;
        int width, height;
        QPageLayout::Orientation orientation;
        bool marginsLeftAndRight;
    };
    const Case cases[] = {
        { "a tall image on a landscape page", 300, 400, QPageLayout::Landscape, true },
        { "a square image on a landscape page", 300, 300, QPageLayout::Landscape, true },
        { "a wide image on a portrait page", 400, 200, QPageLayout::Portrait, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapGenerator::AGGBitmap image(c.width, c.height, 4);
        ASSERT_TRUE(image.getPixels());
        // Opaque dark green: blue, green, red, alpha.
        for (int i = 0; i < c.width * c.height; ++i) {
            const unsigned char pixel[4] = { 0x20, 0x80, 0x10, 0xFF };
            std::memcpy(image.getPixels() + 4 * i, pixel, 4);
        }
        const QString pdf = file("page.pdf");
        {
            QPrinter printer(QPrinter::ScreenResolution);
            printToPdf(printer, pdf, c.orientation);
            MainWindow::printImage(image, printer);
        }
        const QImage page = renderedPage(pdf, 36);
        ASSERT_FALSE(page.isNull());
        const QRect ink = inkBox(page);
        ASSERT_TRUE(ink.isValid());
        const QRgb middle = page.pixel(page.width() / 2, page.height() / 2);
        EXPECT_NEAR(qRed(middle), 0x10, 2);
        EXPECT_NEAR(qGreen(middle), 0x80, 2);
        EXPECT_NEAR(qBlue(middle), 0x20, 2);
        const int left = ink.left(), right = page.width() - 1 - ink.right();
        const int top = ink.top(), bottom = page.height() - 1 - ink.bottom();
        if (c.marginsLeftAndRight) {
            EXPECT_LE(top + bottom, 2) << "as tall as the page";
            EXPECT_GT(left, 10);
            EXPECT_NEAR(left, right, 1);
        } else {
            EXPECT_LE(left + right, 2) << "as wide as the page";
            EXPECT_GT(top, 10);
            EXPECT_NEAR(top, bottom, 1);
        }
    }
}

// Printing the open map through the print command gives a page showing the map; without
// a map the command says it cannot, and a cancelled dialog prints nothing.
TEST_F(MapExportTest, PrintsTheMapToAPdfPage)
{
    TESSALINE_REQUIRE_TESTDATA();
    if (!havePdfToPpm())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    start(false);
    bool dialogRan = false;
    window->setPrintDialogRunner([&](QPrinter&) { return dialogRan = true; });
    {
        BoxAnswers boxes;
        form()->actionPrintMap->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(
            boxes.shown[0].text, QStringLiteral("An unknown error occurred while trying to print the map."));
        EXPECT_FALSE(dialogRan) << "no map, no print dialog";
    }

    openVaduz();
    const QString cancelled = file("cancelled.pdf");
    window->setPrintDialogRunner([&](QPrinter& printer) {
        printToPdf(printer, cancelled, QPageLayout::Landscape);
        return false;
    });
    form()->actionPrintMap->trigger();
    EXPECT_FALSE(QFileInfo::exists(cancelled));

    const QString pdf = file("map.pdf");
    window->setPrintDialogRunner([&](QPrinter& printer) {
        printToPdf(printer, pdf, QPageLayout::Landscape);
        return true;
    });
    form()->actionPrintMap->trigger();
    const QImage page = renderedPage(pdf, 36);
    ASSERT_FALSE(page.isNull());
    const QRect ink = inkBox(page);
    ASSERT_TRUE(ink.isValid());
    // The map's proportions, centred.
    const QImage shown = grabbed(map());
    EXPECT_NEAR(double(ink.width()) / ink.height(), double(shown.width()) / shown.height(), 0.05);
    EXPECT_NEAR(ink.left(), page.width() - 1 - ink.right(), 1);
    // The map's own colours: the middle of the page is the middle of the map.
    const QRgb printed = page.pixel(ink.center()),
               mapped = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_NEAR(qRed(printed), qRed(mapped), 24);
    EXPECT_NEAR(qGreen(printed), qGreen(mapped), 24);
    EXPECT_NEAR(qBlue(printed), qBlue(mapped), 24);
}

} // namespace
