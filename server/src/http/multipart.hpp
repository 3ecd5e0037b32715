#pragma once
// multipart/form-data request bodies (RFC 7578): the fields and files of an HTML form upload.
//   auto form = http::parse_form(req);            // throws http::Error 400 when malformed
//   form.text("name"); form.file("groupPhoto");    // text fields and files by field name
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.hpp"

namespace zn::http {

struct FormPart {
    std::string name;
    std::optional<std::string> filename;  // set for file fields
    std::string content_type;             // of the part ("" when not given)
    std::string data;
};

struct Form {
    std::vector<FormPart> parts;
    // The first part with this name, or nullptr.
    const FormPart* find(std::string_view name) const;
    // The text of a field ("" when absent).
    std::string text(std::string_view name) const;
    // The first file part with this name and a non-empty body, or nullptr.
    const FormPart* file(std::string_view name) const;
};

// The boundary of a "multipart/form-data; boundary=..." content type, or nullopt.
std::optional<std::string> form_boundary(std::string_view content_type);
// Parses a body with the given boundary; throws http::Error 400 when it is malformed.
Form parse_multipart(std::string_view body, std::string_view boundary);
// Parses the request's multipart body; throws http::Error 400 when the content type is not
// multipart/form-data or the body is malformed.
Form parse_form(const Request& req);

}  // namespace zn::http
