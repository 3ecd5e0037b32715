/*
 * Carries one TCP connection from accept to close. It reads a request head under a timeout and
 * chooses the body limit and mode from it: a realtime endpoint, an upload route spooled to a file,
 * or an ordinary body held in memory. It then reads the whole body under one deadline, builds a
 * Request, and answers it inline, on the blocking pool, or through the realtime endpoint. Every
 * answer goes through send(), which writes a string body, a file or a byte range; write() then
 * either loops back to the next head or closes gently. Each pending operation holds a shared_ptr
 * to the session, which keeps it and its connection slot alive until the last handler is done.
 */
#include "http/session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/url/parse.hpp>

#include <atomic>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "http/site.hpp"

namespace zn::http {
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace asio = boost::asio;

namespace {

// A head larger than this ends in a 431 through fail_read.
constexpr std::size_t header_limit = 32 * 1024;
// Longer ranges are cut to this length; the Content-Range header tells the client where the piece
// ends, so it can ask for the rest.
constexpr std::size_t max_range_chunk = 8u * 1024u * 1024u;

// Errors that close the connection without being logged: timeouts, cancellation and the client
// going away.
bool quiet_error(const beast::error_code& ec) {
    return ec == asio::error::operation_aborted || ec == beast::error::timeout || ec == asio::error::eof ||
           ec == bhttp::error::end_of_stream || ec == asio::error::connection_reset ||
           ec == asio::error::broken_pipe;
}

// Fills a Request from a parsed head; false when the target is not a valid path.
bool to_request_head(const bhttp::request_header<>& raw, const std::string& remote, Request& req) {
    // Header names are lowercased so that lookups such as req.header("range") match whatever case
    // the client sent; a query key without "=" gets an empty value.
    req.method = std::string(raw.method_string());
    req.target = std::string(raw.target());
    auto url = boost::urls::parse_origin_form(req.target);
    // Only origin-form targets such as "/a?b=1" are accepted; the callers answer anything else
    // with 400.
    if (!url) return false;
    req.path = url->path();
    for (auto p : url->params()) req.query.emplace(std::string(p.key), p.has_value ? std::string(p.value) : "");
    req.headers.reserve(std::distance(raw.begin(), raw.end()));
    for (const auto& f : raw) {
        std::string name(f.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        req.headers.emplace_back(std::move(name), std::string(f.value()));
    }
    req.remote_address = remote;
    return true;
}

bool to_request(bhttp::request<bhttp::string_body>& raw, const std::string& remote, Request& req) {
    if (!to_request_head(raw.base(), remote, req)) return false;
    req.body = std::move(raw.body());
    return true;
}

// A new file name in `dir` for an upload body.
std::filesystem::path spool_name(const std::filesystem::path& dir) {
    // A process-wide counter together with the pid gives names that differ across sessions and
    // threads; write_new below refuses to reuse an existing file.
    static std::atomic<std::uint64_t> next{0};
    const auto base = dir.empty() ? std::filesystem::temp_directory_path() : dir;
    return base / ("upload-" + std::to_string(::getpid()) + "-" + std::to_string(next.fetch_add(1)) + ".part");
}

class Session : public std::enable_shared_from_this<Session> {
public:
    // remote_ stays empty if the peer address cannot be read.
    Session(asio::ip::tcp::socket socket, std::shared_ptr<const Site> site, ConnectionSlot slot)
        : stream_(std::move(socket)), site_(std::move(site)), slot_(std::move(slot)) {
        beast::error_code ec;
        auto ep = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = ep.address().to_string();
    }

    // An upload file left by a dropped or finished connection is deleted along with the session.
    ~Session() { remove_spool(); }

    void run() {
        // Starts on the socket's own executor, so every step of the session runs on the context
        // that owns the socket.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->do_read_header(); });
    }

    // Answers 503 without reading the request and then closes the connection through the gentle
    // drain.
    void refuse_full() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            Response full = json_error(503, "El servidor está lleno. Inténtalo de nuevo en unos minutos.", "SERVER_FULL");
            full.set_header("Retry-After", "10");
            self->send_simple(std::move(full), false);
        });
    }

private:
    void remove_spool() {
        if (spool_.empty()) return;
        std::error_code ec;
        std::filesystem::remove(spool_, ec);
        spool_.clear();
    }

    void do_read_header() {
        // The previous request's upload file is deleted before the next request begins.
        remove_spool();
        file_parser_.reset();
        parser_.emplace();
        parser_->header_limit(header_limit);
        // The largest limit of any request: the route's own limit is applied once the head is read.
        parser_->body_limit(site_->max_body_limit);
        // The first request gets header_timeout; later requests on a keep-alive connection get
        // idle_timeout.
        stream_.expires_after(first_ ? site_->options.header_timeout : site_->options.idle_timeout);
        first_ = false;
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 beast::bind_front_handler(&Session::on_header, shared_from_this()));
    }

    void on_header(beast::error_code ec, std::size_t) {
        if (ec) return fail_read(ec);
        auto& head = parser_->get();
        std::string_view target(head.target().data(), head.target().size());
        // Only the part before "?" is matched against realtime prefixes; a full URL parse happens
        // later.
        std::string_view path = target.substr(0, target.find('?'));
        realtime_ = site_->realtime_for(path);

        if (beast::websocket::is_upgrade(head)) {
            // An upgrade on any path without a realtime endpoint is answered 404 and closed.
            if (!realtime_) return send_simple(json_error(404, "Ruta no encontrada", "NOT_FOUND"), false);
            return hand_over_upgrade();
        }
        std::size_t limit = site_->options.body_limit;
        bool upload = false;
        if (realtime_) {
            // The stricter of the mount's limit and the endpoint's limit for this target applies.
            limit = std::min(realtime_->body_limit, realtime_->endpoint->body_limit(target));
        } else if (!parser_->is_done()) {
            // Who may send a large body is decided on the head, before a byte of the body is read.
            Request head;
            // A target that cannot be parsed is answered 400 before any of the body is read.
            if (!to_request_head(head_of(), remote_, head))
                return send_simple(json_error(400, "Dirección de petición no válida", "BAD_REQUEST"), false);
            const RouteOptions* route = site_->router->options_for(head);
            if (route && route->upload) {
                // The router may refuse the upload from its head alone; the refusal carries CORS
                // headers so that a browser can read it.
                if (auto refusal = site_->router->check_head(head)) {
                    cors_ = site_->cors.headers_for(head, false);
                    return send_simple(std::move(*refusal), false);
                }
                limit = site_->options.upload_body_limit;
                upload = true;
            }
        }
        const auto length = parser_->content_length();
        // A declared length over the limit is answered 413 before any body byte is read; a chunked
        // body is stopped by the parser limit while it is being read instead.
        if (length && *length > limit) return fail_read(bhttp::error::body_limit);
        parser_->body_limit(limit);
        // The head had no body, so the request is answered at once without arming a body timer.
        if (parser_->is_done()) return on_body({}, 0);  // no body: answer at once
        auto deadline = site_->options.body_timeout;
        if (upload) {
            const std::size_t rate = std::max<std::size_t>(site_->options.upload_min_rate, 1);
            // Example with the defaults: a 10 MiB upload at 64 KiB/s gets 30 + 160 = 190 s; a
            // chunked upload without a length is given the full 200 MiB limit, so 30 + 3200 s.
            deadline += std::chrono::seconds((length ? *length : limit) / rate);
            if (!start_spool(limit)) return send_simple(json_error(500, "No se pudo guardar el archivo", "INTERNAL"), false);
        }
        body_deadline_ = deadline;
        // "100 Continue" is sent only after every limit check has passed, so a client waiting for
        // it never starts sending a body that would be refused.
        if (auto expect = head[bhttp::field::expect]; beast::iequals(expect, "100-continue")) {
            // Held in a shared_ptr captured by the handler so that the response outlives the
            // asynchronous write.
            auto cont = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, head.version());
            return bhttp::async_write(stream_, *cont,
                                      [self = shared_from_this(), cont](beast::error_code ec, std::size_t) {
                                          if (ec) return self->fail(ec, "write");
                                          self->do_read_body();
                                      });
        }
        do_read_body();
    }

    const bhttp::request_header<>& head_of() const { return parser_->get().base(); }

    // Switches to a parser that writes the body to a new file as it arrives.
    bool start_spool(std::size_t limit) {
        spool_ = spool_name(site_->options.spool_dir);
        // The head already parsed carries over into the file parser; the string parser is dropped,
        // so only one parser is live from here on.
        file_parser_.emplace(std::move(*parser_));
        parser_.reset();
        file_parser_->body_limit(limit);
        beast::error_code ec;
        // write_new fails rather than overwrite an existing file.
        file_parser_->get().body().open(spool_.c_str(), beast::file_mode::write_new, ec);
        if (ec) {
            site_->options.log.write_error("[http] cannot write an upload to " + spool_.string() + ": " + ec.message());
            // Cleared so that remove_spool never deletes a file this session did not create.
            spool_.clear();
            return false;
        }
        return true;
    }

    // Reads the body under one deadline, fixed here: a client that sends slowly cannot stretch it.
    void do_read_body() {
        // One expiry covers the whole body read; unlike a per-read timeout, it is not renewed as
        // bytes trickle in.
        stream_.expires_after(body_deadline_);
        if (file_parser_)
            return bhttp::async_read(stream_, buffer_, *file_parser_,
                                     beast::bind_front_handler(&Session::on_body, shared_from_this()));
        bhttp::async_read(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&Session::on_body, shared_from_this()));
    }

    // Maps parser failures to answers: 413 for a body over the limit, 431 for an oversized head,
    // 400 for malformed HTTP. A connection closed mid-request, and any other error, just closes.
    void fail_read(beast::error_code ec) {
        if (ec == bhttp::error::body_limit)
            return send_simple(json_error(413, "El cuerpo de la petición es demasiado grande", "PAYLOAD_TOO_LARGE"), false);
        if (ec == bhttp::error::header_limit)
            return send_simple(json_error(431, "Cabeceras demasiado grandes", "HEADERS_TOO_LARGE"), false);
        // Any other error in Beast's HTTP category is a syntax error, except the two that mean the
        // client closed the connection mid-request.
        if (ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category() &&
            ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
            return send_simple(json_error(400, "Petición HTTP mal formada", "BAD_REQUEST"), false);
        return fail(ec, "read");
    }

    void on_body(beast::error_code ec, std::size_t) {
        if (ec) return fail_read(ec);
        // No deadline applies while the answer is being produced.
        stream_.expires_never();
        Request req;
        bool valid = false;
        if (file_parser_) {
            // Keep-alive and version are read before release() takes the message out of the
            // parser.
            keep_alive_ = file_parser_->get().keep_alive();
            version_ = file_parser_->get().version();
            auto raw = file_parser_->release();
            file_parser_.reset();
            // The file is closed before its path is handed over, so the route sees the complete
            // body.
            raw.body().close();
            valid = to_request_head(raw.base(), remote_, req);
            // The file stays on disk until the next request starts or the session ends.
            req.body_file = spool_;
        } else {
            keep_alive_ = parser_->get().keep_alive();
            version_ = parser_->get().version();
            auto raw = parser_->release();
            parser_.reset();
            valid = to_request(raw, remote_, req);
        }
        if (!valid) return send_simple(json_error(400, "Dirección de petición no válida", "BAD_REQUEST"), false);
        head_only_ = req.method == "HEAD";
        if (auto range = req.header("range")) range_header_ = *range;

        // A preflight gets 204 with only the CORS headers and never reaches the endpoints or the
        // router.
        cors_ = site_->cors.headers_for(req, CorsPolicy::is_preflight(req));
        if (CorsPolicy::is_preflight(req)) {
            Response r;
            r.status = 204;
            return send(std::move(r));
        }
        if (site_->options.log.debugging()) site_->options.log.write_debug("[http] " + req.method + " " + req.path);
        if (realtime_) {
            auto self = shared_from_this();
            // The endpoint may call back from any thread, so the answer is posted back onto the
            // session's executor before send() touches the stream.
            realtime_->endpoint->handle(std::move(req), [self](Response r) {
                asio::post(self->stream_.get_executor(), [self, r = std::move(r)]() mutable { self->send(std::move(r)); });
            });
            return;
        }
        // Without a pool, blocking routes run inline on the I/O thread like any other route.
        if (site_->blocking && site_->router->blocking(req)) return answer_on_pool(std::move(req));
        send(site_->answer(req));
    }

    // Runs a blocking route on the pool; the connection reads nothing more until the answer is
    // written back here, on the session's own executor, so pipelined requests keep their order.
    void answer_on_pool(Request req) {
        // The job captures the executor by value, so the answer is posted back to the right
        // context from whatever pool thread runs it.
        auto job = [self = shared_from_this(), ex = stream_.get_executor(),
                    req = std::make_shared<Request>(std::move(req))]() mutable {
            Response r;
            try {
                r = self->site_->answer(*req);
            } catch (const std::exception& e) {
                self->site_->options.log.write_error("[http] " + req->method + " " + req->path + " failed: " + e.what());
                r = json_error(500, "Error interno del servidor", "INTERNAL");
            }
            asio::post(ex, [self = std::move(self), r = std::move(r)]() mutable { self->send(std::move(r)); });
        };
        // try_submit returning false means the pool's queue is full, and the client gets 503 with
        // Retry-After.
        if (site_->blocking->try_submit(std::move(job))) return;
        Response busy = json_error(503, "El servidor está ocupado. Inténtalo de nuevo en unos segundos.", "SERVER_BUSY");
        busy.set_header("Retry-After", "2");
        send(std::move(busy));
    }

    void hand_over_upgrade() {
        // From here on the stream belongs to the endpoint, so the session's timer must not fire on
        // it.
        stream_.expires_never();
        auto raw = parser_->release();
        parser_.reset();
        Request req;
        if (!to_request(raw, remote_, req))
            return send_simple(json_error(400, "Dirección de petición no válida", "BAD_REQUEST"), false);
        // Bytes already buffered past the head belong to the WebSocket; a client never sends
        // any before the handshake answer, so they are dropped.
        realtime_->endpoint->upgrade(std::move(req), std::move(stream_), std::move(raw), std::move(slot_));
    }

    template <class Body>
    void finish_headers(bhttp::response<Body>& res, const Response& r) {
        // Headers are set in this order, so the route's own headers replace any CORS or Server
        // header of the same name.
        res.set(bhttp::field::server, "zephyrnest-server");
        for (const auto& [k, v] : cors_) res.set(k, v);
        for (const auto& [k, v] : r.headers) res.set(k, v);
        res.keep_alive(keep_alive_);
    }

    void send(Response r) {
        // File answers take their own path and may turn into a range or a HEAD answer.
        if (r.file) return send_file(std::move(r));
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(r.status), version_);
        finish_headers(*res, r);
        res->body() = std::move(r.body);
        res->prepare_payload();
        // prepare_payload has already set the Content-Length from the full body, so a HEAD answer
        // keeps it.
        if (head_only_) res->body().clear();  // keeps the Content-Length of the full answer
        write(res);
    }

    void send_file(Response r) {
        beast::error_code ec;
        bhttp::file_body::value_type body;
        body.open(r.file->c_str(), beast::file_mode::scan, ec);
        // A file that cannot be opened becomes a JSON 404 even though the route pointed at it.
        if (ec) return send(json_error(404, "Archivo no encontrado", "NOT_FOUND"));
        const std::uint64_t size = body.size();
        // Ranges apply only to file answers; string bodies always go out whole.
        if (auto range = range_of(size)) {
            if (!range->second) {
                Response bad = json_error(416, "Rango no satisfacible", "RANGE_NOT_SATISFIABLE");
                bad.set_header("Content-Range", "bytes */" + std::to_string(size));
                return send(std::move(bad));
            }
            return send_range(std::move(r), body, range->first, range->second, size);
        }
        auto res = std::make_shared<bhttp::response<bhttp::file_body>>(static_cast<bhttp::status>(r.status), version_);
        finish_headers(*res, r);
        res->set(bhttp::field::accept_ranges, "bytes");
        if (head_only_) {
            res->content_length(size);
            // A header-only message built from the file response's head keeps its Content-Length
            // while sending no body.
            auto empty = std::make_shared<bhttp::response<bhttp::empty_body>>(res->base());
            return write(empty);
        }
        res->body() = std::move(body);
        res->prepare_payload();
        write(res);
    }

    // For "Range: bytes=a-b": nullopt without a (single, byte) range; {first, 0} when it cannot be
    // satisfied, else {first, length}.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range_of(std::uint64_t size) const {
        auto it = range_header_;
        // Multiple ranges or a unit other than bytes fall back to the whole file.
        if (it.empty() || it.substr(0, 6) != "bytes=" || it.find(',') != std::string::npos) return std::nullopt;
        std::string_view bytes(it);
        bytes.remove_prefix(6);
        const auto dash = bytes.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        // For a 1000-byte file: "bytes=-200" gives {800, 200}, "bytes=500-" gives {500, 500},
        // "bytes=900-2000" has its end clamped to 999 and gives {900, 100}, and "bytes=1000-"
        // gives {1000, 0}, which becomes a 416.
        std::uint64_t first = 0, last = size ? size - 1 : 0;
        try {
            if (dash == 0) {  // suffix: the last N bytes
                const std::uint64_t n = std::stoull(std::string(bytes.substr(1)));
                if (n == 0 || size == 0) return std::make_pair(0ull, 0ull);
                first = n >= size ? 0 : size - n;
            } else {
                first = std::stoull(std::string(bytes.substr(0, dash)));
                if (dash + 1 < bytes.size()) last = std::min<std::uint64_t>(last, std::stoull(std::string(bytes.substr(dash + 1))));
            }
        } catch (const std::exception&) {
            // A number that stoull cannot parse makes the header count as absent, so the whole
            // file is sent.
            return std::nullopt;
        }
        if (size == 0 || first >= size || last < first) return std::make_pair(first, 0ull);
        // Example: "bytes=0-" on a 20 MiB file yields {0, 8388608}, so the answer covers only the
        // first 8 MiB.
        return std::make_pair(first, std::min<std::uint64_t>(last - first + 1, max_range_chunk));
    }

    void send_range(Response r, bhttp::file_body::value_type& body, std::uint64_t first, std::uint64_t length,
                    std::uint64_t size) {
        beast::error_code ec;
        body.file().seek(first, ec);
        // The range is read into memory, at most max_range_chunk bytes.
        std::string data(length, '\0');
        std::size_t got = 0;
        while (!ec && got < length) {
            const std::size_t n = body.file().read(data.data() + got, length - got, ec);
            if (n == 0) break;
            got += n;
        }
        // A short read or a seek failure is answered 500.
        if (ec || got != length) return send(json_error(500, "No se pudo leer el archivo", "INTERNAL"));
        // Dropping the file turns this into an ordinary string answer in send(), which sets
        // Content-Length from the piece.
        r.file.reset();
        r.status = 206;
        r.body = std::move(data);
        r.set_header("Accept-Ranges", "bytes");
        r.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) +
                                         "/" + std::to_string(size));
        send(std::move(r));
    }

    template <class Message>
    void write(std::shared_ptr<Message> res) {
        // A message whose length is marked only by closing the connection also ends the
        // connection.
        const bool close = !keep_alive_ || res->need_eof();
        bhttp::async_write(stream_, *res, [self = shared_from_this(), res, close](beast::error_code ec, std::size_t) {
            if (ec) return self->fail(ec, "write");
            if (close) return self->do_close();
            // A Range header belongs to one request only and must not carry over to the next one
            // on the same connection.
            self->range_header_.clear();
            self->do_read_header();
        });
    }

    // Answers and closes the connection (errors before a full request was read).
    void send_simple(Response r, bool keep) {
        // Every caller passes false: these answers go out before a request was fully read, so the
        // connection cannot be reused and is closed after the write.
        keep_alive_ = keep;
        parser_.reset();
        file_parser_.reset();
        send(std::move(r));
    }

    // Ends the connection gently: stop sending, then read and drop what the client still sends
    // (for a while, up to a cap), so that closing with unread data does not reset the connection
    // before the client has read the answer (e.g. a 413 while it is still uploading).
    void do_close() {
        beast::error_code ec;
        stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
        // If the send side cannot be shut down, the socket is closed at once instead of drained.
        if (ec) return stream_.close();
        // Draining lasts at most 2 s in all.
        stream_.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        // At most 16 MiB is read and dropped before the connection is closed anyway.
        constexpr std::size_t chunk = 16 * 1024, cap = 16u * 1024u * 1024u;
        stream_.async_read_some(buffer_.prepare(chunk), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->buffer_.consume(self->buffer_.size());
            self->drained_ += n;
            // Any error, including the client closing or the 2 s timeout, ends the drain.
            if (ec || self->drained_ > cap) return self->stream_.close();
            self->drain();
        });
    }

    void fail(beast::error_code ec, const char* what) {
        // Quiet errors close the connection without a log line.
        if (!quiet_error(ec)) site_->options.log.write_error(std::string("[http] ") + what + ": " + ec.message());
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::shared_ptr<const Site> site_;
    ConnectionSlot slot_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::optional<bhttp::request_parser<bhttp::file_body>> file_parser_;
    std::filesystem::path spool_;  // the file of the current upload body
    std::chrono::seconds body_deadline_{0};
    // Points into the Site's realtime list and stays valid only while that list is left unchanged
    // after run() starts.
    const RealtimeMount* realtime_ = nullptr;
    std::vector<std::pair<std::string, std::string>> cors_;
    std::string remote_;
    std::string range_header_;
    // 11 means HTTP/1.1; it applies to answers sent before any head has been parsed.
    unsigned version_ = 11;
    // Set from each request, and forced to false by send_simple.
    bool keep_alive_ = true;
    bool head_only_ = false;
    bool first_ = true;
    // Running total of bytes thrown away by drain(), checked against its 16 MiB cap.
    std::size_t drained_ = 0;
};

}  // namespace

// Entry point for an accepted connection under the cap; the new session keeps itself alive through
// its pending operations.
void start_session(asio::ip::tcp::socket socket, std::shared_ptr<const Site> site, ConnectionSlot slot) {
    std::make_shared<Session>(std::move(socket), std::move(site), std::move(slot))->run();
}

// Entry point for a connection over the cap: the session answers 503 without reading anything and
// then closes.
void refuse_session(asio::ip::tcp::socket socket, std::shared_ptr<const Site> site, ConnectionSlot slot) {
    std::make_shared<Session>(std::move(socket), std::move(site), std::move(slot))->refuse_full();
}

}  // namespace zn::http
