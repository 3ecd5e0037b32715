#pragma once
// Outgoing mail. With an SMTP server configured, mail is queued and delivered by a background
// thread through libcurl; otherwise it goes to the development outbox DATA/outbox.jsonl, one JSON
// object per line with `to`, `subject`, `code` (when the mail carries one), `text` and `sent_at`.
#include <functional>
#include <memory>
#include <string>

namespace zn::mail {

struct Mail {
    std::string to;
    std::string subject;
    std::string text;
    std::string code;  // the verification code the mail carries, or empty
};

class Mailer {
public:
    virtual ~Mailer() = default;
    // Accepts a mail for delivery. Throws std::runtime_error when the mail cannot even be accepted
    // (the outbox file cannot be written); SMTP delivery failures are logged by the sender thread.
    virtual void send(const Mail& mail) = 0;
};

struct SmtpSettings {
    std::string url;  // smtp:// or smtps://
    std::string user;
    std::string password;
    std::string from;
    long timeout_seconds = 20;
};

using LogFn = std::function<void(const std::string& line)>;

// Development outbox; when `log_codes` is set each code is also written to `log`.
std::unique_ptr<Mailer> make_outbox_mailer(const std::string& path, bool log_codes, LogFn log);
std::unique_ptr<Mailer> make_smtp_mailer(SmtpSettings settings, LogFn log);

// The full RFC 5322 message (headers and body) sent over SMTP.
std::string render_message(const Mail& mail, const std::string& from, const std::string& date);

}  // namespace zn::mail
