// The embedded asset table and the rules that map a request path of the app origin to one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/result.hpp"

namespace zn::assets {

// One file of the interface: its absolute key ("/index.html") and its brotli-compressed bytes.
struct Entry {
    std::string_view key;
    const std::uint8_t* data;
    std::size_t compressed_size;
    std::size_t size;  // decompressed
};

// Read-only view of a table whose entries are sorted by key (the packer writes them so).
class Table {
public:
    explicit Table(std::span<const Entry> entries) : entries_(entries) {}

    const Entry* find(std::string_view key) const;
    std::span<const Entry> entries() const { return entries_; }

private:
    std::span<const Entry> entries_;
};

// The table compiled into the executable.
const Table& embedded();

// Maps a request path to the key of the entry that answers it:
//  1. percent-decode, drop one trailing "/";
//  2. empty means "index.html", otherwise drop the leading "/";
//  3. try the path, the path + ".html", the path + "/index.html", then "index.html".
// A query string or fragment still attached to `path` plays no part. Empty only when the table
// has no boot page either.
std::optional<std::string> resolve(const Table& table, std::string_view path);

// Decompresses one entry.
Result<std::vector<std::uint8_t>> decompress(const Entry& entry);

// A resolved, decompressed answer for one request.
struct Response {
    std::string key;
    std::string_view mime_type;
    std::vector<std::uint8_t> body;
};

// resolve + decompress + MIME type of the key found.
Result<Response> serve(const Table& table, std::string_view path);

}  // namespace zn::assets
