#include "FakePlatform.h"

using namespace Qt::StringLiterals;

bool FakePlatform::record(const QString& verb, const QString& bundleID)
{
    if (!runningBundleIDs.contains(bundleID))
        return false;
    calls.append(verb + u':' + bundleID);
    return true;
}

bool FakePlatform::activateRunningApplication(const QString& bundleID)
{
    return record(u"activate"_s, bundleID);
}

bool FakePlatform::hideRunningApplication(const QString& bundleID)
{
    return record(u"hide"_s, bundleID);
}

bool FakePlatform::quitRunningApplication(const QString& bundleID)
{
    return record(u"quit"_s, bundleID);
}

std::optional<QString> FakePlatform::applicationLocation(const QString& bundleID)
{
    const auto it = locations.constFind(bundleID);
    if (it == locations.cend())
        return std::nullopt;
    return *it;
}

void FakePlatform::openApplication(const QString& location)
{
    calls.append(u"open:"_s + location);
}

AppIcon FakePlatform::applicationIcon(const QString& location)
{
    return icons.value(location, AppIcon{AppIcon::Kind::filePath, location + u".png"_s});
}

void FakePlatform::beep()
{
    calls.append(u"beep"_s);
}
