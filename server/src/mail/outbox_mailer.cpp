/*
 * Writes each mail as one JSON line appended to a file instead of sending it. The file is opened,
 * written and closed anew for every mail, under a mutex, so sends from several threads are
 * serialised. When enabled, the code is also echoed through the log callback after the write
 * succeeds.
 */
#include <fcntl.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "mail/mailer.hpp"
#include "store/time.hpp"

namespace zn::mail {
namespace {

class OutboxMailer final : public Mailer {
public:
    OutboxMailer(std::string path, bool log_codes, LogFn log)
        : path_(std::move(path)), log_codes_(log_codes), log_(std::move(log)) {}

    void send(const Mail& mail) override {
        boost::json::object line;
        line["to"] = mail.to;
        line["subject"] = mail.subject;
        // The key is left out entirely for mails without a code, rather than written as an empty
        // string.
        if (!mail.code.empty()) line["code"] = mail.code;
        line["text"] = mail.text;
        line["sent_at"] = store::iso8601(store::now_ms());
        const std::string text = boost::json::serialize(line) + "\n";
        {
            // One write() of the whole line with O_APPEND: lines never interleave, even with another process.
            std::lock_guard lock(mu_);
            // The file is created with mode 0600 only if it does not exist yet. An existing file
            // keeps its permissions.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error("cannot open the outbox " + path_ + ": " + std::strerror(errno));
            const ssize_t n = ::write(fd, text.data(), text.size());
            ::close(fd);
            // A short or failed write is reported to the caller. The lock_guard is released as the
            // exception leaves the block.
            if (n != ssize_t(text.size()))
                throw std::runtime_error("cannot write the outbox " + path_ + ": " + std::strerror(errno));
        }
        // Logging happens only after the line has been written, so a failed write never logs the
        // code.
        if (log_codes_ && log_ && !mail.code.empty())
            log_("[Mail] ✉️ Código para " + mail.to + ": " + mail.code + " (" + mail.subject + ")");
    }

private:
    std::string path_;
    bool log_codes_;
    LogFn log_;
    std::mutex mu_;
};

}  // namespace

std::unique_ptr<Mailer> make_outbox_mailer(const std::string& path, bool log_codes, LogFn log) {
    return std::make_unique<OutboxMailer>(path, log_codes, std::move(log));
}

}  // namespace zn::mail
