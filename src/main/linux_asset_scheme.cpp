// The app scheme on Linux: every request is answered from the asset table, large assets
// decompressed off the UI thread.
#include <memory>

#include "main/linux_webview_parts.hpp"
#include "main/mime.hpp"
#include "main/process_memory.hpp"
#include "main/identity.hpp"
#include "main/ui.hpp"

namespace zn::webview_parts {
namespace {

// Assets larger than this are decompressed off the UI thread.
constexpr std::size_t kInlineAssetLimit = 256 * 1024;

// Hands the body to WebKit without a copy: the vector moves to the heap, and the GBytes free
// function deletes it when the bytes are released.
void finish_with_bytes(WebKitURISchemeRequest* request, std::vector<std::uint8_t> body,
                       std::string_view mime) {
    // Read before the move empties `body`.
    const gsize size = body.size();
    auto* heap = new std::vector<std::uint8_t>(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(heap->data(), size,
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               heap);
    gobject_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The stream keeps its own reference, so dropping ours leaves the stream as the owner.
    g_bytes_unref(bytes);
    gobject_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Every failure, a failed decompression included, is reported as not found, with `message` as its
// text.
void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Unresolved paths get an error. Assets of at most 262144 bytes, or any asset when no blocking
// pool exists, are decompressed and answered at once. Larger ones are decompressed on the pool and
// answered on the UI thread.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& config = *static_cast<const WebViewConfig*>(data);
    const assets::Table& table = *config.assets;
    const auto key = assets::resolve(table, webkit_uri_scheme_request_get_path(request));
    if (!key) {
        finish_with_error(request, "no asset");
        return;
    }
    const assets::Entry* entry = table.find(*key);
    const std::string_view mime = mime_type_for(entry->key);
    const bool in_image = config.assets_in_image;
    auto decompress = [entry, in_image] {
        auto body = assets::decompress(*entry);
        // For assets held in the image, the compressed pages are released once they are decoded.
        if (in_image) memory::release_image_pages(entry->data, entry->compressed_size);
        return body;
    };
    if (entry->size <= kInlineAssetLimit || !config.blocking) {
        auto body = decompress();
        if (body)
            finish_with_bytes(request, std::move(body.value()), mime);
        else
            finish_with_error(request, body.error());
        return;
    }
    // Keeps the request alive until the UI-thread callback finishes it; the matching unref is the
    // last step there.
    g_object_ref(request);
    config.blocking->post([request, decompress, mime] {
        // Shared, so the copied closures carry one result instead of the body itself.
        auto body = std::make_shared<Result<std::vector<std::uint8_t>>>(decompress());
        ui::dispatch([request, body, mime] {
            if (*body)
                finish_with_bytes(request, std::move(body->value()), mime);
            else
                finish_with_error(request, body->error());
            g_object_unref(request);
        });
    });
}

}  // namespace

// `config` goes as handler data with no destroy function, so it must outlive the context; the
// const_cast only fits the C signature.
void register_asset_scheme(WebKitWebContext* context, const WebViewConfig& config) {
    const std::string scheme(identity::kScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request,
                                           const_cast<WebViewConfig*>(&config), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zn::webview_parts
