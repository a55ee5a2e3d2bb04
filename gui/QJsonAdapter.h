#pragma once

// JSON text read into the toolkit's variants: an object becomes a QVariantMap, an array a
// QVariantList, a number a double, a text a QString, true and false a bool and null an
// invalid variant. The readers of the web services' replies walk these maps and lists and
// check each value's type before they use it.

#include <QByteArray>
#include <QVariant>

namespace QJson {

class Parser {
public:
    // The document's top value. Text that is not valid UTF-8 JSON gives an invalid variant
    // and false in ok (when given).
    QVariant parse(const QByteArray& json, bool* ok = nullptr) const;
};

// Whether the variant holds a JSON number (not a text that looks like one).
bool isNumber(const QVariant& value);
// Whether the variant holds a JSON object, an array or a text.
bool isObject(const QVariant& value);
bool isArray(const QVariant& value);
bool isText(const QVariant& value);

} // namespace QJson
