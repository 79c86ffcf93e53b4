/*
 * Wraps property reads in a request half and a reply half, then turns replies into bytes or 32-bit
 * numbers.
 */
#include "platform/linux/XcbProperty.h"

namespace XcbProperty {

xcb_get_property_cookie_t request(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom, quint32 maxBytes)
{
    // The length counts 4-byte units, rounded up: 5 bytes ask for 2 units, so up to 3 extra bytes
    // may arrive.
    return xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4);
}

Reply<xcb_get_property_reply_t> reply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> result(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    return result;
}

// The view points into the reply, which must outlive it.
QByteArrayView bytes(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    auto* self = const_cast<xcb_get_property_reply_t*>(reply);
    return {static_cast<const char*>(xcb_get_property_value(self)), xcb_get_property_value_length(self)};
}

QList<quint32> values(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32)
        return {};
    auto* self = const_cast<xcb_get_property_reply_t*>(reply);
    const auto* first = static_cast<const quint32*>(xcb_get_property_value(self));
    // The length is in bytes: 12 bytes make 3 values, copied out of the reply.
    return QList<quint32>(first, first + xcb_get_property_value_length(self) / 4);
}

} // namespace XcbProperty
