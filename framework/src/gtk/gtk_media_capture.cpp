#include "gtk_media_capture.hpp"

#include <string_view>

namespace framework::gtk {
namespace {

// The shell loads its pages from desktop://localhost only; any other document in the view (a page a
// link navigated to, say) must not reach the microphone.
bool is_app_page(const char* uri) {
    if (!uri) return false;
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    if (!origin) return false;
    const char* protocol = webkit_security_origin_get_protocol(origin);
    const char* host = webkit_security_origin_get_host(origin);
    bool ok = protocol && host && std::string_view(protocol) == "desktop" && std::string_view(host) == "localhost";
    webkit_security_origin_unref(origin);
    return ok;
}

gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;  // WebKit's default answer
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Audio only: the app never asks for the camera or the screen.
    bool audio_only = webkit_user_media_permission_is_for_audio_device(media) &&
                      !webkit_user_media_permission_is_for_video_device(media) &&
                      !webkit_user_media_permission_is_for_display_device(media);
    if (audio_only && is_app_page(webkit_web_view_get_uri(view)))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

}  // namespace

void allow_app_media_capture(WebKitWebView* view, bool mock_devices) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings, mock_devices ? TRUE : FALSE);
    g_signal_connect(view, "permission-request", G_CALLBACK(permission_request), nullptr);
}

}  // namespace framework::gtk
