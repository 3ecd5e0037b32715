#include "config/config.hpp"

namespace zn::config {

const std::vector<KeyInfo>& known_keys() {
    static const std::vector<KeyInfo> keys = {
        // [server]
        {"server", "io_threads", "0",
         "Threads that run network I/O and request handlers; 0 = one per CPU core (at least 2)."},
        {"server", "blocking_threads", "2",
         "Threads that hash and check passwords (sign-in, registration, password reset), so that this\n"
         "work never holds up the network threads. 0 = do it on the network threads. Beyond 64 waiting\n"
         "requests per thread, such a request answers 503 \"SERVER_BUSY\"."},
        {"server", "dev", "false",
         "Development mode (also switched on by --dev): every mailed code is also written to the log."},
        {"server", "public_dir", "",
         "Folder of the server's public pages; its legal/ folder is served at /app/legal/.\n"
         "Empty = the server/public folder of the source tree the server was built from."},
        {"server", "cors_origins", "",
         "Extra origins allowed to call the API from a browser, comma separated.\n"
         "Always allowed: app://zephyrnest.localhost (the desktop host) and the server's own origin."},
        {"server", "debug", "",
         "Components that write debug lines, comma separated: http, realtime, auth, store (or all)."},
        // [http]
        {"http", "body_limit_bytes", "65536",
         "Largest request body of every route but the uploads (JSON bodies, unknown paths, requests\n"
         "without a token); larger ones get 413 before they are read."},
        {"http", "upload_body_limit_bytes", "209715200",
         "Largest body of an upload route (a post's video or pictures, a group photo, an application\n"
         "icon); each route checks the sizes of its own files too. Only a request whose head carries\n"
         "a valid session token gets this far; the body is written to DATA/tmp as it arrives, never\n"
         "held in memory while it is being received."},
        {"http", "header_timeout_seconds", "30", "Time allowed to send a request's head."},
        {"http", "body_timeout_seconds", "30",
         "Time allowed to send a whole request body, counted from the end of its head. A deadline: a\n"
         "client that sends slowly cannot stretch it."},
        {"http", "upload_min_bytes_per_second", "65536",
         "Uploads get body_timeout_seconds plus their length at this rate (fixed when the head arrives)."},
        {"http", "idle_timeout_seconds", "75", "An idle keep-alive connection is closed after this time."},
        {"http", "max_connections", "0",
         "Open connections (HTTP and realtime) at most; past it a new connection is answered 503\n"
         "\"SERVER_FULL\" and closed. 0 = the process's open-file limit (ulimit -n) minus reserved_fds."},
        {"http", "reserved_fds", "128",
         "File descriptors kept for everything but connections (database, uploads, mail, refusals)\n"
         "when max_connections is 0. Each connection uses one descriptor."},
        // [realtime]
        {"realtime", "ping_interval_ms", "25000", "Interval between heartbeats on realtime connections."},
        {"realtime", "ping_timeout_ms", "20000", "A connection that does not answer a heartbeat within this time is closed."},
        {"realtime", "max_payload_bytes", "200000000",
         "Largest realtime message once the connection has authenticated (the default admits an album\n"
         "of 10 files of 15 MB with its encoding)."},
        {"realtime", "unauthenticated_max_payload_bytes", "65536",
         "Largest realtime message of a connection that has not authenticated yet."},
        {"realtime", "max_buffered_bytes", "8388608",
         "Output waiting for one slow client above this must drain: a connection whose queue stays\n"
         "above it and takes nothing for stall_timeout_ms is closed, and one whose queue passes it by\n"
         "more than max_payload_bytes is closed at once."},
        {"realtime", "stall_timeout_ms", "10000", "See max_buffered_bytes."},
        {"realtime", "event_rate_per_second", "20",
         "Client events per second per connection, for events without a limit in event_limits (they\n"
         "share this one). Events over a limit are dropped without an answer. 0 = no limit."},
        {"realtime", "event_burst", "100", "Events accepted at once after a quiet time, on top of the rate."},
        {"realtime", "event_limits", "send_message=20/100, send_media_relay=2/20, send_reaction=5/20",
         "Limits of single events, as event=rate/burst, comma separated."},
        {"realtime", "dropped_events_before_close", "300",
         "A connection that had this many events dropped within a minute is closed. 0 = never."},
        // [database]
        {"database", "url", "",
         "Database address; empty = sqlite:DATA/zephyrnest.db inside the data folder. Several server\n"
         "processes share one PostgreSQL database: postgresql://USER:PASSWORD@HOST:PORT/NAME (libpq options\n"
         "may follow, e.g. ?sslmode=require)."},
        {"database", "sqlite_synchronous", "full",
         "SQLite's synchronous mode: full = every confirmed change is on disk (it survives a power\n"
         "loss); normal = it survives a crash of the server, but a power loss may undo the last ones."},
        // [cluster]
        {"cluster", "redis_url", "",
         "Redis that joins this process to a cluster of server processes behind one load balancer\n"
         "(redis://[:PASSWORD@]HOST:PORT); realtime events then reach the users connected to any of them.\n"
         "Empty = one process. Every process of a cluster needs the same database.url and the same\n"
         "signing key (auth.token_secret or auth.token_secret_file): a process without one refuses to start."},
        {"cluster", "process_timeout_ms", "15000",
         "A cluster process that has not shown it is alive for this long (it died without stopping) is\n"
         "taken as gone: its users' connections stop counting for their presence."},
        // [auth]
        {"auth", "token_secret", "",
         "Key that signs session tokens. Empty = a random key generated on first start into\n"
         "DATA/token-signing.key (permissions 0600). Changing it signs every user out."},
        {"auth", "token_secret_file", "",
         "File whose content (16 characters at least) is the key that signs session tokens, for a key\n"
         "kept out of settings and environment. Used when token_secret is empty."},
        {"auth", "token_ttl_hours", "720", "Lifetime of a session token."},
        {"auth", "code_ttl_minutes", "15", "Lifetime of an e-mailed verification or reset code."},
        {"auth", "code_max_attempts", "5", "Wrong entries after which a code stops working."},
        {"auth", "password_opslimit", "2", "argon2id passes for password hashes (libsodium's interactive level is 2)."},
        {"auth", "password_memlimit_kib", "65536", "argon2id memory for password hashes, in KiB (interactive level: 65536)."},
        // [rate_limit]
        {"rate_limit", "login_max", "10", "Sign-in and password-reset attempts allowed per e-mail address within the window.\n"
         "In this section a limit of 0 switches that limit off."},
        {"rate_limit", "login_max_per_address", "50", "The same, per client IP address."},
        {"rate_limit", "login_window_seconds", "60", "Window of the two limits above."},
        {"rate_limit", "code_max", "5", "Codes mailed per e-mail address within the window (registration and reset)."},
        {"rate_limit", "code_max_per_address", "30", "The same, per client IP address."},
        {"rate_limit", "code_window_seconds", "600", "Window of the two limits above."},
        {"rate_limit", "register_max_per_address", "20", "Registrations per client IP address within the window."},
        {"rate_limit", "register_window_seconds", "3600", "Window of the limit above."},
        // [smtp]
        {"smtp", "url", "",
         "SMTP server, e.g. smtps://smtp.example.com:465 or smtp://localhost:25.\n"
         "Empty = development outbox: each mail is appended to DATA/outbox.jsonl."},
        {"smtp", "user", "", "SMTP user name (empty = no authentication)."},
        {"smtp", "password", "", "SMTP password; prefer the environment variable ZN_SMTP_PASSWORD."},
        {"smtp", "from", "no-reply@zephyrnest.localhost", "Sender address of every mail."},
        {"smtp", "timeout_seconds", "20", "Time allowed for one SMTP delivery."},
        // [admin]
        {"admin", "event_poll_ms", "200",
         "How often the server looks for events written by operator commands (admin ...)."},
        // [presence]
        {"presence", "offline_grace_ms", "5000",
         "A user whose last realtime connection closed is shown offline to friends only after this time\n"
         "(moving from page to page closes every connection and opens new ones)."},
        // [apps]
        {"apps", "icon_max_bytes", "1048576", "Largest application icon accepted from clients, in bytes of PNG."},
        {"apps", "icon_max_dimension", "1024", "Largest width and height of an application icon, in pixels."},
        // [chat]
        {"chat", "history_max_bytes", "4194304",
         "Most message text one history answer holds (content and the client's fields); a longer page\n"
         "ends early with hasMore, and the page asks for the rest. At least one message is always answered."},
        {"chat", "send_retry_window_minutes", "1440",
         "A message sent again with the same client id (a retry after a lost confirmation) within this\n"
         "time is answered with the stored one instead of being stored twice."},
        // [posts]
        {"posts", "image_max_bytes", "10485760", "Largest picture of a post or poll option; larger ones get 413."},
        {"posts", "video_max_bytes", "104857600", "Largest uploaded post video; larger ones get 413."},
        {"posts", "video_timeout_seconds", "300", "Time allowed to convert one post video before it is refused."},
    };
    return keys;
}

}  // namespace zn::config
