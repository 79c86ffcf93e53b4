#pragma once

#include <QPainterPath>
#include <QWidget>

class AnimationClock;
class FigureTile;
class FocusSessionStore;
class MascotBadge;
class PaintedButton;
class ProgressSpinner;
class QLabel;
class QScrollArea;
class TodaysFocus;
class WrappedTextLabel;

// The recap of a finished sprint: its goal, the time focused, the alerts and the
// evaluator, the summary once the AI tool has written it (a progress line until then),
// and the ways out: close it, or close it and start another sprint at once.
class SessionRecapView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int viewWidth = 440;
    static constexpr qreal cornerRadius = 22;
    // A longer summary scrolls inside its box instead of growing the panel further.
    static constexpr int tallestSummary = 280;

    SessionRecapView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SessionRecapView)

    // Beside the sprint, a line with today's total from here; none without it.
    void setTodaysFocus(const TodaysFocus* today);
    [[nodiscard]] QLabel& todayLabel() const { return *m_today; }

    [[nodiscard]] MascotBadge& badge() const { return *m_badge; }
    [[nodiscard]] WrappedTextLabel& goalLabel() const { return *m_goal; }
    [[nodiscard]] FigureTile& timeTile() const { return *m_time; }
    [[nodiscard]] FigureTile& alertsTile() const { return *m_alerts; }
    [[nodiscard]] FigureTile& evaluatorTile() const { return *m_evaluator; }
    [[nodiscard]] bool showsProgress() const;
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] WrappedTextLabel& summaryLabel() const { return *m_summary; }
    [[nodiscard]] PaintedButton& closeButton() const { return *m_closeButton; }
    [[nodiscard]] PaintedButton& doneButton() const { return *m_doneButton; }
    [[nodiscard]] PaintedButton& startAnotherButton() const { return *m_startAnotherButton; }

    [[nodiscard]] QPainterPath surfaceShape() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followStore();
    void sizeSummary();

    FocusSessionStore& m_store;
    MascotBadge* m_badge;
    WrappedTextLabel* m_goal;
    FigureTile* m_time;
    FigureTile* m_alerts;
    FigureTile* m_evaluator;
    QLabel* m_today;
    const TodaysFocus* m_todaysFocus = nullptr;
    QWidget* m_summaryBox;
    QWidget* m_progressRow;
    ProgressSpinner* m_spinner;
    QLabel* m_progressLabel;
    QScrollArea* m_summaryScroller;
    WrappedTextLabel* m_summary;
    PaintedButton* m_closeButton;
    PaintedButton* m_doneButton;
    PaintedButton* m_startAnotherButton;
};
