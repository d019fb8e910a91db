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

// WebKit names only the view, not the frame, that asks for the microphone: a page of another origin framed
// in the app's page (with the frame's leave to use the microphone) would ask as the app's page. Each frame
// document the view loads is noted, and a page that has framed another origin since it loaded gets no
// capture. The app's own pages frame nothing of another origin.
constexpr const char* kForeignFrame = "wexly-foreign-frame";

bool is_own_frame_document(const char* uri) {
    if (is_app_page(uri)) return true;
    std::string_view u = uri ? uri : "";
    return u == "about:blank" || u == "about:srcdoc";
}

gboolean note_frame_document(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response))
        g_object_set_data(G_OBJECT(view), kForeignFrame, nullptr);
    else if (!is_own_frame_document(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response))))
        g_object_set_data(G_OBJECT(view), kForeignFrame, GINT_TO_POINTER(1));
    return FALSE;  // WebKit's own decision stands
}

gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;  // WebKit's default answer
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Audio only: the app never asks for the camera or the screen.
    bool audio_only = webkit_user_media_permission_is_for_audio_device(media) &&
                      !webkit_user_media_permission_is_for_video_device(media) &&
                      !webkit_user_media_permission_is_for_display_device(media);
    bool framed_other = g_object_get_data(G_OBJECT(view), kForeignFrame) != nullptr;
    if (audio_only && is_app_page(webkit_web_view_get_uri(view)) && !framed_other)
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
    g_signal_connect(view, "decide-policy", G_CALLBACK(note_frame_document), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(permission_request), nullptr);
}

}  // namespace framework::gtk
