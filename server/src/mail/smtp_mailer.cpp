/*
 * Queues mails in memory and delivers them one at a time over SMTP with libcurl on a single worker
 * thread. send only appends to the queue under the mutex and wakes the worker. The worker takes
 * one mail, releases the lock and talks to the server, so callers never wait on the network.
 * Destruction sets stop_ and joins the worker, which empties the queue before it exits. A failed
 * delivery is logged and the mail is dropped, with no retry.
 */
#include <curl/curl.h>
#include <sodium.h>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "mail/mailer.hpp"

namespace zn::mail {
namespace {

// Header values never carry a line break (no header injection through a subject or address).
std::string header_safe(std::string_view s) {
    std::string out;
    // Each CR or LF becomes one space, so the length stays the same and "a\r\nb" becomes "a  b".
    for (char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

std::string rfc5322_date() {
    char buf[64];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The time is always in UTC, which is why the offset is fixed at +0000.
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

struct Reader {
    const std::string* data;
    std::size_t pos = 0;
};

std::size_t read_cb(char* ptr, std::size_t size, std::size_t nmemb, void* userp) {
    auto* r = static_cast<Reader*>(userp);
    // libcurl pulls the message in chunks of up to size*nmemb bytes. Returning 0 once pos reaches
    // the end tells libcurl that the upload is finished.
    const std::size_t n = std::min(size * nmemb, r->data->size() - r->pos);
    std::memcpy(ptr, r->data->data() + r->pos, n);
    r->pos += n;
    return n;
}

class SmtpMailer final : public Mailer {
public:
    SmtpMailer(SmtpSettings s, LogFn log) : s_(std::move(s)), log_(std::move(log)) {
        // Runs on every construction, before the worker thread that uses libcurl starts.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        worker_ = std::thread([this] { run(); });
    }
    ~SmtpMailer() override {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        // run returns only when stop_ is set and the queue is empty, so mails still queued here
        // are delivered before join returns.
        worker_.join();
    }

    void send(const Mail& mail) override {
        {
            std::lock_guard lock(mu_);
            queue_.push_back(mail);
        }
        cv_.notify_one();
    }

private:
    void run() {
        for (;;) {
            Mail m;
            {
                std::unique_lock lock(mu_);
                // The predicate guards against spurious wakeups and against a notify that arrives
                // before the worker starts waiting.
                cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping with nothing left to send
                m = std::move(queue_.front());
                queue_.pop_front();
            }
            // Delivery happens outside the lock, so send can go on queueing during a slow SMTP
            // exchange.
            deliver(m);
        }
    }

    void deliver(const Mail& m) {
        const std::string message = render_message(m, s_.from, rfc5322_date());
        CURL* curl = curl_easy_init();
        if (!curl) {
            if (log_) log_("[Mail] ❌ No se pudo iniciar libcurl");
            return;
        }
        // reader points into message, which must stay alive until curl_easy_perform returns.
        Reader reader{&message};
        curl_slist* rcpt = curl_slist_append(nullptr, ("<" + header_safe(m.to) + ">").c_str());
        curl_easy_setopt(curl, CURLOPT_URL, s_.url.c_str());
        if (!s_.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, s_.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, s_.password.c_str());
        }
        // STARTTLS is attempted, but the session goes on unencrypted if the server does not offer
        // it.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + header_safe(s_.from) + ">").c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_cb);
        curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, s_.timeout_seconds);
        // Keeps libcurl from using signals for its timeouts. That matters because deliver runs on
        // a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK && log_)
            log_(std::string("[Mail] ❌ Envío a ") + m.to + " fallido: " + curl_easy_strerror(rc));
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(curl);
    }

    SmtpSettings s_;
    LogFn log_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Mail> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace

// Builds a plain-text UTF-8 message sent as 8bit: fixed headers, a blank line, then the body with
// every line ending in CRLF.
std::string render_message(const Mail& mail, const std::string& from, const std::string& date) {
    std::string body;
    // CRLF line ends; a line starting with "." is doubled by libcurl itself.
    for (std::size_t i = 0; i < mail.text.size(); ++i) {
        // A bare LF gains a CR, and an existing CRLF is left alone: "a\nb\r\nc" becomes
        // "a\r\nb\r\nc".
        if (mail.text[i] == '\n' && (i == 0 || mail.text[i - 1] != '\r')) body += '\r';
        body += mail.text[i];
    }
    // The subject may hold any UTF-8: send it as an RFC 2047 encoded word.
    const std::string subject = header_safe(mail.subject);
    // The length libsodium reports includes room for a terminating NUL. For a 2-byte subject that
    // is 4 base64 characters plus 1.
    std::string encoded(sodium_base64_encoded_len(subject.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(subject.data()),
                      subject.size(), sodium_base64_VARIANT_ORIGINAL);
    // Drops that NUL, so it does not end up inside the encoded word. The whole subject goes into
    // one encoded word, however long it is.
    encoded.resize(encoded.size() - 1);
    return "Date: " + date + "\r\nFrom: " + header_safe(from) + "\r\nTo: " + header_safe(mail.to) +
           "\r\nSubject: =?UTF-8?B?" + encoded +
           "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\n" +
           body + "\r\n";
}

std::unique_ptr<Mailer> make_smtp_mailer(SmtpSettings settings, LogFn log) {
    return std::make_unique<SmtpMailer>(std::move(settings), std::move(log));
}

}  // namespace zn::mail
