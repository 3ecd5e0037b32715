/*
 * Parses multipart/form-data bodies into a Form of named parts. parse_form takes the boundary from
 * the Content-Type header through form_boundary. parse_multipart then walks the body from
 * delimiter to delimiter, reads each part's headers with header_param and copies the part's data.
 * Every malformed step throws a 400 INVALID_FORM, and the only return is at the closing delimiter.
 */
#include "http/multipart.hpp"

#include <algorithm>
#include <cctype>

#include "http/response.hpp"

namespace zn::http {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The value of `key` among the "; key=value" parameters of a header value (quotes removed).
std::optional<std::string> header_param(std::string_view value, std::string_view key) {
    // Scanning starts after the first ';', so the media type or disposition type before it is
    // never taken as a parameter.
    std::size_t i = value.find(';');
    while (i != std::string_view::npos && i < value.size()) {
        ++i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
        const auto eq = value.find('=', i);
        const auto semi = value.find(';', i);
        // A segment with no '=' before the next ';' is skipped.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            i = semi;
            continue;
        }
        const auto name = lower(trim(value.substr(i, eq - i)));
        std::size_t j = eq + 1;
        while (j < value.size() && (value[j] == ' ' || value[j] == '\t')) ++j;
        std::string out;
        // A quoted value ends at the next quote, and a backslash keeps the character after it, so
        // "a\"b" reads as a"b.
        if (j < value.size() && value[j] == '"') {
            for (++j; j < value.size() && value[j] != '"'; ++j) {
                if (value[j] == '\\' && j + 1 < value.size()) ++j;
                out += value[j];
            }
            i = value.find(';', j);
        } else {
            const auto end = value.find(';', j);
            out = std::string(trim(value.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j)));
            i = end;
        }
        // Names are lower-cased before the comparison, so key must be lower-case; the first match
        // wins.
        if (name == key) return out;
    }
    return std::nullopt;
}

[[noreturn]] void malformed(const std::string& why) {
    throw Error(400, "El formulario enviado no es válido (" + why + ").", "INVALID_FORM");
}

}  // namespace

const FormPart* Form::find(std::string_view name) const {
    for (const auto& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

std::string Form::text(std::string_view name) const {
    const auto* p = find(name);
    return p ? p->data : std::string();
}

const FormPart* Form::file(std::string_view name) const {
    for (const auto& p : parts)
        if (p.name == name && p.filename && !p.data.empty()) return &p;
    return nullptr;
}

std::optional<std::string> form_boundary(std::string_view content_type) {
    const auto semi = content_type.find(';');
    if (lower(trim(content_type.substr(0, semi))) != "multipart/form-data") return std::nullopt;
    auto b = header_param(content_type, "boundary");
    // Boundaries from 1 to 70 characters long are accepted.
    if (!b || b->empty() || b->size() > 70) return std::nullopt;
    return b;
}

Form parse_multipart(std::string_view body, std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    const std::string next_delimiter = "\r\n" + delimiter;
    Form form;
    std::size_t pos = body.find(delimiter);
    // The first delimiter must open the body or follow a CRLF; anything before it is ignored.
    if (pos == std::string_view::npos || (pos != 0 && body.substr(pos - 2, 2) != "\r\n")) malformed("sin delimitador");
    pos += delimiter.size();
    for (;;) {
        // After a delimiter, "--" closes the body; otherwise optional spaces or tabs and then a
        // CRLF must come before the part's headers.
        if (body.substr(pos, 2) == "--") return form;  // closing delimiter
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        if (body.substr(pos, 2) != "\r\n") malformed("delimitador mal terminado");
        pos += 2;
        const auto head_end = body.find("\r\n\r\n", pos);
        if (head_end == std::string_view::npos) malformed("cabeceras sin terminar");
        FormPart part;
        bool named = false;
        std::string_view head = body.substr(pos, head_end - pos);
        while (!head.empty()) {
            const auto eol = head.find("\r\n");
            const std::string_view line = head.substr(0, eol);
            // Header lines are split at each CRLF; the last line has no CRLF after it because the
            // header block was cut at the blank line.
            head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) malformed("cabecera sin nombre");
            const auto name = lower(trim(line.substr(0, colon)));
            const auto value = trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                if (lower(trim(value.substr(0, value.find(';')))) != "form-data") malformed("parte que no es de formulario");
                // A part whose Content-Disposition has no name parameter is rejected below;
                // filename stays nullopt for plain fields.
                if (auto n = header_param(value, "name")) part.name = *n, named = true;
                part.filename = header_param(value, "filename");
            } else if (name == "content-type") {
                part.content_type = std::string(value);
            }
        }
        if (!named) malformed("parte sin nombre");
        const auto data_start = head_end + 4;
        // The data runs up to CRLF plus the delimiter, so for "hi", then CRLF, then the next
        // delimiter, the value is "hi" without the CRLF.
        const auto data_end = body.find(next_delimiter, data_start);
        if (data_end == std::string_view::npos) malformed("parte sin terminar");
        // The data is copied, so the Form stays valid after its body is gone, a body loaded from a
        // file included.
        part.data = std::string(body.substr(data_start, data_end - data_start));
        form.parts.push_back(std::move(part));
        pos = data_end + next_delimiter.size();
    }
}

Form parse_form(const Request& req) {
    const auto type = req.header("content-type");
    const auto boundary = type ? form_boundary(*type) : std::nullopt;
    if (!boundary) throw Error(400, "Se esperaba un formulario multipart/form-data.", "INVALID_FORM");
    if (req.body_file) return parse_multipart(req.load_body(), *boundary);
    return parse_multipart(req.body, *boundary);
}

}  // namespace zn::http
