#pragma once

// The style import dialog on a clean styles folder, with a current theme in the settings
// store that no import may change, and the steps a user takes in it.

#include "core/GlobalSettings.h"
#include "dialogs/ImportStylesDialog.h"
#include "tests/core/StorageTestEnvironment.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class StyleDialogFixture : public ::testing::Test {
protected:
    static constexpr const char* CURRENT_THEME = "/themes/current/theme.xml";

    void SetUp() override
    {
        styles = ImportStylesDialog::stylesFolder();
        cacheLocation = QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0);
        ASSERT_FALSE(cacheLocation.isEmpty());
        ASSERT_TRUE(cacheLocation.startsWith(StorageTestEnvironment::homeFolder()));
        QDir(cacheLocation).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(styles));
        CGlobalSettings::getInstance()->lastStyleDir = QString::fromLatin1(CURRENT_THEME);
        CGlobalSettings::getInstance()->saveSettings();
    }

    std::unique_ptr<ImportStylesDialog> openDialog()
    {
        auto dialog = std::make_unique<ImportStylesDialog>();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
        return dialog;
    }

    template <class W> static W* child(QWidget& dialog, const char* name)
    {
        return DialogWidgets::child<W>(dialog, name);
    }

    static void press(QWidget& dialog, const char* button) { DialogWidgets::press(dialog, button); }

    static QStringList listed(QWidget& dialog)
    {
        QStringList names;
        if (auto* list = child<QListWidget>(dialog, "listWidget"))
            for (int row = 0; row < list->count(); ++row)
                names.append(list->item(row)->text());
        return names;
    }

    // Presses "Import style from file", chooses the archive in the file dialog (or cancels
    // it when archive is empty) and notes the message box that follows, if any.
    static ModalAnswers::ShownMessage importArchive(QWidget& dialog, const QString& archive)
    {
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) {
            EXPECT_EQ(files->windowTitle(), "Mapsforge XML");
            EXPECT_EQ(files->nameFilters(), QStringList { "Zip Mapsforge file (*.zip)" });
            if (archive.isEmpty())
                ModalAnswers::cancel(files);
            else
                ModalAnswers::chooseFiles(files, { archive });
        });
        ModalAnswer<QMessageBox> box(
            [&](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &shown); });
        press(dialog, "btnImport");
        EXPECT_TRUE(chooser.answered());
        return shown;
    }

    // The current theme, in memory and in the store, is still the one set up.
    static void expectCurrentThemeKept()
    {
        EXPECT_EQ(CGlobalSettings::getInstance()->lastStyleDir, QString::fromLatin1(CURRENT_THEME));
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"),
            QStringLiteral("Tessaline Map"));
        EXPECT_EQ(store.value(QStringLiteral("lastStyleDir")).toString(), QString::fromLatin1(CURRENT_THEME));
    }

    QString styles;
    QString cacheLocation;
};
