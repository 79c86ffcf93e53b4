#pragma once

#include <QWidget>

#include "core/PermissionWording.h"

class GlyphTile;
class PaintedButton;

// One permission Quilby relies on: its symbol, what it is for, and a button that asks
// for it, which turns into a green "granted" badge once it is in place.
class PermissionRow final : public QWidget
{
    Q_OBJECT

public:
    PermissionRow(const PermissionRowWording& wording, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PermissionRow)

    // granted: whether the permission is in place; a row whose state is not known is never.
    void setState(bool granted, const QString& badgeText);
    // What the row says, as the desktop words it now.
    void setWording(const PermissionRowWording& wording);
    [[nodiscard]] bool isGranted() const { return m_granted; }
    [[nodiscard]] PaintedButton& button() const { return *m_button; }

Q_SIGNALS:
    void actionRequested();

private:
    GlyphTile* m_tile;
    QWidget* m_label;
    PaintedButton* m_button;
    bool m_granted = false;
};
