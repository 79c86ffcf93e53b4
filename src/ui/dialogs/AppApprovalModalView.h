#pragma once

#include <QPainterPath>
#include <QStringList>
#include <QWidget>

#include "core/Scheduler.h"

class AnimationClock;
class FocusSessionStore;
class PaintedButton;
class PlainTextField;
class QHBoxLayout;
class QLabel;
class WrappedTextLabel;

// The form that asks why the user wants another application: the question, the
// explanation, the reason field with its presets, and the ways to submit or stay. It
// only collects the reason; the store decides, and the shell shows and hides the panel.
class AppApprovalModalView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int viewWidth = 460;
    static constexpr int minimumViewHeight = 310;
    static constexpr qreal cornerRadius = 22;
    // The reason field gets the focus this long after the form appears or the pending
    // application changes, once the window has settled.
    static constexpr Scheduler::Duration focusDelay{80};

    AppApprovalModalView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppApprovalModalView)

    [[nodiscard]] static QStringList defaultPresets();
    [[nodiscard]] const QStringList& presets() const { return m_presets; }

    [[nodiscard]] QString reasonText() const;
    [[nodiscard]] bool isInputFocused() const;
    [[nodiscard]] QString question() const;
    [[nodiscard]] QString explanation() const;
    [[nodiscard]] QString evaluatorText() const;

    [[nodiscard]] PlainTextField& reasonField() const { return *m_reasonField; }
    [[nodiscard]] PaintedButton& allowButton() const { return *m_allowButton; }
    [[nodiscard]] PaintedButton& stayButton() const { return *m_stayButton; }
    [[nodiscard]] PaintedButton& closeButton() const { return *m_closeButton; }
    [[nodiscard]] const QList<PaintedButton*>& presetButtons() const { return m_presetButtons; }

    // Hands a non-blank reason, trimmed, to the store and empties the field.
    void submit();
    // Empties the field and tells the store the user stays.
    void cancel();

    // The outline of what the view draws, in its own coordinates.
    [[nodiscard]] QPainterPath surfaceShape() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateTexts();
    void layOutFooter();
    void updateAllowButton();
    void startOver();
    void pickPreset(const QString& preset);

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    QStringList m_presets;
    WrappedTextLabel* m_question;
    WrappedTextLabel* m_explanation;
    PlainTextField* m_reasonField;
    QList<PaintedButton*> m_presetButtons;
    QHBoxLayout* m_evaluatorRow;
    QHBoxLayout* m_buttonRow;
    QLabel* m_evaluator;
    PaintedButton* m_closeButton;
    PaintedButton* m_stayButton;
    PaintedButton* m_allowButton;
    TaskHandle m_focusTask;
};
