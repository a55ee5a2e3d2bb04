#include "gui/MainWindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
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
