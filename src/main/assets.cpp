#include "main/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "main/mime.hpp"
#include "main/text.hpp"

namespace zn::assets {

const Entry* Table::find(std::string_view key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, std::string_view k) { return e.key < k; });
    if (it == entries_.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::string> resolve(const Table& table, std::string_view path) {
    path = path.substr(0, std::min(path.find('?'), path.find('#')));
    std::string p = text::percent_decode(path);
    if (!p.empty() && p.back() == '/') p.pop_back();
    if (p.empty()) {
        p = "index.html";
    } else if (p.front() == '/') {
        p.erase(0, 1);
    }

    std::string key = "/" + p;
    for (const char* suffix : {"", ".html", "/index.html"}) {
        std::string candidate = key + suffix;
        if (table.find(candidate)) return candidate;
    }
    if (table.find("/index.html")) return std::string("/index.html");
    return std::nullopt;
}

Result<std::vector<std::uint8_t>> decompress(const Entry& entry) {
    std::vector<std::uint8_t> out(entry.size);
    std::size_t decoded = out.size();
    const auto status =
        BrotliDecoderDecompress(entry.compressed_size, entry.data, &decoded, out.data());
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size)
        return Error{"asset " + std::string(entry.key) + " is damaged"};
    return out;
}

Result<Response> serve(const Table& table, std::string_view path) {
    auto key = resolve(table, path);
    if (!key) return Error{"no asset answers " + std::string(path)};
    const Entry* entry = table.find(*key);
    auto body = decompress(*entry);
    if (!body) return Error{body.error()};
    return Response{*key, mime_type_for(*key), std::move(body.value())};
}

}  // namespace zn::assets
