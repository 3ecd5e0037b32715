/*
 * Registers the chat group REST handlers, which read group state, join by invitation, create
 * groups, and clear or leave them. Each handler does its database work inside one store::with_read
 * or store::with_write call and returns plain values from it. Socket events are emitted only after
 * that call returns, from those values. Group ids pass through group_param, and readers are
 * checked against membership, which left and kicked users also pass. The group's conversation
 * (reads, clearing, notices, authors) is reached through the GroupConversation hook.
 */
#include "features/groups/routes.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <set>

#include "features/signed_in.hpp"
#include "features/groups/conversation.hpp"
#include "features/groups/groups.hpp"
#include "features/groups/photos.hpp"
#include "features/groups/recruitable.hpp"
#include "http/json_body.hpp"
#include "http/multipart.hpp"
#include "http/response.hpp"
#include "sio/server.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::groups {
namespace json = boost::json;
using http::Error;

namespace {

// An unparsable id and a missing group give the same 404, so a caller cannot tell them apart.
std::int64_t group_param(store::Connection& c, const http::Request& req) {
    const auto id = http::parse_id(req.param("groupId"));
    if (!id || !group_exists(c, *id)) throw Error(404, "El grupo no existe.", "GROUP_NOT_FOUND");
    return *id;
}

// Members and former members read the group's state; strangers get 403.
void require_reader(store::Connection& c, std::int64_t group_id, std::int64_t me) {
    if (!membership(c, group_id, me)) throw Error(403, "No perteneces a este grupo.", "NOT_MEMBER");
}

// Counts active members only; left and kicked rows do not count.
std::int64_t member_count(store::Connection& c, std::int64_t group_id) {
    return std::int64_t(active_members(c, group_id).size());
}

// An empty field counts as "[]". Anything that is not an array, or any element id_value rejects,
// refuses the whole list with 400. Repeats are dropped in first-seen order, so "[7,3,7]" gives 7,
// 3.
std::vector<std::int64_t> parse_member_ids(const std::string& text) {
    boost::system::error_code ec;
    const auto v = json::parse(text.empty() ? "[]" : text, ec);
    if (ec || !v.is_array()) throw Error(400, "La lista de miembros no es válida.", "INVALID_MEMBERS");
    std::vector<std::int64_t> ids;
    for (const auto& x : v.get_array()) {
        const auto id = http::id_value(&x);
        if (!id) throw Error(400, "La lista de miembros no es válida.", "INVALID_MEMBERS");
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    return ids;
}

}  // namespace

// Every route registered through add runs behind ctx.guards.signed_in first.
void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& io = ctx.io;
    // Fetched once and captured as a shared_ptr. Its members are filled by another feature during
    // install and are only called later, when requests arrive.
    const auto conversation = ctx.hooks.get<GroupConversation>();
    const auto add = [&](const char* method, const char* path, http::Handler h, http::RouteOptions o = {}) {
        ctx.router.add(method, path, http::chain(ctx.guards.signed_in, std::move(h)), std::move(o));
    };

    // Members and former members; anyone else only with the group's invitation (`hash`), as the
    // invitation dialog asks before joining. A stranger cannot tell the group exists.
    add("GET", "/app/api/chat/groups/info/:groupId", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        const auto group = store::with_read(s.db, [&](store::Connection& c) {
            const auto id = group_param(c, req);
            const auto hash = req.query_param("hash");
            // Any membership row passes, including left or kicked. Otherwise the hash must name
            // this very group: a valid hash of group 8 used on group 9 still gives the 404 of a
            // missing group.
            if (!membership(c, id, me) && (!hash || group_of_hash(c, *hash) != id))
                throw Error(404, "El grupo no existe.", "GROUP_NOT_FOUND");
            const auto g = c.exec("SELECT id, name, description, photo_url FROM chat_groups WHERE id = $1", id).first();
            return json::object{{"id", id},
                                {"name", g.text("name")},
                                {"description", g.text("description")},
                                {"photo_url", g.text("photo_url")},
                                {"member_count", member_count(c, id)}};
        });
        return http::json_ok({{"group", group}});
    });

    add("GET", "/app/api/chat/groups/reads/:groupId", [&s, conversation](http::Request& req) {
        const auto me = user_id_of(req);
        const auto reads = store::with_read(s.db, [&](store::Connection& c) {
            const auto id = group_param(c, req);
            require_reader(c, id, me);
            // The caller needs a membership row first; the read positions themselves come from the
            // conversation hook.
            return conversation->reads(c, id);
        });
        return http::json_ok({{"reads", reads}});
    });

    add("GET", "/app/api/chat/groups/:groupId/my-permissions", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        // No membership check here. For a non-member, access_of gives permissions all off, so a
        // stranger gets an empty answer rather than 403.
        const auto access = store::with_read(s.db, [&](store::Connection& c) { return access_of(c, group_param(c, req), me); });
        return http::json_ok({{"permissions", access.to_json()}, {"my_role_ids", json::value_from(access.role_ids)}});
    });

    add("GET", "/app/api/chat/groups/:groupId/member-identity", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        const auto map = store::with_read(s.db, [&](store::Connection& c) {
            const auto id = group_param(c, req);
            require_reader(c, id, me);
            json::object out;
            // Keys are user ids turned into strings, since JSON keys are text. Without a top role,
            // colour, icon and role are all null. A top role with an empty icon still gives colour
            // and name, but a null icon.
            for (const auto& [user, identity] : identities(c, id)) {
                const auto& top = identity.top;
                out[std::to_string(user)] = json::object{
                    {"color", top ? json::value(top->color) : json::value(nullptr)},
                    {"icon", top && !top->icon.empty() ? json::value(top->icon) : json::value(nullptr)},
                    {"role", top ? json::value(json::object{{"name", top->name}, {"color", top->color}}) : json::value(nullptr)}};
            }
            return out;
        });
        return http::json_ok({{"identities", map}});
    });

    add("POST", "/app/api/chat/groups/join-by-hash", [&s, &io, conversation](http::Request& req) {
        const auto me = user_id_of(req);
        const auto hash = http::text_field(http::parse_json_object(req), "hash");
        struct Joined {
            std::int64_t group_id = 0;
            bool added = false;
            std::vector<std::int64_t> members;
            json::object details, member;
        };
        const auto j = store::with_write(s.db, [&](store::Connection& c) {
            Joined j;
            // The group comes only from the hash; the client sends no group id.
            const auto id = group_of_hash(c, hash);
            if (!id) throw Error(404, "La invitación no es válida o ha caducado.", "INVALID_INVITE");
            j.group_id = *id;
            // False when the caller was already active. member_joined and the reads below still
            // run; only the announcements depend on this flag.
            j.added = add_member(c, *id, me, store::now_ms());
            conversation->member_joined(c, *id, me);
            j.members = active_members(c, *id);
            const auto g = c.exec("SELECT name, description, photo_url FROM chat_groups WHERE id = $1", *id).first();
            j.details = json::object{{"groupId", *id},
                                     {"name", g.text("name")},
                                     {"photoUrl", g.text("photo_url")},
                                     {"description", g.text("description")},
                                     {"member_count", std::int64_t(j.members.size())}};
            // The announced entry starts from the conversation's author object, then its role
            // fields are overwritten with fixed values: plain member, no roles, white name, no
            // icon.
            j.member = conversation->author(c, me);
            j.member["id"] = me;
            j.member["role"] = "member";
            j.member["roles"] = json::array{};
            j.member["name_color"] = "#ffffff";
            j.member["role_icon"] = nullptr;
            j.member["is_active"] = true;
            return j;
        });
        // A repeat join emits nothing. j.members was read after add_member, so the joiner gets
        // these events too. permissions_updated goes out in a second loop, after every member was
        // sent the join and the new details.
        if (j.added) {
            for (const auto u : j.members) {
                io.emit_to_user(u, "member_status_change",
                                json::array{json::object{{"action", "join"}, {"groupId", j.group_id}, {"newMembers", json::array{j.member}}}});
                io.emit_to_user(u, "group_details_updated", json::array{j.details});
            }
            for (const auto u : j.members)
                io.emit_to_user(u, "permissions_updated", json::array{json::object{{"userId", me}, {"groupId", j.group_id}}});
        }
        return http::json_ok({{"groupId", j.group_id}});
    });

    add("POST", "/app/api/chat/groups/create", [&s, &io, conversation](http::Request& req) {
        const auto me = user_id_of(req);
        const auto form = http::parse_form(req);
        NewGroup g;
        g.creator_id = me;
        // Trimmed before the checks, so a name of only spaces is empty. The limits count bytes via
        // size(), not characters.
        g.name = http::trim(form.text("name"));
        g.description = http::trim(form.text("description"));
        if (g.name.empty()) throw Error(400, "El grupo necesita un nombre", "INVALID_NAME");
        if (g.name.size() > 100) throw Error(400, "El nombre del grupo es demasiado largo.", "INVALID_NAME");
        if (g.description.size() > 1000) throw Error(400, "La descripción es demasiado larga.", "INVALID_DESCRIPTION");
        g.members = parse_member_ids(form.text("members"));
        // The creator is dropped because create_group adds them itself as administrator.
        std::erase(g.members, me);
        const auto* photo = form.file("groupPhoto");
        // The picture is checked before anything is stored; it is written once the members are valid.
        if (photo && !picture_extension(photo->data))
            throw Error(400, "La foto del grupo debe ser PNG, JPEG, GIF o WebP.", "INVALID_PHOTO");
        if (photo && photo->data.size() > kMaxPhotoBytes) throw Error(400, "La foto del grupo supera los 8MB.", "PHOTO_TOO_LARGE");
        // One id that is not a friend refuses the whole request with 403 before anything is
        // stored.
        store::with_read(s.db, [&](store::Connection& c) {
            const auto allowed = recruitable_ids(c, me);
            for (const auto id : g.members)
                if (!allowed.contains(id))
                    throw Error(403, "Solo puedes añadir a tus amigos al grupo.", "NOT_RECRUITABLE");
        });
        // The picture is written only after every check. Without one, photo_url stays empty here.
        if (photo) g.photo_url = store_group_photo(s.data_dir / "uploads", photo->data);

        struct Created {
            std::int64_t id = 0;
            json::object notice;
            std::vector<std::int64_t> members;
        };
        const auto created = store::with_write(s.db, [&](store::Connection& c) {
            Created out;
            const auto now = store::now_ms();
            out.id = create_group(c, g, now);
            out.members = active_members(c, out.id);
            // The conversation opens with kCreatedNotice from the creator. After the transaction,
            // that notice is sent to every active member, creator included.
            out.notice = conversation->open(c, out.id, me, out.members, kCreatedNotice, now);
            return out;
        });
        for (const auto u : created.members) io.emit_to_user(u, "receive_message", json::array{created.notice});
        return http::json_ok({{"groupId", created.id}});
    }, {.upload = true, .head_guards = ctx.guards.signed_in});

    // Clears the group's history (for the caller; for everyone when the creator asks) and/or leaves
    // it. A member who leaves keeps reading the history up to that moment. The creator leaves only
    // by naming a successor (transfer-and-leave).
    add("DELETE", "/app/api/chat/group/:groupId", [&s, &io, conversation](http::Request& req) {
        const auto me = user_id_of(req);
        const bool for_everyone = http::query_flag(req, "deleteForEveryone"), leave = http::query_flag(req, "leaveGroup");
        struct Outcome {
            std::int64_t group_id = 0;
            bool cleared_all = false, left = false;
            std::vector<std::int64_t> members;  // active after the change
            json::object details;
        };
        const auto out = store::with_write(s.db, [&](store::Connection& c) {
            Outcome o;
            o.group_id = group_param(c, req);
            const auto m = membership(c, o.group_id, me);
            if (!m) throw Error(403, "No perteneces a este grupo.", "NOT_MEMBER");
            // Only an active creator is refused. A creator who is no longer active passes, and the
            // leave below does nothing.
            if (leave && m->is_creator && m->status == "active")
                throw Error(400, "Debes nombrar un sucesor antes de abandonar el grupo.", "SUCCESSOR_REQUIRED");
            // The creator with deleteForEveryone wipes the history for all. deleteForEveryone from
            // anyone else, or a call without leaveGroup, clears only the caller's copy. For
            // example, ?leaveGroup=1 alone leaves without clearing, while
            // ?deleteForEveryone=1&leaveGroup=1 from a member clears their copy and leaves.
            o.cleared_all = for_everyone && m->is_creator;
            if (o.cleared_all) conversation->clear_for_everyone(c, o.group_id);
            else if (for_everyone || !leave) conversation->clear_for(c, o.group_id, me);
            // Only an active member flips to left, stamped with left_at. Repeating the call for a
            // left or kicked member changes and announces nothing.
            if (leave && m->status == "active") {
                c.exec("UPDATE chat_group_members SET status = 'left', left_at = $3 WHERE group_id = $1 AND user_id = $2",
                       o.group_id, me, store::now_ms());
                conversation->member_left(c, o.group_id, me);
                o.left = true;
            }
            // Read after the update, so someone who just left is no longer in the list.
            o.members = active_members(c, o.group_id);
            const auto g = c.exec("SELECT name, description, photo_url FROM chat_groups WHERE id = $1", o.group_id).first();
            o.details = json::object{{"groupId", o.group_id},
                                     {"name", g.text("name")},
                                     {"photoUrl", g.text("photo_url")},
                                     {"description", g.text("description")},
                                     {"member_count", std::int64_t(o.members.size())}};
            return o;
        });
        // Only the other active members are told of the wipe.
        if (out.cleared_all)
            for (const auto u : out.members)
                if (u != me) io.emit_to_user(u, "chat_cleared", json::array{json::object{{"roomName", conversation->room(out.group_id)}, {"groupId", out.group_id}}});
        if (out.left) {
            // The leaver is added back so their own sockets also get the leave and permissions
            // events. group_details_updated goes only to the remaining members.
            auto told = out.members;
            told.push_back(me);
            for (const auto u : told)
                io.emit_to_user(u, "member_status_change",
                                json::array{json::object{{"action", "leave"}, {"userId", me}, {"groupId", out.group_id}}});
            for (const auto u : told)
                io.emit_to_user(u, "permissions_updated", json::array{json::object{{"userId", me}, {"groupId", out.group_id}}});
            for (const auto u : out.members) io.emit_to_user(u, "group_details_updated", json::array{out.details});
        }
        return http::json_ok();
    });

    add("GET", "/app/api/user/recruitable", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        const auto members = store::with_read(s.db, [&](store::Connection& c) { return recruitable_members(c, me); });
        return http::json_ok({{"members", members}});
    });
}

}  // namespace zn::features::groups
