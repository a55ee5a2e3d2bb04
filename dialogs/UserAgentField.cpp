/*
 * Checks the field's text, as UTF-8 bytes, against the map settings' rule; a refused text is
 * reported over the field's window and answered false.
 */
#include "dialogs/UserAgentField.h"

#include "core/MapSettings.h"
#include "dialogs/PlainTextMessage.h"

#include <QCoreApplication>
#include <QLineEdit>

bool acceptUserAgentField(QLineEdit* field)
{
    if (MapCore::MapSettings::isUsableUserAgent(field->text().toUtf8().toStdString()))
        return true;
    refuseField(field->window(), field,
        QCoreApplication::translate("UserAgentField",
            "The map user agent must not contain control characters such as line breaks or tabs."));
    return false;
}
