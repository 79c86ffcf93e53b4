/*
 * Works out how far the GNOME Shell extension is from running and offers the matching text, button
 * label and action. The state is not stored but derived on each request from the running
 * installer, the last result, the installed files and GNOME's settings, so wording() and
 * actionLabel() follow changes made outside Quilby. apply() installs on a worker thread, and the
 * result comes back as a queued call to this object's thread, which then emits changed().
 */
#include "platform/linux/gnome/GnomeExtensionRemedy.h"

#include <QThread>

#include "platform/linux/gnome/GnomeShellExtension.h"

using namespace Qt::StringLiterals;

GnomeExtensionRemedy::GnomeExtensionRemedy(QDBusConnection bus, QString executable, QObject* parent)
    : DesktopRemedy(parent), m_bus(std::move(bus)), m_executable(std::move(executable))
{}

// The worker delivers its result through a pointer to this object, so it has to end first. A
// result queued during the wait is dropped together with the object.
GnomeExtensionRemedy::~GnomeExtensionRemedy()
{
    // The install is bounded by its own time limits; it finishes before Quilby goes.
    if (m_installer)
        m_installer->wait();
}

// The order of the checks matters. A running installer hides the failure of an earlier attempt,
// and a failure hides what is on disk until another attempt ends. After a successful install the
// folders and settings decide again.
GnomeExtensionRemedy::State GnomeExtensionRemedy::state() const
{
    if (m_installer)
        return State::installing;
    if (m_result && !m_result->installed)
        return State::failed;
    const QStringList folders = GnomeShellExtension::installedFolders();
    if (folders.isEmpty())
        return State::missing;
    // GNOME loads the first folder it finds: the user's before the system's.
    if (GnomeShellExtension::servedExecutable(folders.constFirst()) != m_executable)
        return State::forAnotherQuilby;
    if (!GnomeExtensionSetup::enabledInSettings())
        return State::turnedOff;
    return State::waitingForLogin;
}

PermissionRowWording GnomeExtensionRemedy::wording() const
{
    PermissionRowWording wording{u"puzzlepiece.extension"_s, u"GNOME Shell Extension"_s, {}};
    switch (state()) {
    case State::missing:
        wording.subtitle = u"Lets Quilby see which app is in front. Install it, then log out and back in."_s;
        break;
    case State::installing:
        wording.subtitle = u"Installing Quilby's GNOME Shell extension…"_s;
        break;
    case State::failed:
        // m_result holds a value here, because state() answers failed only after finding one.
        wording.subtitle = m_result->message;
        break;
    case State::forAnotherQuilby:
        wording.subtitle =
            u"Installed for another copy of Quilby. Install it for this one, then log out and back in."_s;
        break;
    case State::turnedOff:
        wording.subtitle = u"Installed but turned off. Turn it on, then log out and back in."_s;
        break;
    case State::waitingForLogin:
        wording.subtitle = u"Installed but not active yet: GNOME loads it after you log out and back in."_s;
        break;
    }
    return wording;
}

QString GnomeExtensionRemedy::actionLabel() const
{
    switch (state()) {
    case State::missing:
    case State::forAnotherQuilby:
        return u"Install"_s;
    case State::installing:
        return u"Installing…"_s;
    case State::failed:
        return u"Try Again"_s;
    case State::turnedOff:
        return u"Turn On"_s;
    case State::waitingForLogin:
        return u"Check Again"_s;
    }
    return {};
}

void GnomeExtensionRemedy::apply()
{
    if (m_installer)
        return;
    if (state() == State::waitingForLogin) {
        // Nothing to do but look again.
        Q_EMIT changed();
        return;
    }
    // The worker gets copies of the bus and the path, so it reads no members while the main thread
    // may use them.
    m_installer =
        QThread::create([self = QPointer<GnomeExtensionRemedy>(this), bus = m_bus, executable = m_executable] {
            GnomeExtensionSetup::Result result = GnomeExtensionSetup::installForUser(bus, executable);
            QMetaObject::invokeMethod(
                self.data(),
                [self, result = std::move(result)] {
                    if (!self)
                        return;
                    self->m_result = result;
                    // The thread may still be returning from its function when this call runs, and
                    // a QThread must not be deleted while it runs. The pointer is cleared before
                    // changed() so that listeners see the new state and not installing.
                    self->m_installer->wait();
                    self->m_installer->deleteLater();
                    self->m_installer = nullptr;
                    Q_EMIT self->changed();
                },
                Qt::QueuedConnection);
        });
    m_installer->start();
    Q_EMIT changed();
}
