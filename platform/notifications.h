// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus).
#pragma once

#include <functional>
#include <string>

#include "platform/wintypes.h"

namespace platform {

struct DESKTOP_NOTIFICATION {
    std::u16string summary;
    std::u16string body;
    std::string imageBytes;  // an encoded picture (PNG, GIF, JPEG...) or empty: no image
};

// Shows the notification through org.freedesktop.Notifications on the
// session bus: method Notify with app_name "Zandelle Docklet", no replaced
// id, no app_icon, the actions {"default", "Open"}, an "image-data" hint
// (iiibiiay: width, height, rowstride, has_alpha, 8 bits per sample,
// 4 channels, RGBA bytes) made from imageBytes decoded and scaled down,
// aspect kept, to at most 256 px a side (no hint when there is no picture or
// it does not decode), and the server's own expiry.
//
// onActivated runs on the UI thread when the user takes the notification's
// default action (ActionInvoked with "default" for its id); it is forgotten
// when the server closes the notification.
//
// Returns false, showing nothing, when there is no session bus or nobody
// owns the service (the call waits at most 2 s for its answer), when no UI
// thread and Qt application are there, or when a sink is set (the sink got
// the notification instead). A bus or service that comes later is found by
// the next call. Any thread: the bus is used on the UI thread.
ZP_EXPORT bool ShowDesktopNotification(const DESKTOP_NOTIFICATION& n, std::function<void()> onActivated);

// While set, notifications go to the sink, on the calling thread, instead of
// the bus (the dock's --script mode prints them). Null: the bus again.
ZP_EXPORT void SetDesktopNotificationSink(std::function<void(const DESKTOP_NOTIFICATION&)> sink);

}  // namespace platform
