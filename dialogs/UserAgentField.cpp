#include "dialogs/UserAgentField.h"

#include "core/MapSettings.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>

bool acceptUserAgentField(QLineEdit* field)
{
    if (MapCore::MapSettings::isUsableUserAgent(field->text().toUtf8().toStdString()))
        return true;
    QMessageBox::warning(field->window(), QCoreApplication::translate("UserAgentField", "Error"),
        QCoreApplication::translate("UserAgentField",
            "The map user agent must not contain control characters such as line breaks or tabs."),
        QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
    return false;
}
