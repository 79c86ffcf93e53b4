#pragma once

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include <QByteArrayView>
#include <QList>

// Bounded reads of window properties: a client can put megabytes into a property, so every
// read names the most it takes. Requests are sent first and their replies collected after,
// so reading many windows costs one round trip.
namespace XcbProperty {

struct FreeDeleter
{
    void operator()(void* memory) const { std::free(memory); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

[[nodiscard]] xcb_get_property_cookie_t request(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom,
                                                quint32 maxBytes);
// Null when the window is gone (or the connection broke).
[[nodiscard]] Reply<xcb_get_property_reply_t> reply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);

// The value of an 8-bit property; empty for any other.
[[nodiscard]] QByteArrayView bytes(const xcb_get_property_reply_t* reply);
// The values of a 32-bit property (CARDINAL, WINDOW, ATOM); empty for any other.
[[nodiscard]] QList<quint32> values(const xcb_get_property_reply_t* reply);

} // namespace XcbProperty
