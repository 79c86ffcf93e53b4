#pragma once

#include <functional>

#include <QImage>
#include <QRegion>
#include <QSize>

struct wl_buffer;
struct wl_shm;

// One picture in memory shared with the compositor: a wl_buffer and a QImage over the same
// bytes. The compositor holds it from attach to release; it is drawn only while free.
class ShmBuffer final
{
public:
    // Null (see isValid()) when the memory could not be had.
    ShmBuffer(wl_shm* shm, QSize size);
    ~ShmBuffer();
    Q_DISABLE_COPY_MOVE(ShmBuffer)

    [[nodiscard]] bool isValid() const { return m_buffer != nullptr; }
    [[nodiscard]] wl_buffer* buffer() const { return m_buffer; }
    [[nodiscard]] QImage& image() { return m_image; }
    [[nodiscard]] QSize size() const { return m_image.size(); }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    void setBusy() { m_busy = true; }
    // Called when the compositor gives the picture back.
    void setOnRelease(std::function<void()> onRelease) { m_onRelease = std::move(onRelease); }
    // What changed on screen since this picture was last drawn.
    QRegion stale;

private:
    wl_buffer* m_buffer = nullptr;
    void* m_memory = nullptr;
    qsizetype m_bytes = 0;
    QImage m_image;
    bool m_busy = false;
    std::function<void()> m_onRelease;
};
