#pragma once

#include <QPixmap>
#include <QWidget>

#include "core/AppIcon.h"

// An application's icon in a small rounded square, rendered once per icon at the screen's
// pixel ratio.
class AppIconTile final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 22;

    explicit AppIconTile(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppIconTile)

    void setIcon(const AppIcon& icon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    QPixmap m_pixmap;
};
