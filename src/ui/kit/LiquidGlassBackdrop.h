#pragma once

#include <QWidget>

class WindowSystemHints;

// A frosted, translucent backdrop for a whole form. Where the desktop can blur what lies
// behind a window, it asks for that behind its own area; everywhere it paints a smoky
// frosted fill, so the form stays legible over any background.
class LiquidGlassBackdrop final : public QWidget
{
    Q_OBJECT

public:
    explicit LiquidGlassBackdrop(WindowSystemHints* hints = nullptr, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LiquidGlassBackdrop)

    // The fill painted where nothing is blurred, and over a blur.
    [[nodiscard]] static QColor frostColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void requestBlur();

    WindowSystemHints* m_hints;
};
