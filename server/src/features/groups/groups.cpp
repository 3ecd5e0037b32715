/*
 * Stores groups, their members and their roles, and works out what each member may do and which
 * role they show. A member row has a status, and only 'active' members get permissions. access_of
 * merges the roles a member holds, or the group's default role if they hold none, into one
 * RolePermissions, and an admin or the creator gets every switch. role_score ranks roles: it sorts
 * roles_of_group and picks the role shown by identities and identity_of. kSwitches lists each
 * permission once, so parsing, output, merging, all() and none() stay in step.
 */
#include "features/groups/groups.hpp"

#include <boost/json.hpp>
#include "auth/random.hpp"

#include <algorithm>

namespace zn::features::groups {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    // Member and role rows are deleted with their group or user. A departure changes status and
    // left_at instead of deleting the row, so a member who comes back reuses that row.
    return {{"groups/0001_create", R"sql(
CREATE TABLE chat_groups (
    id {{ID}},
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    photo_url TEXT NOT NULL DEFAULT '/uploads/groups/default-group.png',
    creator_id BIGINT NOT NULL REFERENCES users(id),
    invite_hash TEXT NOT NULL UNIQUE,
    created_at BIGINT NOT NULL
);
CREATE TABLE chat_group_members (
    group_id BIGINT NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    is_admin INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'active',
    joined_at BIGINT NOT NULL,
    left_at BIGINT,
    PRIMARY KEY (group_id, user_id)
);
CREATE INDEX chat_group_members_user ON chat_group_members (user_id);
CREATE TABLE chat_group_roles (
    id {{ID}},
    group_id BIGINT NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#95a5a6',
    icon TEXT NOT NULL DEFAULT '',
    is_default INTEGER NOT NULL DEFAULT 0,
    display_order INTEGER NOT NULL DEFAULT 999,
    permissions TEXT NOT NULL DEFAULT '{}',
    created_at BIGINT NOT NULL
);
CREATE INDEX chat_group_roles_group ON chat_group_roles (group_id);
CREATE TABLE chat_member_roles (
    group_id BIGINT NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    role_id BIGINT NOT NULL REFERENCES chat_group_roles(id) ON DELETE CASCADE,
    PRIMARY KEY (group_id, user_id, role_id)
);
)sql"}};
}

namespace {

struct Switch {
    const char* key;
    bool RolePermissions::*field;
};
// A permission added to RolePermissions also needs a row here; otherwise it is never read from
// JSON, written out, merged, or set by all() and none().
constexpr Switch kSwitches[] = {
    {"is_admin", &RolePermissions::is_admin},
    {"can_add_members", &RolePermissions::can_add_members},
    {"can_invite", &RolePermissions::can_invite},
    {"can_mute", &RolePermissions::can_mute},
    {"can_send_messages", &RolePermissions::can_send_messages},
    {"can_send_photos", &RolePermissions::can_send_photos},
    {"can_send_voice", &RolePermissions::can_send_voice},
    {"can_use_emojis", &RolePermissions::can_use_emojis},
    {"can_use_stickers", &RolePermissions::can_use_stickers},
    {"can_use_music", &RolePermissions::can_use_music},
    {"can_manage_rp", &RolePermissions::can_manage_rp},
};

bool truthy(const json::value& v) {
    if (v.is_bool()) return v.get_bool();
    if (v.is_int64()) return v.get_int64() != 0;
    if (v.is_uint64()) return v.get_uint64() != 0;
    // A string counts only as "true", "1" or "on"; null, doubles, arrays and objects all count as
    // false.
    if (v.is_string()) return v.get_string() == "true" || v.get_string() == "1" || v.get_string() == "on";
    return false;
}

// Every listed switch is set to false, whatever the struct's default values are, so a non-member
// starts with no permissions.
RolePermissions none() {
    RolePermissions p;
    for (const auto& s : kSwitches) p.*s.field = false;
    return p;
}

Role role_from_row(const store::Row& r) {
    Role role;
    role.id = r.integer("id");
    role.name = r.text("name");
    role.color = r.text("color");
    role.icon = r.text("icon");
    role.is_default = r.integer("is_default") != 0;
    role.display_order = r.integer("display_order");
    boost::system::error_code ec;
    const auto v = json::parse(r.text("permissions"), ec);
    // Permissions text that fails to parse is read as an empty object, which gives the struct's
    // default switches instead of an error.
    role.permissions = RolePermissions::from_json(ec ? json::value(json::object{}) : v);
    return role;
}

// Returns null for an empty list; when scores are equal, the role that comes first stays.
const Role* top_role(const std::vector<const Role*>& roles) {
    const Role* best = nullptr;
    for (const auto* r : roles)
        if (!best || role_score(*r) > role_score(*best)) best = r;
    return best;
}

}  // namespace

// A key missing from the object keeps its default value, and a value that is not an object gives
// every default.
RolePermissions RolePermissions::from_json(const json::value& v) {
    RolePermissions p;
    if (const auto* o = v.if_object())
        for (const auto& s : kSwitches)
            if (const auto* f = o->if_contains(s.key)) p.*s.field = truthy(*f);
    return p;
}

RolePermissions RolePermissions::all() {
    RolePermissions p;
    for (const auto& s : kSwitches) p.*s.field = true;
    return p;
}

json::object RolePermissions::to_json() const {
    json::object o;
    for (const auto& s : kSwitches) o[s.key] = this->*s.field;
    return o;
}

RolePermissions& RolePermissions::operator|=(const RolePermissions& o) {
    // The merge is an OR, so a switch granted by any held role is granted.
    for (const auto& s : kSwitches) this->*s.field = this->*s.field || o.*s.field;
    return *this;
}

// A display_order below 999 outweighs everything else: order 0 adds 10^10 and order 998 adds
// 2×10^7. Then come the permission weights (admin 100000, mute 5000, add 4000, invite 3000, 10 for
// each sending switch), and id/10^6 breaks ties in favour of higher ids. Example: order 5 with
// only admin and id 7 gives 9950000000 + 100000 + 0.000007.
double role_score(const Role& role) {
    const auto& p = role.permissions;
    double weight = (p.is_admin ? 100000 : 0) + (p.can_mute ? 5000 : 0) + (p.can_add_members ? 4000 : 0) +
                    (p.can_invite ? 3000 : 0);
    for (bool sending : {p.can_send_messages, p.can_send_photos, p.can_send_voice, p.can_use_emojis,
                         p.can_use_stickers, p.can_use_music})
        weight += sending ? 10 : 0;
    const double manual = role.display_order < 999 ? double(1000 - role.display_order) * 10000000.0 : 0.0;
    return manual + weight + double(role.id) / 1000000.0;
}

json::object Access::to_json() const {
    json::object o = permissions.to_json();
    o["is_kicked"] = is_kicked;
    o["is_guest"] = is_guest;
    o["is_member"] = member;
    o["is_group_admin"] = is_admin;
    return o;
}

// Returns nullopt when the user has no row for the group; is_creator compares the group's
// creator_id with the user.
std::optional<Membership> membership(store::Connection& c, std::int64_t group_id, std::int64_t user_id) {
    const auto r = c.exec(
        "SELECT m.status, m.is_admin, g.creator_id FROM chat_group_members m JOIN chat_groups g ON g.id = m.group_id "
        "WHERE m.group_id = $1 AND m.user_id = $2",
        group_id, user_id);
    if (r.empty()) return std::nullopt;
    const auto& row = r.first();
    return Membership{row.text("status"), row.integer("is_admin") != 0, row.integer("creator_id") == user_id};
}

bool group_exists(store::Connection& c, std::int64_t group_id) {
    return !c.exec("SELECT 1 FROM chat_groups WHERE id = $1", group_id).empty();
}

std::vector<Role> roles_of_group(store::Connection& c, std::int64_t group_id) {
    std::vector<Role> roles;
    for (const auto& r : c.exec("SELECT * FROM chat_group_roles WHERE group_id = $1", group_id).rows)
        roles.push_back(role_from_row(r));
    // Highest score first, which is also the order shown to clients and searched for the default
    // role.
    std::sort(roles.begin(), roles.end(), [](const Role& a, const Role& b) { return role_score(a) > role_score(b); });
    return roles;
}

Access access_of(store::Connection& c, std::int64_t group_id, std::int64_t user_id) {
    Access a;
    a.permissions = none();
    const auto m = membership(c, group_id, user_id);
    // A member who is not active gets no permissions. Status 'kicked' sets is_kicked; no row, or
    // any other status, sets is_guest.
    if (!m || m->status != "active") {
        a.is_kicked = m && m->status == "kicked";
        a.is_guest = !a.is_kicked;
        return a;
    }
    a.member = true;
    const auto roles = roles_of_group(c, group_id);
    std::vector<const Role*> mine;
    for (const auto& r : c.exec("SELECT role_id FROM chat_member_roles WHERE group_id = $1 AND user_id = $2 "
                                "ORDER BY role_id",
                                group_id, user_id)
                              .rows) {
        const auto id = r.integer("role_id");
        a.role_ids.push_back(id);
        // A held role id with no matching role in this group is still listed in role_ids but adds
        // no permissions.
        for (const auto& role : roles)
            if (role.id == id) mine.push_back(&role);
    }
    if (!mine.empty()) {
        for (const auto* r : mine) a.permissions |= r->permissions;
    } else {
        const auto base = std::find_if(roles.begin(), roles.end(), [](const Role& r) { return r.is_default; });
        // With no held role, the first default role in score order applies; if the group has no
        // default role, the struct's default values apply.
        a.permissions = base != roles.end() ? base->permissions : RolePermissions{};
    }
    a.is_admin = m->is_admin || m->is_creator || a.permissions.is_admin;
    // Admin status from the member flag, from being the creator, or from a role grants every
    // switch.
    if (a.is_admin) a.permissions = RolePermissions::all();
    return a;
}

std::vector<std::int64_t> active_members(store::Connection& c, std::int64_t group_id) {
    std::vector<std::int64_t> ids;
    for (const auto& r : c.exec("SELECT user_id FROM chat_group_members WHERE group_id = $1 AND status = 'active' "
                                "ORDER BY user_id",
                                group_id)
                              .rows)
        ids.push_back(r.integer("user_id"));
    return ids;
}

// Two queries serve the whole group instead of calling identity_of once per user. Every member
// row, whatever its status, gets an entry, and a member who holds no role gets an empty Identity.
std::map<std::int64_t, Identity> identities(store::Connection& c, std::int64_t group_id) {
    const auto roles = roles_of_group(c, group_id);
    std::map<std::int64_t, std::vector<const Role*>> held;
    for (const auto& r : c.exec("SELECT user_id, role_id FROM chat_member_roles WHERE group_id = $1", group_id).rows)
        for (const auto& role : roles)
            if (role.id == r.integer("role_id")) held[r.integer("user_id")].push_back(&role);
    std::map<std::int64_t, Identity> out;
    for (const auto& r : c.exec("SELECT user_id FROM chat_group_members WHERE group_id = $1", group_id).rows) {
        const auto id = r.integer("user_id");
        // operator[] inserts an empty list for a member who holds no role, and top_role then
        // returns null.
        const Role* top = top_role(held[id]);
        out[id] = Identity{top ? std::optional<Role>(*top) : std::nullopt};
    }
    return out;
}

// Uses the same role_score ranking as identities, but reads only this user's roles.
Identity identity_of(store::Connection& c, std::int64_t group_id, std::int64_t user_id) {
    std::vector<Role> held;
    for (const auto& r : c.exec("SELECT r.* FROM chat_group_roles r JOIN chat_member_roles m ON m.role_id = r.id "
                                "WHERE m.group_id = $1 AND m.user_id = $2",
                                group_id, user_id)
                              .rows)
        held.push_back(role_from_row(r));
    std::vector<const Role*> ptrs;
    for (const auto& r : held) ptrs.push_back(&r);
    const Role* top = top_role(ptrs);
    return Identity{top ? std::optional<Role>(*top) : std::nullopt};
}

// Each group gets a fresh random hash; because invite_hash is UNIQUE, a repeated value makes the
// group insert fail.
std::string new_invite_hash() { return zn::auth::random_hex(12); }

// Returns false if the user is already active. A former member's row, left or kicked, is made
// active again with a new joined_at and no left_at, and its is_admin value is kept.
bool add_member(store::Connection& c, std::int64_t group_id, std::int64_t user_id, std::int64_t now) {
    const auto m = membership(c, group_id, user_id);
    if (m && m->status == "active") return false;
    if (m)
        c.exec("UPDATE chat_group_members SET status = 'active', joined_at = $3, left_at = NULL "
               "WHERE group_id = $1 AND user_id = $2",
               group_id, user_id, now);
    else
        c.exec("INSERT INTO chat_group_members (group_id, user_id, is_admin, status, joined_at) "
               "VALUES ($1, $2, 0, 'active', $3)",
               group_id, user_id, now);
    return true;
}

std::int64_t create_group(store::Connection& c, const NewGroup& g, std::int64_t now) {
    const auto id = c.exec("INSERT INTO chat_groups (name, description, photo_url, creator_id, invite_hash, created_at) "
                           "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
                           g.name, g.description, g.photo_url.empty() ? std::string(kDefaultGroupPhoto) : g.photo_url,
                           g.creator_id, new_invite_hash(), now)
                        .first()
                        .integer("id");
    // The creator is inserted as admin before the loop, and the loop skips them. A duplicate in
    // members gets false from add_member on its second appearance.
    c.exec("INSERT INTO chat_group_members (group_id, user_id, is_admin, status, joined_at) VALUES ($1, $2, 1, 'active', $3)",
           id, g.creator_id, now);
    for (const auto member : g.members)
        if (member != g.creator_id) add_member(c, id, member, now);
    return id;
}

std::optional<std::int64_t> group_of_hash(store::Connection& c, std::string_view hash) {
    // An empty hash never matches any group.
    if (hash.empty()) return std::nullopt;
    const auto r = c.exec("SELECT id FROM chat_groups WHERE invite_hash = $1", std::string(hash));
    if (r.empty()) return std::nullopt;
    return r.first().integer("id");
}

}  // namespace zn::features::groups
