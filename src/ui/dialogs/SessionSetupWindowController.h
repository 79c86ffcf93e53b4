#pragma once

#include <memory>

#include <QObject>

class AnimationClock;
class FocusSessionStore;
class LoginItem;
class PermissionsManager;
class QWidget;
class SessionSetupView;
class WindowSystemHints;

// Owns the setup window. The window is made the first time it is shown and kept: closing
// it only puts it away, and showing it again brings back the same form where the user
// left it, with the installed applications and permissions read afresh.
class SessionSetupWindowController final : public QObject
{
    Q_OBJECT

public:
    // hints may be null: the window then assumes no compositor and stays opaque.
    SessionSetupWindowController(FocusSessionStore& store, PermissionsManager& permissions, AnimationClock& clock,
                                 WindowSystemHints* hints = nullptr, QObject* parent = nullptr);
    ~SessionSetupWindowController() override;
    Q_DISABLE_COPY_MOVE(SessionSetupWindowController)

    // Makes the window on first use, refreshes what the form shows and brings it to the
    // front with the keyboard focus.
    void show();
    // Gives the window its "Start Quilby at login" switch; call before the first show().
    void setLoginItem(LoginItem* item) { m_loginItem = item; }

    // Nothing before the first show().
    [[nodiscard]] QWidget* window() const { return m_window.get(); }
    [[nodiscard]] SessionSetupView* view() const { return m_view; }

private:
    void createWindow();

    FocusSessionStore& m_store;
    PermissionsManager& m_permissions;
    AnimationClock& m_clock;
    WindowSystemHints* m_hints;
    LoginItem* m_loginItem = nullptr;
    std::unique_ptr<QWidget> m_window;
    SessionSetupView* m_view = nullptr;
};
