#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// Reads windows and their pixels for a capture. A reader is made on the main thread and
// then used on one worker thread only: every call may block on the window system.
class ScreenReader
{
public:
    struct Window
    {
        quint64 id = 0;
        qint64 processID = 0;
        // Position and size on the screen.
        QRect frame;
        bool onScreen = false;
    };

    // 32-bit pixels 0xffRRGGBB, row after row.
    struct Pixels
    {
        QSize size;
        qsizetype bytesPerLine = 0;
        QByteArray data;
    };

    ScreenReader() = default;
    virtual ~ScreenReader() = default;
    Q_DISABLE_COPY_MOVE(ScreenReader)

    // The top-level windows, front to back.
    [[nodiscard]] virtual QList<Window> windows() = 0;
    // The window's visible pixels, or nothing when it cannot be read (for example when it
    // closed since windows() listed it).
    [[nodiscard]] virtual std::optional<Pixels> grab(quint64 window) = 0;
};
