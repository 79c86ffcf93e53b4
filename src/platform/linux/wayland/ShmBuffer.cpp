/*
 * Allocates an anonymous memory file, maps it here and hands the same file to the compositor as a
 * pool, so what is painted into m_image lies in the memory the compositor reads. A null shm, an
 * empty size or a failed allocation leaves m_buffer null. The release event clears m_busy before
 * it calls m_onRelease, so the callback already finds the buffer free.
 */
#include "platform/linux/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

ShmBuffer::ShmBuffer(wl_shm* shm, QSize size)
{
    const int stride = size.width() * 4;
    m_bytes = qsizetype(stride) * size.height();
    if (!shm || size.isEmpty())
        return;
    const int fd = memfd_create("quilby-surface", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (ftruncate(fd, m_bytes) != 0) {
        close(fd);
        return;
    }
    m_memory = mmap(nullptr, std::size_t(m_bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m_memory == MAP_FAILED) {
        m_memory = nullptr;
        close(fd);
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(m_bytes));
    m_buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    // The mapping and the compositor's pool outlive the descriptor, and the buffer outlives its
    // pool, so both can go here.
    close(fd);
    // ARGB8888 in the compositor's words is premultiplied 32-bit ARGB in native order.
    m_image =
        QImage(static_cast<uchar*>(m_memory), size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    static const wl_buffer_listener listener{[](void* data, wl_buffer*) {
        auto* self = static_cast<ShmBuffer*>(data);
        self->m_busy = false;
        if (self->m_onRelease)
            self->m_onRelease();
    }};
    wl_buffer_add_listener(m_buffer, &listener, this);
}

ShmBuffer::~ShmBuffer()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    if (m_memory)
        munmap(m_memory, std::size_t(m_bytes));
}
