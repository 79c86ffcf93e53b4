#pragma once

#include <QList>
#include <QWidget>

class AnimationClock;
class FocusSessionStore;
class PaintedButton;
class PlainTextField;
class QLabel;

// The sprint length: preset chips from a quarter of an hour to open-ended, and a field
// for any number of minutes. Below one minute the session counts up instead of down.
class LockInTimer final : public QWidget
{
    Q_OBJECT

public:
    struct Preset
    {
        QString label;
        int minutes;
    };

    LockInTimer(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LockInTimer)

    [[nodiscard]] static QList<Preset> presets();

    [[nodiscard]] QString modeText() const;
    [[nodiscard]] PaintedButton& chip(int index) const { return *m_chips.at(index); }
    // The chip shown selected, or -1.
    [[nodiscard]] int selectedChip() const;
    [[nodiscard]] PlainTextField& minutesField() const { return *m_minutesField; }

private:
    void follow();
    void minutesEdited(const QString& text);

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    QLabel* m_mode;
    QList<PaintedButton*> m_chips;
    PlainTextField* m_minutesField;
    int m_shownChip = -1;
};
