# zn_host_command_header(<js_list> <out_header>)
# Turns the pages' list of host command names (an `export const HostCommand = Object.freeze({`
# block with one `key: 'name',` entry per line) into a C++ header at configure time:
#   namespace zn::command { inline constexpr std::string_view kKey = "name"; ... kAll{...}; }
# Any other line inside the block stops the configuration, so the two lists cannot drift apart
# silently. Editing the list re-runs the configuration.
function(zn_host_command_header js_list out_header)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${js_list})
    file(STRINGS ${js_list} lines)
    set(inside FALSE)
    set(constants "")
    set(all "")
    set(count 0)
    foreach(line IN LISTS lines)
        if(line MATCHES "^export const HostCommand = Object\\.freeze\\({$")
            set(inside TRUE)
        elseif(inside AND line MATCHES "^}\\);$")
            set(inside FALSE)
        elseif(inside AND line MATCHES "^  ([a-z][A-Za-z0-9]*): '([a-z_:|]+)',$")
            set(key ${CMAKE_MATCH_1})
            set(name ${CMAKE_MATCH_2})
            string(SUBSTRING ${key} 0 1 first)
            string(SUBSTRING ${key} 1 -1 rest)
            string(TOUPPER ${first} first)
            string(APPEND constants "inline constexpr std::string_view k${first}${rest} = \"${name}\";\n")
            string(APPEND all "    k${first}${rest},\n")
            math(EXPR count "${count} + 1")
        elseif(inside AND NOT line MATCHES "^ *(//.*)?$")
            message(FATAL_ERROR "${js_list}: not a `key: 'name',` entry of HostCommand: ${line}")
        endif()
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${js_list}: no HostCommand entries found")
    endif()
    file(CONFIGURE OUTPUT ${out_header} CONTENT "// Generated from ${js_list}: do not edit.
// The names of the host's commands, the same list the pages use.
#pragma once

#include <array>
#include <string_view>

namespace zn::command {

${constants}
inline constexpr std::array<std::string_view, ${count}> kAll{
${all}};

}  // namespace zn::command
")
endfunction()
