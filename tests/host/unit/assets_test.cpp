/*
 * Tests asset path resolution, serving and MIME lookup against a small in-memory table of
 * Brotli-compressed entries. FixtureTable compresses each file and keeps the keys, blobs and sizes
 * in vectors it owns, because each Entry is given a pointer into that data. Each test checks a
 * table of inputs and expected answers in a loop, and a failure reports the path that failed.
 */
#include "main/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

#include "main/mime.hpp"

namespace zn::assets {
namespace {

// A small table built the way the packer builds the real one.
class FixtureTable {
public:
    explicit FixtureTable(const std::map<std::string, std::string>& files) {
        for (const auto& [key, content] : files) {
            // The buffer is the encoder's worst-case bound plus 16 bytes; size goes in as the
            // capacity and comes back as the compressed length.
            std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
            std::size_t size = out.size();
            BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                                  reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
            out.resize(size);
            keys_.push_back(key);
            blobs_.push_back(std::move(out));
            sizes_.push_back(content.size());
        }
        // Entries are made in a second pass after every push, so later growth of keys_ or blobs_
        // cannot move data an entry refers to.
        for (std::size_t i = 0; i < keys_.size(); ++i)
            entries_.push_back(Entry{keys_[i], blobs_[i].data(), blobs_[i].size(), sizes_[i]});
    }
    // A new Table is built from entries_ on each call, so edits made through entries() show up in
    // the next table.
    Table table() const { return Table(entries_); }
    std::vector<Entry>& entries() { return entries_; }

private:
    std::vector<std::string> keys_;
    std::vector<std::vector<std::uint8_t>> blobs_;
    std::vector<std::size_t> sizes_;
    std::vector<Entry> entries_;
};

// Includes a key with a space, a nested JSON path, a folder index page, an extensionless-looking
// model file and an empty file, which the cases below rely on.
const std::map<std::string, std::string> kFiles = {
    {"/index.html", "<!doctype html>boot"},
    {"/chat.html", "chat page"},
    {"/home.html", "home page"},
    {"/js/app.js", "export {}"},
    {"/js/modules/i18n/es/chat.json", "{}"},
    {"/docs/index.html", "docs"},
    {"/a b.html", "spaced"},
    {"/assets/models/mascot.vrm", "glTF"},
    {"/empty.txt", ""},
};

TEST(Resolve, FollowsThePathRules) {
    FixtureTable fixture(kFiles);
    const Table table = fixture.table();
    // Expected resolutions: query and fragment are cut off, ".html" is tried for a bare or
    // slash-ended path, folders try their index.html, "%20" is decoded, and anything unknown,
    // including ".." and "/js", falls back to the boot page.
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/chat.html?id=3", "/chat.html"},
        {"/chat.html#top", "/chat.html"},
        {"/chat", "/chat.html"},
        {"/chat/", "/chat.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/js/app.js", "/js/app.js"},
        {"/js/modules/i18n/es/chat.json", "/js/modules/i18n/es/chat.json"},
        {"/a%20b.html", "/a b.html"},
        {"/a%20b", "/a b.html"},
        {"/no/such/page", "/index.html"},
        {"/JS/APP.JS", "/index.html"},  // keys are exact
        {"/../index.html", "/index.html"},
        {"/js", "/index.html"},  // a folder without index.html
    };
    for (const auto& [path, key] : cases) {
        const auto resolved = resolve(table, path);
        ASSERT_TRUE(resolved) << path;
        EXPECT_EQ(*resolved, key) << path;
    }
}

// With no /index.html, an unknown path yields no key while a known page still resolves.
TEST(Resolve, AnswersNothingWithoutABootPage) {
    FixtureTable fixture(std::map<std::string, std::string>{{"/chat.html", "x"}});
    EXPECT_FALSE(resolve(fixture.table(), "/missing"));
    EXPECT_EQ(resolve(fixture.table(), "/chat"), "/chat.html");
}

TEST(Serve, AnswersTheDecompressedBytesAndTheMimeTypeOfTheKeyFound) {
    FixtureTable fixture(kFiles);
    const Table table = fixture.table();
    // Each case gives the request path, the key it must hit, the expected MIME type and the
    // decompressed body; "/empty.txt" checks a zero-length body.
    struct Case {
        std::string path, key, mime, body;
    } cases[] = {
        {"/", "/index.html", "text/html", "<!doctype html>boot"},
        {"/chat?x=1", "/chat.html", "text/html", "chat page"},
        {"/js/app.js", "/js/app.js", "text/javascript", "export {}"},
        {"/js/modules/i18n/es/chat.json", "/js/modules/i18n/es/chat.json", "application/json", "{}"},
        {"/assets/models/mascot.vrm", "/assets/models/mascot.vrm", "application/octet-stream", "glTF"},
        {"/empty.txt", "/empty.txt", "text/plain", ""},
    };
    for (const auto& c : cases) {
        auto response = serve(table, c.path);
        ASSERT_TRUE(response) << c.path << ": " << response.error();
        EXPECT_EQ(response.value().key, c.key);
        EXPECT_EQ(response.value().mime_type, c.mime);
        EXPECT_EQ(std::string(response.value().body.begin(), response.value().body.end()), c.body);
    }
}

TEST(Serve, ReportsADamagedEntry) {
    FixtureTable fixture(std::map<std::string, std::string>{{"/index.html", "hello hello hello"}});
    fixture.entries()[0].size += 1;  // the table promises one byte more than the data holds
    auto response = serve(fixture.table(), "/");
    ASSERT_FALSE(response);
    // The error text must name the damaged key.
    EXPECT_NE(response.error().find("/index.html"), std::string::npos);
}

TEST(MimeType, GuessesFromTheExtension) {
    // Lookup uses the last dot of the final path segment, case-insensitively as "/a.PNG" shows; no
    // extension, a dot only in a folder name, a trailing dot, or an unknown extension such as .vrm
    // all give application/octet-stream.
    const std::pair<std::string, std::string> cases[] = {
        {"/index.html", "text/html"},          {"/css/global.css", "text/css"},
        {"/js/app.js", "text/javascript"},     {"/libs/three.module.min.mjs", "text/javascript"},
        {"/x.json", "application/json"},       {"/icons/a.svg", "image/svg+xml"},
        {"/v.mp4", "video/mp4"},               {"/ffmpeg-core.wasm", "application/wasm"},
        {"/a.PNG", "image/png"},               {"/s.mp3", "audio/mpeg"},
        {"/f.woff2", "font/woff2"},            {"/m.vrm", "application/octet-stream"},
        {"/noext", "application/octet-stream"}, {"/dir.d/file", "application/octet-stream"},
        {"/trailing.", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases) EXPECT_EQ(mime_type_for(path), mime) << path;
}

}  // namespace
}  // namespace zn::assets
