#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace quorvel::x11 {

// xcb hands out replies, errors and reply-owned lists allocated with malloc.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};

// A reply (or error) of xcb, freed with its owner.
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// The reply to a request, owned; empty when the request failed:
//   auto geometry = takeReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, window));
template <class ReplyFunction, class Cookie>
auto takeReply(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie) {
    using Reply = std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>;
    return XcbReply<Reply>(replyFunction(connection, cookie, nullptr));
}

// The same, with the error of a failed request taken into `error` (so that
// the toolkit does not report it as its own).
template <class ReplyFunction, class Cookie>
auto takeReply(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie,
               XcbReply<xcb_generic_error_t>& error) {
    using Reply = std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>;
    xcb_generic_error_t* raw = nullptr;
    XcbReply<Reply> reply(replyFunction(connection, cookie, &raw));
    error.reset(raw);
    return reply;
}

}  // namespace quorvel::x11
