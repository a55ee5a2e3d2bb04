/*
 * Wraps QJsonDocument so that reply readers work with plain variants and can test each value's
 * type with the predicates below, which compare the stored type and never convert.
 */
#include "gui/QJsonAdapter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace QJson {

QVariant Parser::parse(const QByteArray& json, bool* ok) const
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A null document counts as a failure even when no parse error is reported.
    const bool parsed = error.error == QJsonParseError::NoError && !document.isNull();
    if (ok)
        *ok = parsed;
    if (!parsed)
        return QVariant();
    if (document.isObject())
        return QVariant(document.object().toVariantMap());
    // Any parsed document that is not an object is read here as an array.
    return QVariant(document.array().toVariantList());
}

bool isNumber(const QVariant& value)
{
    // The integer types count as numbers as well as Double and Float; a bool, or a text holding
    // digits, does not.
    switch (static_cast<int>(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isObject(const QVariant& value)
{
    return static_cast<int>(value.type()) == QMetaType::QVariantMap;
}

bool isArray(const QVariant& value)
{
    return static_cast<int>(value.type()) == QMetaType::QVariantList;
}

bool isText(const QVariant& value)
{
    return static_cast<int>(value.type()) == QMetaType::QString;
}

} // namespace QJson
