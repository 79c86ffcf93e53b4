#pragma once

#include <QList>
#include <QWidget>

class AnimationClock;
class PaintedButton;

// A row of mutually exclusive segments on a recessed track; the selected one is raised.
class SegmentedSwitch final : public QWidget
{
    Q_OBJECT

public:
    SegmentedSwitch(const QStringList& labels, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SegmentedSwitch)

    void setSelected(int index);
    [[nodiscard]] int selected() const { return m_selected; }
    [[nodiscard]] PaintedButton& segment(int index) const { return *m_segments.at(index); }

Q_SIGNALS:
    // The user clicked the segment at index.
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationClock& m_clock;
    QList<PaintedButton*> m_segments;
    int m_selected = -1;
};
