/*
 * Parses each reply body through QJson::Parser into variant maps and lists, then walks them one
 * level at a time, checking every value's type with the QJson predicates before converting it.
 * Both public readers collect results in a local vector and move it into the output only after
 * every check has passed, so an early return leaves the output as it was emptied on entry. The
 * service's first message is read before the structure is checked, so a failure can still report
 * what the service said.
 */
#include "gui/MapquestReplies.h"

#include "gui/QJsonAdapter.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace MapAddons {

namespace {

// The map under the key when the variant is an object holding one there.
bool memberObject(const QVariant& parent, const char* key, QVariantMap& out)
{
    if (!QJson::isObject(parent))
        return false;
    // A missing key gives an invalid variant, which the next check rejects just like a value that
    // is not an object.
    const QVariant member = parent.toMap().value(QLatin1String(key));
    if (!QJson::isObject(member))
        return false;
    out = member.toMap();
    return true;
}

// True only for a JSON number that is finite; out is written even when the finiteness check fails,
// so callers must ignore it then.
bool finiteNumber(const QVariant& value, double& out)
{
    if (!QJson::isNumber(value))
        return false;
    out = value.toDouble();
    return std::isfinite(out);
}

// Gives an empty string unless "info" is an object whose "messages" array begins with a text; any
// later entries are not read.
QString firstMessage(const QVariantMap& reply)
{
    const QVariant info = reply.value(QStringLiteral("info"));
    if (!QJson::isObject(info))
        return QString();
    const QVariant messages = info.toMap().value(QStringLiteral("messages"));
    if (!QJson::isArray(messages))
        return QString();
    const QVariantList list = messages.toList();
    if (list.isEmpty() || !QJson::isText(list.front()))
        return QString();
    return list.front().toString();
}

} // namespace

bool readElevationProfile(
    const QByteArray& body, size_t positionsSent, std::vector<float>& heights, QString& message)
{
    heights.clear();
    message.clear();
    const QVariant reply = QJson::Parser().parse(body);
    if (!QJson::isObject(reply))
        return false;
    const QVariantMap top = reply.toMap();
    message = firstMessage(top);
    // The service reports a refused key, a bad request or its own trouble in "info" and
    // may still send a profile of zeros along with it.
    const auto info = top.constFind(QStringLiteral("info"));
    if (info != top.cend()) {
        double status = -1;
        // If "info" is present, it must be an object with "statuscode" exactly 0; a reply without
        // any "info" passes this step.
        if (!QJson::isObject(*info)
            || !finiteNumber(info->toMap().value(QStringLiteral("statuscode")), status) || status != 0)
            return false;
    }
    const QVariant profile = top.value(QStringLiteral("elevationProfile"));
    if (!QJson::isArray(profile))
        return false;
    const QVariantList entries = profile.toList();
    // For example, three pairs sent need exactly three entries; a reply with two or four fails, so
    // no height lands on the wrong position.
    if (static_cast<size_t>(entries.size()) != positionsSent)
        return false;
    std::vector<float> read;
    read.reserve(positionsSent);
    for (const QVariant& entry : entries) {
        double metres = 0;
        // Magnitudes above float's maximum would overflow in the cast below; the on-Earth range is
        // left to the caller's isHeightOnEarth.
        if (!QJson::isObject(entry) || !finiteNumber(entry.toMap().value(QStringLiteral("height")), metres)
            || std::fabs(metres) > std::numeric_limits<float>::max())
            return false;
        read.push_back(static_cast<float>(metres));
    }
    heights = std::move(read);
    return true;
}

bool readDirectionsRoute(const QByteArray& body, std::vector<MapCore::GeoPoint>& shape, QString& message)
{
    shape.clear();
    message.clear();
    const QVariant reply = QJson::Parser().parse(body);
    if (QJson::isObject(reply))
        message = firstMessage(reply.toMap());
    QVariantMap route;
    QVariantMap shapeObject;
    if (!memberObject(reply, "route", route) || !memberObject(route, "shape", shapeObject))
        return false;
    const QVariant numbers = shapeObject.value(QStringLiteral("shapePoints"));
    if (!QJson::isArray(numbers))
        return false;
    const QVariantList list = numbers.toList();
    std::vector<MapCore::GeoPoint> read;
    read.reserve(static_cast<size_t>(list.size() / 2));
    for (int i = 0; i < list.size(); ++i) {
        double value = 0;
        if (!finiteNumber(list[i], value))
            return false;
    }
    // With five numbers, i takes the values 0 and 2; at i = 4, i + 1 is not below 5, so the fifth
    // number is skipped and two positions are read.
    for (int i = 0; i + 1 < list.size(); i += 2) {
        const double latitude = list[i].toDouble();
        const double longitude = list[i + 1].toDouble();
        if (std::fabs(latitude) > 90.0 || std::fabs(longitude) > 180.0)
            return false;
        read.emplace_back(latitude, longitude);
    }
    // A single position is no way from anywhere to anywhere.
    if (read.size() < 2)
        return false;
    shape = std::move(read);
    return true;
}

} // namespace MapAddons
