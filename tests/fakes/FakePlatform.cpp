#include "FakePlatform.h"

using namespace Qt::StringLiterals;

bool FakePlatform::activateRunningApplication(const QString& bundleID)
{
    if (!runningBundleIDs.contains(bundleID))
        return false;
    calls.append(u"activate:"_s + bundleID);
    return true;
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

void FakePlatform::beep()
{
    calls.append(u"beep"_s);
}
