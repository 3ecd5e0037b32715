// zephyrnest-server: the platform server. Reads its settings, opens and migrates the database in
// the data folder, installs every feature's routes and realtime handlers, and serves until SIGINT
// or SIGTERM.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "auth/rate_limiter.hpp"
#include "auth/signing_key.hpp"
#include "auth/token.hpp"
#include "config/config.hpp"
#include "config/log.hpp"
#include "entry.hpp"
#include "features/features.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "mail/mailer.hpp"
#include "serve/args.hpp"
#include "serve/cluster_setup.hpp"
#include "serve/data_folder.hpp"
#include "serve/database_gate.hpp"
#include "serve/outbox_relay.hpp"
#include "sio/server.hpp"

#ifndef ZN_SERVER_PUBLIC_DIR
// With neither this nor server.public_dir set, the /app/legal/ pages are not mounted.
#define ZN_SERVER_PUBLIC_DIR ""
#endif

namespace zn {
namespace {
namespace fs = std::filesystem;

// A server.io_threads of zero or less falls back to the hardware thread count, with a floor of 2;
// hardware_concurrency may report 0, which also yields 2.
unsigned io_threads(const config::Config& c) {
    const auto n = c.integer("server.io_threads");
    if (n > 0) return unsigned(n);
    return std::max(2u, std::thread::hardware_concurrency());
}

// The sink of a protocol layer: errors to the log, debug lines when `component` is switched on.
http::LogSink protocol_log(std::string_view component) {
    http::LogSink sink;
    sink.error = [](std::string_view line) { log::error(line); };
    // Debug lines also go through log::error; with the component off, sink.debug stays empty.
    if (log::debug_enabled(component)) sink.debug = [](std::string_view line) { log::error(line); };
    return sink;
}

// A set smtp.url picks SMTP; otherwise mail goes to outbox.jsonl in the data folder, and in dev
// mode the outbox mailer also logs each code, as the startup line announces.
std::unique_ptr<mail::Mailer> make_mailer(const config::Config& c, const std::string& data_dir, bool dev) {
    if (!c.text("smtp.url").empty()) {
        log::info("[Servidor] ✉️ Correo por SMTP: " + c.text("smtp.url"));
        return mail::make_smtp_mailer({c.text("smtp.url"), c.text("smtp.user"), c.text("smtp.password"),
                                       c.text("smtp.from"), long(c.integer("smtp.timeout_seconds"))},
                                      [](const std::string& l) { log::error(l); });
    }
    const std::string outbox = (fs::path(data_dir) / "outbox.jsonl").string();
    log::info("[Servidor] ✉️ Sin SMTP: los correos se escriben en " + outbox +
              (dev ? " y cada código también en este registro" : ""));
    return mail::make_outbox_mailer(outbox, dev, [](const std::string& l) { log::info(l); });
}

// Order matters: the data folder is prepared before the database, signing key and spool folder are
// placed in it; routes and the relay's observer are installed before listen(); the cluster and
// relay start after listen() and stop after run() returns.
int run(const serve::ServeArgs& args) {
    config::Config cfg = config::Config::load(args.config_file, config::process_environment());
    // The --dev flag overrides whatever the file and environment say.
    if (args.dev) cfg.set("server.dev", "true");
    const bool dev = cfg.flag("server.dev");
    log::enable_debug(cfg.list("server.debug"));

    serve::prepare_data_dir(args.data_dir);
    const unsigned threads = io_threads(cfg);
    // A negative server.blocking_threads counts as 0.
    const unsigned blocking_threads = unsigned(std::max<std::int64_t>(cfg.integer("server.blocking_threads"), 0));
    // The pool has one connection per I/O thread and per blocking thread, plus 2 more; e.g. 4 I/O
    // threads and 2 blocking threads give 8.
    auto db = serve::open_and_migrate(cfg, args.data_dir, int(threads + blocking_threads) + 2);
    const zn::auth::TokenSigner tokens(
        zn::auth::load_or_create_signing_key(args.data_dir, serve::configured_token_secret(cfg)),
        cfg.integer("auth.token_ttl_hours") * 3600);
    const auto limiter = serve::make_rate_limiter(cfg);
    auto mailer = make_mailer(cfg, args.data_dir, dev);

    http::ServerOptions opts;
    opts.host = args.host;
    opts.port = args.port;
    opts.threads = threads;
    // The built-in app origin is always allowed; server.cors_origins adds to it.
    opts.cors_origins = {"app://zephyrnest.localhost"};
    for (auto& o : cfg.list("server.cors_origins")) opts.cors_origins.push_back(o);
    opts.body_limit = std::size_t(cfg.integer("http.body_limit_bytes"));
    opts.upload_body_limit = std::size_t(cfg.integer("http.upload_body_limit_bytes"));
    opts.spool_dir = serve::prepare_spool_dir(args.data_dir);
    opts.header_timeout = std::chrono::seconds(cfg.integer("http.header_timeout_seconds"));
    opts.body_timeout = std::chrono::seconds(cfg.integer("http.body_timeout_seconds"));
    opts.upload_min_rate = std::size_t(cfg.integer("http.upload_min_bytes_per_second"));
    opts.idle_timeout = std::chrono::seconds(cfg.integer("http.idle_timeout_seconds"));
    opts.max_connections = std::size_t(std::max<std::int64_t>(cfg.integer("http.max_connections"), 0));
    opts.reserved_fds = std::size_t(std::max<std::int64_t>(cfg.integer("http.reserved_fds"), 0));
    opts.log = protocol_log("http");
    opts.blocking_threads = blocking_threads;

    http::Router router;
    // The gate goes in before every feature's routes, so it wraps all their answers.
    router.use(serve::database_unavailable_answer(*db));
    http::HttpServer server(opts, router);

    sio::Options sio_opts;
    sio_opts.path = "/app/socket.io/";
    sio_opts.ping_interval = std::chrono::milliseconds(cfg.integer("realtime.ping_interval_ms"));
    sio_opts.ping_timeout = std::chrono::milliseconds(cfg.integer("realtime.ping_timeout_ms"));
    sio_opts.max_payload = std::size_t(cfg.integer("realtime.max_payload_bytes"));
    sio_opts.unbound_max_payload = std::size_t(cfg.integer("realtime.unauthenticated_max_payload_bytes"));
    sio_opts.max_buffered = std::size_t(cfg.integer("realtime.max_buffered_bytes"));
    sio_opts.stall_timeout = std::chrono::milliseconds(cfg.integer("realtime.stall_timeout_ms"));
    sio_opts.event_limits.fallback = {double(cfg.integer("realtime.event_rate_per_second")),
                                      double(cfg.integer("realtime.event_burst"))};
    sio_opts.event_limits.events = sio::parse_event_limits(cfg.text("realtime.event_limits"));
    sio_opts.event_limits.drops_to_close =
        std::size_t(std::max<std::int64_t>(cfg.integer("realtime.dropped_events_before_close"), 0));
    sio_opts.log = protocol_log("realtime");
    auto cluster = serve::make_cluster(cfg);
    if (cluster) sio_opts.adapter_factory = cluster->adapter_factory();
    sio::Server io(server, sio_opts);

    auto relay = std::make_shared<serve::OutboxRelay>(
        server.context(), *db, io, std::chrono::milliseconds(std::max<std::int64_t>(cfg.integer("admin.event_poll_ms"), 10)));

    features::Services services{cfg, *db, &tokens, limiter.get(), mailer.get(), features::hash_cost_from(cfg),
                                [relay] { relay->wake(); }};
    services.data_dir = args.data_dir;
    services.uploads_dir = fs::path(args.data_dir) / "uploads";
    services.run_later = [&ctx = server.context()](std::chrono::milliseconds delay, std::function<void()> fn) {
        // The handler holds the timer's shared pointer, keeping the timer alive until it fires or
        // is cancelled; a cancelled wait skips fn, and an exception from fn is logged instead of
        // leaving the I/O thread.
        auto timer = std::make_shared<boost::asio::steady_timer>(ctx, delay);
        timer->async_wait([timer, fn = std::move(fn)](const boost::system::error_code& ec) {
            if (ec) return;  // the server is stopping
            try {
                fn();
            } catch (const std::exception& e) {
                log::error(std::string("[Servidor] tarea diferida fallida: ") + e.what());
            }
        });
    };
    // install_all returns the observer the relay runs on each user event; it must be set before
    // relay->start().
    relay->set_observer(features::install_all(services, router, io));

    std::string public_dir = cfg.text("server.public_dir");
    if (public_dir.empty()) public_dir = ZN_SERVER_PUBLIC_DIR;
    if (!public_dir.empty()) server.mount_static("/app/legal/", fs::path(public_dir) / "legal");
    server.mount_static("/app/uploads/", fs::path(args.data_dir) / "uploads");
    if (!args.ui_dir.empty()) {
        // An --ui path that is not a folder ends startup; serve_main turns the exception into exit
        // code 1.
        if (!fs::is_directory(args.ui_dir)) throw std::runtime_error("--ui " + args.ui_dir + " is not a folder");
        server.mount_static("/", args.ui_dir);
    }

    server.stop_on_signals();
    server.listen();
    if (cluster) cluster->start();
    relay->start();
    log::info("[Servidor] 📂 Datos en " + args.data_dir);
    log::info("[Servidor] 🚀 Escuchando en http://" +
              (args.host.find(':') != std::string::npos ? "[" + args.host + "]" : args.host) + ":" +
              std::to_string(server.port()) + " (" + std::to_string(threads) + " hilos)");
    // Returns once a signal stops the server.
    server.run();
    relay->stop();
    if (cluster) cluster->stop();  // no delivery from other processes while the namespaces go away
    log::info("[Servidor] 👋 Detenido");
    return 0;
}

}  // namespace

int serve_main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // --help or -h counts only as the sole argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(serve::kServeUsage, stdout);
        return 0;
    }
    std::string error;
    const auto parsed = serve::parse_serve_args(args, error);
    if (!parsed) {
        std::fprintf(stderr, "zephyrnest-server: %s\n%s", error.c_str(), serve::kServeUsage);
        // Exit status 2 means bad arguments; 1 means a failure while running.
        return 2;
    }
    try {
        return run(*parsed);
    } catch (const std::exception& e) {
        log::error(std::string("zephyrnest-server: ") + e.what());
        return 1;
    }
}

}  // namespace zn
