#include "gui/MainWindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    // Qt's generic network bearer engine polls from a thread of its own that can still be
    // converting text while the codecs are torn down at exit; a desktop viewer gains
    // nothing from it.
    if (!qEnvironmentVariableIsSet("QT_EXCLUDE_GENERIC_BEARER"))
        qputenv("QT_EXCLUDE_GENERIC_BEARER", "1");
    QCoreApplication::setOrganizationName(QStringLiteral("org.tessaline"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaline Map"));
    QApplication application(argc, argv);
    // The application object takes the user's locale for everything; numbers and times in
    // files and settings are read and written in the C locale's form.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");

    MainWindow window;
    window.show();
    return application.exec();
}
