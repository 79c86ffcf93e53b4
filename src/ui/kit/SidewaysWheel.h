#pragma once

#include <QObject>

class QScrollArea;

// Lets the vertical wheel scroll a row that only scrolls sideways. Install it on the
// area's viewport; it belongs to the area.
class SidewaysWheel final : public QObject
{
    Q_OBJECT

public:
    explicit SidewaysWheel(QScrollArea& area);
    Q_DISABLE_COPY_MOVE(SidewaysWheel)

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea& m_area;
};
