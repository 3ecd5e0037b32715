/*
 * Supplies the token signing key. A configured secret is used as its raw bytes; otherwise the key
 * is read from the data folder, or created there on first use. Creation writes 32 random bytes to
 * a temporary name containing the process id and fsyncs it. It then hard-links the file into
 * place, so processes starting at the same time all end up with the single key that won the link.
 */
#include "auth/signing_key.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zn::auth {
namespace {

constexpr std::size_t kKeyBytes = 32;

std::runtime_error io_error(const std::string& what, const std::string& path) {
    // Uses the current errno, so it must be built while errno still holds the failing call's code.
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

std::vector<unsigned char> read_key(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw io_error("cannot read", path);
    // The buffer holds twice the key size so that an over-long file reads more than 32 bytes and
    // is rejected below instead of silently cut. Example: a 40-byte file reads 40 bytes and fails
    // the size check.
    std::vector<unsigned char> key(kKeyBytes * 2);
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n < 0) throw io_error("cannot read", path);
    key.resize(std::size_t(n));
    if (key.size() != kKeyBytes)
        throw std::runtime_error("the signing key file " + path + " is damaged (expected " +
                                 std::to_string(kKeyBytes) + " bytes); remove it to create a new key");
    return key;
}

}  // namespace

std::vector<unsigned char> load_or_create_signing_key(const std::string& data_dir, const std::string& configured) {
    if (!configured.empty()) {
        // The setting is used byte for byte with no decoding, and it needs at least 16 characters.
        if (configured.size() < 16) throw std::runtime_error("auth.token_secret is too short (16 characters at least)");
        return {configured.begin(), configured.end()};
    }
    // randombytes_buf below needs libsodium started, and this file does its own sodium_init.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    const std::string path = data_dir + "/" + kSigningKeyFile;
    // Another process may create the file after this check; the EEXIST case at the link step
    // covers that.
    if (::access(path.c_str(), F_OK) == 0) return read_key(path);

    // Write a complete key under a private name, then link it into place: link() fails if another
    // process got there first, so a reader never sees a half-written key and no key is overwritten.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    // O_TRUNC empties any leftover temporary file of the same name. Mode 0600 keeps the key
    // readable only by its owner.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw io_error("cannot create", tmp);
    std::vector<unsigned char> key(kKeyBytes);
    randombytes_buf(key.data(), key.size());
    // fsync runs before the link so the file that appears under the final name already has its
    // bytes on disk.
    const bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        throw io_error("cannot write", tmp);
    }
    const int linked = ::link(tmp.c_str(), path.c_str());
    // unlink on the next line may overwrite errno, so the link failure code is saved first.
    const int link_errno = errno;
    ::unlink(tmp.c_str());
    if (linked != 0) {
        // Another process linked its key first, so that key is read and used instead of this one.
        if (link_errno == EEXIST) return read_key(path);
        errno = link_errno;
        throw io_error("cannot create", path);
    }
    return key;
}

}  // namespace zn::auth
