#include "game_detector/game_info.hpp"

#include <boost/json.hpp>

namespace zn::detector {

std::string_view exe_name_of(std::string_view path, char separator) {
    const auto pos = path.rfind(separator);
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string to_json(const GameInfo& info) {
    boost::json::object o;
    o["exe_name"] = info.exe_name;
    o["exe_path"] = info.exe_path;
    o["window_title"] = info.window_title;
    o["detected_at"] = info.detected_at;
    return boost::json::serialize(o);
}

}  // namespace zn::detector
