#pragma once

#include <QWidget>

// A hairline track that fills from the left as a timer runs.
class SlimProgressBar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal barWidth = 44;
    static constexpr qreal barHeight = 2.5;

    explicit SlimProgressBar(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SlimProgressBar)

    // Clamped to 0–1.
    void setProgress(double progress);
    [[nodiscard]] double progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};
