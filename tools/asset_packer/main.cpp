// asset_packer SOURCE_DIR OUT_DIR [--quality Q]
//
// Compresses every file below SOURCE_DIR with brotli and writes, into OUT_DIR:
//   assets.bin        the compressed files, one after the other
//   assets_blob.S     pulls assets.bin into the executable as the symbol zn_assets_blob
//   assets_table.cpp  the sorted table of keys ("/index.html"), offsets and sizes
//   assets.d          a depfile naming every file and folder read, so the build runs the packer
//                     again when any of them changes, appears or disappears
//
// Files are compressed on all cores. A compressed copy of each file is kept in OUT_DIR/cache
// under its key, and reused while the source file's size and modification time stay the same,
// so a rebuild after changing one page costs one compression.
#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Item {
    std::string key;  // "/js/app.js"
    fs::path source;
    std::vector<std::uint8_t> compressed;
    std::uint64_t size = 0;
};

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const void* data, std::size_t size) {
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

void write_text(const fs::path& path, const std::string& text) { write_file(path, text.data(), text.size()); }

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input, int quality) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()) + 16);
    std::size_t size = out.size();
    const int lgwin = input.size() > (1u << 22) ? 24 : 22;
    if (!BrotliEncoderCompress(quality, lgwin, BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                               out.data()))
        throw std::runtime_error("brotli failed");
    out.resize(size);
    return out;
}

// The cache entry of a key: compressed bytes preceded by a stamp of the source file.
std::string stamp_of(const fs::path& source, int quality) {
    const auto size = fs::file_size(source);
    const auto mtime = fs::last_write_time(source).time_since_epoch().count();
    return std::to_string(size) + ":" + std::to_string(mtime) + ":q" + std::to_string(quality) + "\n";
}

fs::path cache_path(const fs::path& cache_dir, const std::string& key) {
    std::string name;
    for (char c : key) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    return cache_dir / (name + "." + std::to_string(std::hash<std::string>{}(key)) + ".br");
}

void pack_one(Item& item, const fs::path& cache_dir, int quality) {
    const std::string stamp = stamp_of(item.source, quality);
    const fs::path cached = cache_path(cache_dir, item.key);
    if (fs::exists(cached)) {
        auto bytes = read_file(cached);
        if (bytes.size() >= stamp.size() + 8 && std::equal(stamp.begin(), stamp.end(), bytes.begin())) {
            std::uint64_t size = 0;
            std::copy_n(bytes.begin() + stamp.size(), 8, reinterpret_cast<std::uint8_t*>(&size));
            item.size = size;
            item.compressed.assign(bytes.begin() + stamp.size() + 8, bytes.end());
            return;
        }
    }
    const auto input = read_file(item.source);
    item.size = input.size();
    item.compressed = compress(input, quality);
    std::vector<std::uint8_t> entry(stamp.begin(), stamp.end());
    const auto* size_bytes = reinterpret_cast<const std::uint8_t*>(&item.size);
    entry.insert(entry.end(), size_bytes, size_bytes + 8);
    entry.insert(entry.end(), item.compressed.begin(), item.compressed.end());
    write_file(cached, entry.data(), entry.size());
}

std::string c_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (std::isalnum(c) || std::strchr("/._-~+ ,;=@()[]{}!$&'*:#%^", c)) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string depfile_escape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: asset_packer SOURCE_DIR OUT_DIR [--quality Q]\n";
        return 2;
    }
    const fs::path source_dir = fs::absolute(argv[1]);
    const fs::path out_dir = fs::absolute(argv[2]);
    int quality = 5;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--quality") quality = std::stoi(argv[i + 1]);

    try {
        if (!fs::is_directory(source_dir)) throw std::runtime_error(source_dir.string() + " is not a folder");
        const fs::path cache_dir = out_dir / "cache";
        fs::create_directories(cache_dir);

        std::vector<Item> items;
        std::vector<fs::path> folders{source_dir};
        for (auto it = fs::recursive_directory_iterator(source_dir, fs::directory_options::follow_directory_symlink);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory()) {
                folders.push_back(it->path());
            } else if (it->is_regular_file()) {
                const std::string rel = fs::relative(it->path(), source_dir).generic_string();
                items.push_back(Item{"/" + rel, it->path(), {}, 0});
            }
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

        std::atomic<std::size_t> next{0};
        std::vector<std::string> errors(items.size());
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
                try {
                    pack_one(items[i], cache_dir, quality);
                } catch (const std::exception& e) {
                    errors[i] = items[i].key + ": " + e.what();
                }
            }
        };
        std::vector<std::thread> threads;
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < n; ++t) threads.emplace_back(work);
        for (auto& t : threads) t.join();
        for (const auto& e : errors)
            if (!e.empty()) throw std::runtime_error(e);

        std::vector<std::uint8_t> blob;
        std::ostringstream table;
        table << "// Generated by asset_packer from " << source_dir.generic_string() << ". Do not edit.\n"
              << "#include <cstdint>\n\n#include \"main/assets.hpp\"\n\n"
              << "extern \"C\" const std::uint8_t zn_assets_blob[];\n\n"
              << "namespace zn::assets {\nnamespace {\n\n"
              << "const Entry kEntries[] = {\n";
        std::uint64_t total = 0;
        for (const auto& item : items) {
            table << "    {" << c_string(item.key) << ", zn_assets_blob + " << blob.size() << ", "
                  << item.compressed.size() << ", " << item.size << "},\n";
            blob.insert(blob.end(), item.compressed.begin(), item.compressed.end());
            total += item.size;
        }
        if (items.empty()) table << "    {\"\", nullptr, 0, 0},\n";
        table << "};\n\nconst Table kTable(std::span<const Entry>(kEntries, " << items.size() << "));\n\n"
              << "}  // namespace\n\nconst Table& embedded() { return kTable; }\n\n}  // namespace zn::assets\n";

        blob.push_back(0);  // never an empty blob
        write_file(out_dir / "assets.bin", blob.data(), blob.size());
        write_text(out_dir / "assets_table.cpp", table.str());
        write_text(out_dir / "assets_blob.S",
                   "    .section .rodata\n"
                   "    .global zn_assets_blob\n"
                   "    .type zn_assets_blob, @object\n"
                   "    .balign 16\n"
                   "zn_assets_blob:\n"
                   "    .incbin \"" + (out_dir / "assets.bin").generic_string() + "\"\n"
                   "    .section .note.GNU-stack,\"\",@progbits\n");

        std::string dep = depfile_escape((out_dir / "assets_table.cpp").generic_string()) + ":";
        for (const auto& f : folders) dep += " \\\n  " + depfile_escape(f.generic_string());
        for (const auto& item : items) dep += " \\\n  " + depfile_escape(item.source.generic_string());
        write_text(out_dir / "assets.d", dep + "\n");

        std::cout << "asset_packer: " << items.size() << " files, " << total / 1024 << " KiB -> "
                  << blob.size() / 1024 << " KiB (brotli q" << quality << ")\n";
    } catch (const std::exception& e) {
        std::cerr << "asset_packer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
