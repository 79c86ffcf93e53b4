/*
 * Stands in for the desktop: actions are appended to one list of strings in call order, and
 * queries are answered from fields the test fills in. Screen readers get copies of those fields,
 * so changes made after opening one do not reach it.
 */
#include "FakePlatform.h"

using namespace Qt::StringLiterals;

namespace {

// Answers from copies of what the test set up, so a worker thread reads nothing shared.
class FakeScreenReader final : public ScreenReader
{
public:
    FakeScreenReader(QList<Window> windows, QHash<quint64, Pixels> pixels,
                     std::shared_ptr<std::atomic<QThread*>> readThread)
        : m_windows(std::move(windows)), m_pixels(std::move(pixels)), m_readThread(std::move(readThread))
    {}

    QList<Window> windows() override
    {
        // Written to a shared atomic, so the test can read the thread even after the reader is
        // gone.
        m_readThread->store(QThread::currentThread());
        return m_windows;
    }
    std::optional<Pixels> grab(quint64 window) override
    {
        const auto it = m_pixels.constFind(window);
        if (it == m_pixels.cend())
            return std::nullopt;
        // Memory of its own, freed with the answer, as a real grab gives.
        Pixels pixels = *it;
        // Copying a QByteArray only shares its buffer; building one from pointer and length forces
        // a real copy.
        pixels.data = QByteArray(pixels.data.constData(), pixels.data.size());
        return pixels;
    }

private:
    QList<Window> m_windows;
    QHash<quint64, Pixels> m_pixels;
    std::shared_ptr<std::atomic<QThread*>> m_readThread;
};

} // namespace

bool FakePlatform::record(const QString& verb, const QString& bundleID)
{
    // An application that is not running gets false and leaves no entry, so count() stays 0 for
    // it.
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
    ++iconReads;
    // Without an icon set up, "/apps/x" gives the file path "/apps/x.png".
    return icons.value(location, AppIcon{AppIcon::Kind::filePath, location + u".png"_s});
}

void FakePlatform::beep()
{
    calls.append(u"beep"_s);
}

std::unique_ptr<ScreenReader> FakePlatform::openScreenReader()
{
    // Unset means no reader at all; an empty list still gives one, which sees no windows.
    if (!screenWindows)
        return nullptr;
    return std::make_unique<FakeScreenReader>(*screenWindows, screenPixels, screenReadThread);
}

void FakePlatform::openPermissionSettings(PermissionPage page)
{
    calls.append(u"settings:"_s + QString::number(int(page)));
}

void FakePlatform::bringToFront(const FrontmostApplication& application)
{
    // Set before the signal, so a slot that asks frontmostApplication() gets the application just
    // announced.
    frontmost = application;
    Q_EMIT applicationActivated(application);
}
