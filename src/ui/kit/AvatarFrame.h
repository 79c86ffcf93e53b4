#pragma once

#include <QWidget>

// A faint disc with a rim lit from above, for a small picture (the mascot) to sit in.
class AvatarFrame final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 36;

    explicit AvatarFrame(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AvatarFrame)

protected:
    void paintEvent(QPaintEvent* event) override;
};
