/*
 * Serves the chat REST endpoints and the guarded download of temporary relayed media, all behind
 * the signed-in guards given to install_routes. Each handler reads the caller's id from the
 * request, validates path, query or body input, then does its database work inside a single
 * store::with_read, with_write or with_connection block. Access checks go through viewer_of and
 * visible_message, so a message or conversation the caller may not read answers 404 or 403 instead
 * of data. Socket notifications through ctx->deliver are sent only after the database block has
 * returned. install builds the shared Context once and hands it to these routes, the realtime
 * handlers, the suspended-rooms feature and the groups conversation hook.
 */
#include "features/chat/routes.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "features/chat/conversations.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/media_sources.hpp"
#include "features/chat/payload.hpp"
#include "features/chat/realtime.hpp"
#include "features/chat/store.hpp"
#include "features/chat/suspended_rooms.hpp"
#include "http/json_body.hpp"
#include "http/static_files.hpp"
#include "http/response.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace json = boost::json;
using http::Error;

namespace {

constexpr std::int64_t kMaxHistoryLimit = 10000;  // teleport asks for offset + 15 from the newest
// 72 hours in milliseconds, 72 * 3600 * 1000 = 259,200,000; passed to Context alongside the
// TempMedia folder in install().
constexpr std::int64_t kTempMediaTtlMs = 72LL * 3600 * 1000;

// One answer holds at most "chat.history_max_bytes" of message text (see history()).
http::Response history_page(const Context& ctx, const http::Request& req, const Room& room) {
    // The caller must be able to read the room; being able to write is not needed, so former group
    // members can still page through what their Viewer window lets them see.
    const auto me = user_id_of(req);
    const auto limit = http::query_int(req, "limit", 100, kMaxHistoryLimit);
    // The offset is capped at half of kNoLimit, and history() adds limit + 1 to the limit it sends
    // to SQL.
    const auto offset = http::query_int(req, "offset", 0, kNoLimit / 2);
    const auto page = store::with_read(ctx.s.db, [&](store::Connection& c) {
        const auto viewer = viewer_of(c, room, me);
        // Answers 403 here, whereas the clear route answers 404 for the same unreadable
        // conversation.
        if (!viewer.can_read) throw Error(403, "No participas en esta conversación.", "NOT_PARTICIPANT");
        return history(c, room, viewer, limit, offset, ctx.s.config.integer("chat.history_max_bytes"));
    });
    return http::json_ok({{"messages", page.messages}, {"hasMore", page.has_more}});
}

// The message, when the caller can see it; else 404 (unknown and hidden look the same).
StoredMessage visible_or_404(store::Connection& c, std::int64_t id, std::int64_t me) {
    // visible_message returns nothing both for an unknown id and for one outside the caller's
    // window, so the two cases cannot be told apart from the reply.
    auto m = visible_message(c, id, me);
    if (!m) throw Error(404, "El mensaje no existe.", "MESSAGE_NOT_FOUND");
    return *m;
}

}  // namespace

void install_routes(const std::shared_ptr<Context>& ctx, RouteTable& router, const std::vector<http::Middleware>& guards) {
    // Every route is wrapped in the same guard chain, so user_id_of inside a handler runs only
    // after the guards have accepted the request.
    const auto add = [&](const char* method, const char* path, http::Handler h) {
        router.add(method, path, http::chain(guards, std::move(h)));
    };

    add("GET", "/app/api/chat/history/:partnerId", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto partner = http::path_id(req, "partnerId");
        // Rejected before a room key is built, since direct_room needs two distinct users.
        if (partner == me) throw Error(400, "No puedes conversar contigo mismo.", "SELF_CONVERSATION");
        return history_page(*ctx, req, *parse_room(direct_room(me, partner)));
    });
    add("GET", "/app/api/chat/history/group/:groupId", [ctx](http::Request& req) {
        // No self check is needed for groups; whether the caller may read is decided in
        // history_page.
        return history_page(*ctx, req, *parse_room(group_room(http::path_id(req, "groupId"))));
    });

    // Only the author deletes a message; every participant's sockets hear "message_deleted".
    add("DELETE", "/app/api/chat/messages/:messageId", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "messageId");
        const auto members = store::with_write(ctx->s.db, [&](store::Connection& c) {
            // Only a message the caller can see may be deleted, and an invisible one looks missing
            // rather than forbidden.
            const auto m = visible_or_404(c, id, me);
            if (m.sender_id != me) throw Error(403, "Solo puedes eliminar tus propios mensajes.", "NOT_AUTHOR");
            delete_message(c, id);
            // Recipients are read inside the same write block, before it ends, from the room of
            // the message that was just removed.
            return participants(c, m.room);
        });
        // Sent after the write block has finished, so sockets hear only about a deletion whose
        // database work has completed.
        ctx->deliver(members, "message_deleted", json::object{{"messageId", id}});
        return http::json_ok();
    });

    // Deletes a direct conversation for the caller, or for both ("chat_cleared" to the partner).
    add("DELETE", "/app/api/chat/private/:userId", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto partner = http::path_id(req, "userId");
        if (partner == me) throw Error(400, "No puedes conversar contigo mismo.", "SELF_CONVERSATION");
        const auto room = *parse_room(direct_room(me, partner));
        // deleteForBoth removes every message of the room for both users; without it only the
        // caller's clear point moves.
        const bool both = http::query_flag(req, "deleteForBoth");
        store::with_write(ctx->s.db, [&](store::Connection& c) {
            // A conversation the caller cannot read is reported as missing rather than forbidden.
            if (!viewer_of(c, room, me).can_read) throw Error(404, "La conversación no existe.", "NOT_FOUND");
            if (both) clear_for_everyone(c, room.key);
            else clear_for(c, room.key, me);
        });
        // Only the partner is told; the caller learns the result from this response.
        if (both) ctx->deliver({partner}, "chat_cleared", json::object{{"roomName", room.key}, {"userId", me}});
        return http::json_ok();
    });

    // The photos, videos and voice notes exchanged in a direct conversation (its information page).
    add("GET", "/app/api/chat/media/private/:userId", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto partner = http::path_id(req, "userId");
        if (partner == me) throw Error(400, "No puedes conversar contigo mismo.", "SELF_CONVERSATION");
        const auto room = *parse_room(direct_room(me, partner));
        const auto media = store::with_read(ctx->s.db, [&](store::Connection& c) {
            // At most 500 items; conversation_media returns an empty array when the caller cannot
            // read, so this route never answers 403.
            return conversation_media(c, room, viewer_of(c, room, me), 500);
        });
        return http::json_ok({{"media", media}});
    });

    // Toggles the caller's reaction with this emoji.
    add("POST", "/app/api/chat/messages/:messageId/react", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "messageId");
        const auto body = http::parse_json_object(req);
        const auto emoji = http::text_field(body, "emoji");
        // The length is counted in bytes of the decoded string, so multi-byte emoji count several
        // each.
        if (emoji.empty() || emoji.size() > 200) throw Error(400, "Falta el emoji.", "INVALID_EMOJI");
        // outside_media returns a message when the text is refused, and that message becomes the
        // 400 text.
        if (const auto outside = outside_media(emoji)) throw Error(400, *outside, "OUTSIDE_MEDIA");
        const bool added = store::with_write(ctx->s.db, [&](store::Connection& c) {
            const auto m = visible_or_404(c, id, me);
            // Readers who are no longer members may see the message but cannot react to it.
            if (!viewer_of(c, m.room, me).can_write)
                throw Error(403, "Ya no participas en esta conversación.", "NOT_PARTICIPANT");
            // The reaction key is message, user and emoji, so deleting one row means the reaction
            // existed and the toggle ends as "removed" without an insert.
            if (c.exec("DELETE FROM chat_reactions WHERE message_id = $1 AND user_id = $2 AND emoji = $3", id, me, emoji)
                    .changes > 0)
                return false;
            c.exec("INSERT INTO chat_reactions (message_id, conversation, user_id, emoji, created_at) VALUES ($1, $2, $3, $4, $5)",
                   id, m.room.key, me, emoji, store::now_ms());
            return true;
        });
        return http::json_ok({{"action", added ? "added" : "removed"}});
    });

    add("GET", "/app/api/chat/messages/:messageId/reactions", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "messageId");
        const auto record = store::with_read(ctx->s.db, [&](store::Connection& c) {
            const auto m = visible_or_404(c, id, me);
            // message_record builds the full JSON record with per-emoji counts and is_mine for the
            // caller; only its reactions field is sent back.
            return message_record(c, m.room, id, me);
        });
        return http::json_ok({{"reactions", record.at("reactions")}});
    });

    add("GET", "/app/api/chat/messages/:messageId/reactions/details", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "messageId");
        const auto users = store::with_read(ctx->s.db, [&](store::Connection& c) {
            // Called for its 404 only; the returned message is not needed afterwards.
            visible_or_404(c, id, me);
            json::array out;
            // Lists each user's reactions one by one, oldest first, with ties broken by user id so
            // the order stays stable.
            for (const auto& r : c.exec("SELECT r.user_id, u.username, u.profile_pic_url, r.emoji, r.created_at "
                                        "FROM chat_reactions r JOIN users u ON u.id = r.user_id "
                                        "WHERE r.message_id = $1 ORDER BY r.created_at, r.user_id",
                                        id)
                                  .rows)
                out.push_back(json::object{{"user_id", r.integer("user_id")},
                                           {"username", r.text("username")},
                                           {"profile_pic_url", r.text("profile_pic_url")},
                                           {"emoji", r.text("emoji")},
                                           {"created_at", store::iso8601(r.integer("created_at"))}});
            return out;
        });
        return http::json_ok({{"users", users}});
    });

    // Teleport: how many newer messages lie after this one in its conversation.
    add("GET", "/app/api/chat/messages/:messageId/context", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "messageId");
        const auto found = store::with_read(ctx->s.db, [&](store::Connection& c) -> std::optional<json::object> {
            // Unlike visible_or_404, a missing or hidden message does not throw here; it becomes
            // the success false answer below.
            const auto m = visible_message(c, id, me);
            if (!m) return std::nullopt;
            const auto viewer = viewer_of(c, m->room, me);
            // newer_count counts the messages after this one that the caller can still see; for
            // example, if ids 41 to 55 remain visible after message 40, offsetNeeded is 15.
            json::object o{{"offsetNeeded", newer_count(c, m->room, viewer, id)}, {"roomName", m->room.key}};
            if (m->room.group_id) o["groupId"] = *m->room.group_id;
            else o["partnerId"] = m->room.partner_of(me);
            return o;
        });
        // A deleted (or never visible) message answers success false, which the page shows as such.
        if (!found) return http::json_response(200, json::object{{"success", false}, {"message", "El mensaje original fue eliminado."}});
        return http::json_ok(*found);
    });

    add("GET", "/app/api/chat/conversations", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        // Default of 20 and bound of 100 are passed to query_int; the cursor is forwarded as raw
        // text to list_conversations.
        const auto limit = http::query_int(req, "limit", 20, 100);
        std::optional<std::string> cursor;
        if (auto v = req.query_param("cursor")) cursor = std::string(*v);
        const auto page = store::with_read(ctx->s.db, [&](store::Connection& c) {
            return list_conversations(c, me, limit, cursor, store::now_ms());
        });
        return http::json_ok({{"conversations", page.conversations},
                              {"next_cursor", page.next_cursor ? json::value(*page.next_cursor) : json::value(nullptr)}});
    });

    add("GET", "/app/api/chat/search", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        std::string q(req.query_param("q").value_or(""));
        // Long queries are cut to 200 bytes before searching.
        if (q.size() > 200) q.resize(200);
        // Empty or blank queries return an empty list without touching the database.
        if (q.find_first_not_of(" \t") == std::string::npos) return http::json_ok({{"conversations", json::array{}}});
        const auto found = store::with_read(ctx->s.db, [&](store::Connection& c) {
            return search_conversations(c, me, q, store::now_ms());
        });
        return http::json_ok({{"conversations", found}});
    });

    // Per-user mute of a conversation ("8h", "1w" or "always"); `is_muted` of the list follows it and a
    // muted conversation sends no "new_message" notification.
    const auto muted_room = [ctx](const http::Request& req, std::optional<std::int64_t> target, std::string_view type) {
        const auto me = user_id_of(req);
        // A missing targetId or any type other than group or private is rejected before any
        // lookup.
        if (!target || (type != "group" && type != "private"))
            throw Error(400, "Indica la conversación (targetId y type group o private).", "INVALID_TARGET");
        if (type == "private" && *target == me) throw Error(400, "No puedes conversar contigo mismo.", "SELF_CONVERSATION");
        const auto room = *parse_room(type == "group" ? group_room(*target) : direct_room(me, *target));
        // Muting needs read access only, so former group members may still mute or unmute.
        const bool readable = store::with_connection(ctx->s.db, [&](store::Connection& c) { return viewer_of(c, room, me).can_read; });
        if (!readable) throw Error(404, "La conversación no existe.", "NOT_FOUND");
        return room;
    };
    const auto query_target = [](const http::Request& req) {
        // An absent or unparsable targetId becomes nullopt, which muted_room rejects with
        // INVALID_TARGET.
        const auto v = req.query_param("targetId");
        return v ? http::parse_id(*v) : std::nullopt;
    };
    add("GET", "/app/api/chat/mute-check", [ctx, muted_room, query_target](http::Request& req) {
        const auto room = muted_room(req, query_target(req), req.query_param("type").value_or(""));
        const bool muted = store::with_connection(ctx->s.db, [&](store::Connection& c) {
            return is_muted(c, room.key, user_id_of(req), store::now_ms());
        });
        return http::json_ok({{"isMuted", muted}});
    });
    add("POST", "/app/api/chat/mute", [ctx, muted_room](http::Request& req) {
        const auto body = http::parse_json_object(req);
        const auto room = muted_room(req, http::id_value(body, "targetId"), http::text_field(body, "type"));
        const auto duration = http::text_field(body, "duration");
        const auto now = store::now_ms();
        std::int64_t until = 0;
        // 8 hours is 28,800,000 ms and one week 604,800,000 ms after now; "always" uses
        // kMutedForever.
        if (duration == "8h") until = now + 8LL * 3600 * 1000;
        else if (duration == "1w") until = now + 7LL * 24 * 3600 * 1000;
        else if (duration == "always") until = kMutedForever;
        else throw Error(400, "Duración no válida (8h, 1w o always).", "INVALID_DURATION");
        store::with_write(ctx->s.db, [&](store::Connection& c) { set_muted(c, room.key, user_id_of(req), until); });
        return http::json_ok();
    });
    add("DELETE", "/app/api/chat/unmute", [ctx, muted_room, query_target](http::Request& req) {
        const auto room = muted_room(req, query_target(req), req.query_param("type").value_or(""));
        // Unmuting stores no end time at all, rather than a time in the past.
        store::with_write(ctx->s.db, [&](store::Connection& c) { set_muted(c, room.key, user_id_of(req), std::nullopt); });
        return http::json_ok();
    });

    // Temporary copies of relayed media: only for those who can see the message that carried them.
    // The pages send their bearer token with this request.
    add("GET", "/app/uploads/chat_temp/:file", [ctx](http::Request& req) {
        const auto me = user_id_of(req);
        const std::string file(req.param("file"));
        // For a name with no dot, rfind gives npos and substr keeps the whole name as the media
        // id.
        const auto dot = file.rfind('.');
        const auto media_id = file.substr(0, dot);
        // The file must exist in the temporary store and also have a chat_media row; the row
        // lookup only runs when the file was found.
        const auto path = ctx->media.find(file);
        const bool allowed = path && store::with_connection(ctx->s.db, [&](store::Connection& c) {
            const auto r = c.exec("SELECT conversation, message_id FROM chat_media WHERE media_id = $1", media_id);
            if (r.empty()) return false;
            const auto room = parse_room(r.first().text("conversation"));
            if (!room) return false;
            const auto viewer = viewer_of(c, *room, me);
            const auto mid = r.first().opt_integer("message_id");
            // Media attached to a message needs that message visible to the caller; media with no
            // message_id, whether not yet sent or detached by delete_message, needs only read
            // access to the conversation.
            return mid ? viewer.sees(*mid) : viewer.can_read;
        });
        // A missing file, unknown media and a refused viewer all give the same 404.
        if (!allowed) throw Error(404, "El archivo no está disponible.", "MEDIA_NOT_FOUND");
        http::Response res;
        res.file = *path;
        res.set_header("Content-Type", std::string(http::mime_type(*path)));
        // The response is marked private and not stored, and its declared type is not to be
        // sniffed.
        res.set_header("Cache-Control", "private, no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        return res;
    });
}

void install(FeatureContext& feature) {
    const auto& s = feature.services;
    // One Context is shared through shared_ptr by every route and realtime handler installed
    // below.
    auto ctx = std::shared_ptr<Context>(new Context{s, feature.io, TempMedia(s.data_dir / "chat_temp"), kTempMediaTtlMs});
    install_routes(ctx, feature.router, feature.guards.signed_in);
    install_messages_realtime(ctx, feature.realtime);
    install_media_realtime(ctx, feature.realtime);
    install_signals_realtime(ctx, feature.realtime);
    install_suspended_rooms(ctx, feature);
    // The groups feature must have registered a GroupConversation hook, since the pointer returned
    // here is dereferenced without a check.
    provide_group_conversation(*feature.hooks.get<groups::GroupConversation>());
}

}  // namespace zn::features::chat
