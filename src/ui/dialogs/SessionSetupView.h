#pragma once

#include <functional>

#include <QMap>
#include <QWidget>

#include "core/AIBackend.h"

class AnimationClock;
class DomainRadarCard;
class EvaluatorCard;
class FocusSessionCard;
class FocusSessionStore;
class LoginItem;
class LoginItemRow;
class MascotBadge;
class PermissionsCard;
class PermissionsManager;
class QScrollArea;
class QVBoxLayout;
class WindowSystemHints;

// The setup form: where the user states the goal, picks the primary application, the
// sprint length and the judge, edits the blocked domains and sees the permissions. It
// edits the store directly; what it keeps itself is only what is being typed, whether
// the application list is open, and where the AI tools were found.
class SessionSetupView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int formWidth = 600;
    static constexpr int formHeight = 740;

    // hints may be null.
    SessionSetupView(FocusSessionStore& store, PermissionsManager& permissions, AnimationClock& clock,
                     WindowSystemHints* hints, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SessionSetupView)

    [[nodiscard]] QString appSearchText() const;
    [[nodiscard]] bool isAppDropdownOpen() const;
    [[nodiscard]] QString newDomain() const;
    // Where each AI tool was found; a tool without an entry was not found.
    [[nodiscard]] const QMap<AIBackend, QString>& cliStatus() const { return m_cliStatus; }

    // Looks for each AI tool's executable, shows what was found, then refreshes the
    // permissions. Runs each time the form comes on screen.
    void lookUpTools();

    // Adds the "Start Quilby at login" row, in a card of its own below the others. The
    // row reads the login item again each time the form comes on screen.
    void setLoginItem(LoginItem& item);
    // Null until setLoginItem().
    [[nodiscard]] LoginItemRow* loginItemRow() const { return m_loginItemRow; }

    [[nodiscard]] MascotBadge& badge() const { return *m_badge; }
    [[nodiscard]] FocusSessionCard& focusSessionCard() const { return *m_focusSession; }
    [[nodiscard]] EvaluatorCard& evaluatorCard() const { return *m_evaluator; }
    [[nodiscard]] DomainRadarCard& domainRadarCard() const { return *m_domainRadar; }
    [[nodiscard]] PermissionsCard& permissionsCard() const { return *m_permissionsCard; }
    [[nodiscard]] QScrollArea& scroller() const { return *m_scroller; }

Q_SIGNALS:
    // The session started from the form: the window it is in may close.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QWidget* header(AnimationClock& clock, QWidget* host);

    FocusSessionStore& m_store;
    PermissionsManager& m_permissions;
    AnimationClock& m_clock;
    QMap<AIBackend, QString> m_cliStatus;
    QList<QWidget*> m_layers;
    QScrollArea* m_scroller;
    MascotBadge* m_badge = nullptr;
    FocusSessionCard* m_focusSession;
    EvaluatorCard* m_evaluator;
    DomainRadarCard* m_domainRadar;
    PermissionsCard* m_permissionsCard;
    QVBoxLayout* m_cards;
    LoginItemRow* m_loginItemRow = nullptr;
};
