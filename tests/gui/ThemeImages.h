#pragma once

// The default theme's images and the sample theme's share their resource paths
// (":/symbols/...", ":/patterns/..."), and the tree registered first answers a path. A test
// or benchmark that draws with both themes keeps exactly one set registered at a time. A
// theme decodes its images while it loads, so the switch only has to come before the load.

#include <QResource>
#include <QString>

#include <string>

int qInitResources_mapresources();
int qCleanupResources_mapresources();

namespace ThemeImages {

inline std::string& registeredSample()
{
    static std::string path;
    return path;
}

// The sample theme's images from the resource file the build made of them, in place of the
// default theme's; false (and the default theme's images stay) when there is no such file.
inline bool useSample(const std::string& rccPath)
{
    if (registeredSample() == rccPath)
        return true;
    if (rccPath.empty())
        return false;
    if (registeredSample().empty())
        qCleanupResources_mapresources();
    else
        QResource::unregisterResource(QString::fromStdString(registeredSample()));
    registeredSample().clear();
    if (!QResource::registerResource(QString::fromStdString(rccPath))) {
        qInitResources_mapresources();
        return false;
    }
    registeredSample() = rccPath;
    return true;
}

// The application's own images, as at start-up.
inline void useDefault()
{
    if (registeredSample().empty())
        return;
    QResource::unregisterResource(QString::fromStdString(registeredSample()));
    registeredSample().clear();
    qInitResources_mapresources();
}

} // namespace ThemeImages
