#pragma once

#include <QBrush>
#include <QPointer>
#include <QWidget>

#include "core/QuilbyState.h"
#include "ui/display/QuilbyView.h"

class AnimationClock;

// A round badge with Quilby on it. The badge takes its circle's size in a layout; the
// mascot floats over it as a sibling, so its hops and shadow are never cut off by the
// circle's bounds. Place the badge in a layout of host, the widget both belong to.
class MascotBadge final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        qreal diameter;
        qreal mascotSize;
        QBrush fill;
        QBrush rim;
        qreal rimWidth;
    };

    MascotBadge(AnimationClock& clock, Look look, QWidget* host);
    ~MascotBadge() override;
    Q_DISABLE_COPY_MOVE(MascotBadge)

    [[nodiscard]] QuilbyView& mascot() const { return *m_mascot; }
    void setState(QuilbyState state);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMascot();

    Look m_look;
    QPointer<QuilbyView> m_mascot;
};
