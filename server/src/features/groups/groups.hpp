#pragma once
// Chat groups: the tables (groups, members, roles, role assignments), membership, the effective
// permissions of a member, the role ordering that gives each member a name colour and role icon,
// creation and joining by invitation.
//
// Membership states: "active", "left" (the member left) and "kicked". A former member keeps reading
// the history up to the moment of leaving (read-only); a user who never was a member reads nothing.
#include <boost/json/object.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::groups {

std::vector<store::Migration> migrations();

inline constexpr const char* kDefaultGroupPhoto = "/uploads/groups/default-group.png";
// The notice a new group's conversation opens with, sent by its creator.
inline constexpr const char* kCreatedNotice = "¡Grupo creado!";

// The eleven switches of a role.
struct RolePermissions {
    bool is_admin = false, can_add_members = false, can_invite = false, can_mute = false;
    bool can_send_messages = true, can_send_photos = true, can_send_voice = true;
    bool can_use_emojis = true, can_use_stickers = true, can_use_music = true;
    bool can_manage_rp = false;

    static RolePermissions from_json(const boost::json::value& v);  // missing keys keep the defaults
    static RolePermissions all();                                    // every switch on
    boost::json::object to_json() const;
    RolePermissions& operator|=(const RolePermissions& o);
};

struct Role {
    std::int64_t id = 0;
    std::string name, color, icon;
    bool is_default = false;
    std::int64_t display_order = 999;
    RolePermissions permissions;
};

// Orders roles, higher first: manual position, then the weight of the switches, then the id.
double role_score(const Role& role);

// What a user may do in a group, as the pages read it.
struct Access {
    bool member = false;   // active member
    bool is_kicked = false;
    bool is_guest = false; // not a member (never was, or left)
    bool is_admin = false; // group administrator, the creator, or a role with is_admin
    RolePermissions permissions;  // all off unless `member`
    std::vector<std::int64_t> role_ids;
    boost::json::object to_json() const;  // the `permissions` object of my-permissions
};

struct Membership {
    std::string status;    // "active", "left", "kicked"
    bool is_admin = false;
    bool is_creator = false;
};

std::optional<Membership> membership(store::Connection& c, std::int64_t group_id, std::int64_t user_id);
bool group_exists(store::Connection& c, std::int64_t group_id);
Access access_of(store::Connection& c, std::int64_t group_id, std::int64_t user_id);

std::vector<Role> roles_of_group(store::Connection& c, std::int64_t group_id);
std::vector<std::int64_t> active_members(store::Connection& c, std::int64_t group_id);

// Name colour and role icon of a member: those of the top role; absent without roles.
struct Identity {
    std::optional<Role> top;
};
std::map<std::int64_t, Identity> identities(store::Connection& c, std::int64_t group_id);
Identity identity_of(store::Connection& c, std::int64_t group_id, std::int64_t user_id);

struct NewGroup {
    std::string name, description, photo_url;
    std::int64_t creator_id = 0;
    std::vector<std::int64_t> members;  // besides the creator
};
// Creates the group with the creator as administrator and the members active. Returns its id.
std::int64_t create_group(store::Connection& c, const NewGroup& g, std::int64_t now);

// Adds (or re-activates) a member. Returns false when the user was already active.
bool add_member(store::Connection& c, std::int64_t group_id, std::int64_t user_id, std::int64_t now);

// The group of an invitation hash, or nullopt.
std::optional<std::int64_t> group_of_hash(store::Connection& c, std::string_view hash);

std::string new_invite_hash();

}  // namespace zn::features::groups
