#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "core/InstalledAppOption.h"

class AnimationClock;
class AppDropdown;
class AppIconCache;
class FocusSessionStore;
class PaintedButton;
class PillLabel;
class PlainTextField;
class FieldFrame;
class QKeyEvent;

// Picks the primary application: a search row showing the current choice, and a
// dropdown of the installed applications filtered by what is typed, ending in a row
// that uses the typed name when it names no listed application.
class AppPicker final : public QWidget
{
    Q_OBJECT

public:
    AppPicker(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    ~AppPicker() override;
    Q_DISABLE_COPY_MOVE(AppPicker)

    [[nodiscard]] QString appSearchText() const;
    [[nodiscard]] bool isAppDropdownOpen() const;
    // The installed applications whose name or identifier holds the trimmed search, in
    // the store's order; all of them for an empty search.
    [[nodiscard]] QList<InstalledAppOption> filteredApps() const;
    // The trimmed search, when it names no application of filteredApps().
    [[nodiscard]] std::optional<QString> customName() const;

    // Return in the search field: the first match, else the typed name; then starts over.
    void submitAppSearch();

    [[nodiscard]] PlainTextField& searchField() const { return *m_searchField; }
    [[nodiscard]] PaintedButton& clearButton() const { return *m_clearButton; }
    [[nodiscard]] PaintedButton& chevronButton() const { return *m_chevronButton; }
    [[nodiscard]] PillLabel& currentName() const { return *m_currentName; }
    [[nodiscard]] AppDropdown& dropdown() const { return *m_dropdown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QString query() const;
    // Up, Down, Return and Escape in the search field; true when the key was used.
    bool handleListKey(const QKeyEvent& event);
    void setDropdownOpen(bool open);
    // By value: the option may belong to the list that choosing it rebuilds.
    void choose(InstalledAppOption option); // NOLINT(performance-unnecessary-value-param)
    void chooseCustom();
    void startOver();
    void updateRows();
    void updateCurrent();
    void fitCurrentName();

    FocusSessionStore& m_store;
    std::unique_ptr<AppIconCache> m_icons;
    FieldFrame* m_searchRow;
    QWidget* m_currentIcon;
    PlainTextField* m_searchField;
    PaintedButton* m_clearButton;
    PillLabel* m_currentName;
    PaintedButton* m_chevronButton;
    AppDropdown* m_dropdown;
};
