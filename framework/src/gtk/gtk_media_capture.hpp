#pragma once

#include <webkit2/webkit2.h>

namespace framework::gtk {

// Lets the application's own page record from the microphone: media capture on in the web view's
// settings, and its capture requests granted for the desktop:// page only (and not while it frames a
// page of another origin); a request from any other page is refused. With `mock_devices` (test builds
// under automation) WebKit's fake microphone and camera stand in for real ones. Main thread only.
void allow_app_media_capture(WebKitWebView* view, bool mock_devices);

}  // namespace framework::gtk
