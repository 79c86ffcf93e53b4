// quilby-app-icon FILE SIZE: draws Quilby's application icon, the idle mascot on a light
// rounded tile, as a SIZE x SIZE PNG. Run by the build, offscreen.

#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "ui/display/QuilbyView.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool sizeOk = false;
    // The program's own name counts as an argument, hence 3. On a wrong count toInt is not reached
    // and sizeOk stays false, which leads to the usage message.
    const int size = arguments.size() == 3 ? arguments.at(2).toInt(&sizeOk) : 0;
    if (!sizeOk || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: quilby-app-icon FILE SIZE (16 to 1024)\n");
        return 2;
    }

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At SIZE 100 the tile keeps a margin of 4 on each side and is 92 wide.
    const QRectF tile = QRectF(image.rect()).adjusted(size * 0.04, size * 0.04, -size * 0.04, -size * 0.04);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(250, 246, 238));
    fill.setColorAt(1, QColor(226, 218, 202));
    QPainterPath rounded;
    rounded.addRoundedRect(tile, size * 0.22, size * 0.22);
    painter.fillPath(rounded, fill);
    // One pixel at least: at 256 the outline is 2 wide, at 16 it would be 0.125 without the lower
    // bound.
    painter.setPen(QPen(QColor(0, 0, 0, 30), std::max(1.0, size / 128.0)));
    painter.drawPath(rounded);

    const qreal mascot = size * 0.8;
    // At SIZE 100 this is an 80 by 80 square at (10, 13), 3 below the centre.
    const QRectF square((size - mascot) / 2, (size - mascot) / 2 + size * 0.03, mascot, mascot);
    QuilbyView::paintMascot(painter, square, QuilbyState::idle, QuilbyView::restingPose(QuilbyState::idle));
    painter.end();

    if (!image.save(arguments.at(1), "PNG")) {
        std::fprintf(stderr, "quilby-app-icon: cannot write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
