/*
 * Builds a scripted demo world in a data folder that has no users yet. seed_demo hashes every
 * password before any write transaction, then, in one transaction, checks again that the folder is
 * empty, creates the accounts listed in demo::people(), and has a Seeder run follows, presence,
 * the group and the direct chats in that order. Messages from all conversations are gathered as
 * Scheduled entries, stable-sorted by time and written in that order, so message ids rise with
 * their timestamps and each reply finds its already-written parent by key. The returned object
 * gives the demo account's login, its friends and the group id.
 */
#include "admin/demo_seed.hpp"

#include <boost/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <map>

#include "admin/demo_world.hpp"
#include "auth/password.hpp"
#include "features/apps/catalogue.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/rooms.hpp"
#include "features/chat/store.hpp"
#include "features/groups/groups.hpp"
#include "features/notifications/notifications.hpp"
#include "features/presence/status.hpp"
#include "features/social/follows.hpp"
#include "features/users/users.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::admin {
namespace json = boost::json;

namespace {

// The demo script counts in minutes, while stored timestamps are in milliseconds.
constexpr std::int64_t kMinuteMs = 60'000;

// randombytes_uniform gives an index below the alphabet size with no modulo bias.
char pick(std::string_view alphabet) { return alphabet[randombytes_uniform(std::uint32_t(alphabet.size()))]; }

// Throws 409 NOT_EMPTY if any user exists; seed_demo calls it before hashing and again inside the
// write transaction.
void refuse_unless_empty(store::Connection& c) {
    if (c.exec("SELECT COUNT(*) AS n FROM users").first().integer("n") > 0)
        throw http::Error(409,
                          "La carpeta de datos ya tiene usuarios: el mundo de demostración solo se crea en una carpeta "
                          "nueva. No se ha cambiado nada.",
                          "NOT_EMPTY");
}

// One scripted message with the conversation it belongs to, so all conversations can be written
// in time order (message ids then follow the clock, as they would have).
struct Scheduled {
    // Not owned: points into the demo script or at the Seeder's notice_, so it must not outlive
    // either.
    const demo::Line* line = nullptr;
    std::string room;
    std::int64_t at = 0;
};

// Holds the connection, the time base and the ids by reference. ids_ is indexed by position in
// demo::people(), so ids_[demo::kDemo] is the demo account's id. seed_demo calls follows,
// presence, create_group and schedule_directs, then write for each message in time order.
class Seeder {
public:
    Seeder(store::Connection& c, std::int64_t now, const std::vector<std::int64_t>& ids)
        : c_(c), now_(now), ids_(ids) {}

    void follows() {
        const auto& people = demo::people();
        const auto follow = [&](int from, int to) {
            // A notification is written only when toggle_follow returns true; otherwise this pair
            // gets none.
            if (!features::social::toggle_follow(c_, ids_[from], ids_[to])) return;
            features::notifications::NewNotification n;
            n.recipient_id = ids_[to];
            n.type = "new_follower";
            n.sender_id = ids_[from];
            features::notifications::notify(c_, n);
        };
        // Older friendships first; the demo account has seen those notices, not the newer ones.
        for (int i = 1; i < int(people.size()); ++i)
            if (people[i].demo_saw_follow) follow(demo::kDemo, i), follow(i, demo::kDemo);
        // Marking everything read between the two passes leaves the older follow notices read and
        // the newer ones unread.
        features::notifications::mark_all_read(c_, ids_[demo::kDemo]);
        for (int i = 1; i < int(people.size()); ++i) {
            // In the newer pass, each remaining person follows the demo account, and the demo
            // account follows back only those marked friend_of_demo.
            if (people[i].demo_saw_follow) continue;
            follow(i, demo::kDemo);
            if (people[i].friend_of_demo) follow(demo::kDemo, i);
        }
    }

    void presence() {
        const auto& people = demo::people();
        for (std::size_t i = 0; i < people.size(); ++i) {
            const auto& p = people[i];
            // A person with a last game gets the app registered, a history entry and a current
            // app, all dated at the time it was played.
            if (p.last_game) {
                const auto played = ago(p.last_game->played_minutes_ago);
                features::apps::register_app(c_, p.last_game->package, p.last_game->name, "");
                features::apps::record_history(c_, ids_[i], p.last_game->package, p.last_game->name, played);
                features::presence::set_current_app(
                    c_, ids_[i], features::presence::CurrentApp{p.last_game->package, p.last_game->name, std::nullopt},
                    played);
            }
            // Runs for everyone, after any current app is set, so the last presence write is going
            // offline at seen_minutes_ago.
            features::presence::set_offline(c_, ids_[i], ago(p.seen_minutes_ago));
        }
    }

    std::int64_t create_group(std::vector<Scheduled>& out) {
        const auto& g = demo::group();
        features::groups::NewGroup ng;
        ng.name = g.name;
        ng.description = g.description;
        ng.creator_id = ids_[demo::kDemo];
        for (const int m : g.members) ng.members.push_back(ids_[m]);
        const auto at = ago(g.created_minutes_ago);
        const auto group_id = features::groups::create_group(c_, ng, at);
        const auto room = features::chat::group_room(group_id);
        // Every active member is opened as a participant of the group room, so write later finds
        // them as readers.
        for (const auto u : features::groups::active_members(c_, group_id)) features::chat::open_participant(c_, room, u);
        // The creation notice is the conversation's first message; it is read by everyone.
        notice_ = demo::say(demo::kDemo, g.created_minutes_ago, features::groups::kCreatedNotice);
        // notice_ is a member of the Seeder, so this pointer stays valid while the Seeder lives;
        // calling create_group again would overwrite it.
        out.push_back({&notice_, room, at});
        for (const auto& line : g.lines) out.push_back({&line, room, ago(line.minutes_ago)});
        return group_id;
    }

    // Each direct room pairs the demo account with d.with, and the scheduled lines point into
    // demo::directs().
    void schedule_directs(std::vector<Scheduled>& out) const {
        for (const auto& d : demo::directs()) {
            const auto room = features::chat::direct_room(ids_[demo::kDemo], ids_[d.with]);
            for (const auto& line : d.lines) out.push_back({&line, room, ago(line.minutes_ago)});
        }
    }

    // Stores the message as its author would send it, then lets everyone else read it (the demo
    // account leaves its unread tail alone) and adds the reactions.
    void write(const Scheduled& m) {
        // The room string came from group_room or direct_room, and parse_room turns it back into
        // the room value.
        const auto room = *features::chat::parse_room(m.room);
        const auto& line = *m.line;
        const auto sender = ids_[line.from];
        features::chat::NewMessage msg{room, sender, text_of(line), std::nullopt, {}};
        // reply_to names the key of an earlier line; keyed_.at throws if that line has not been
        // written yet, so the time order matters.
        if (!line.reply_to.empty()) {
            const auto& parent = keyed_.at(line.reply_to);
            msg.parent_message_id = parent.id;
            msg.extra = json::object{{"parent_username", demo::people()[parent.from].username},
                                     {"parent_content", parent.content},
                                     {"parent_author_id", ids_[parent.from]},
                                     {"parent_author_color", nullptr},
                                     {"parent_author_icon", nullptr}};
        }
        // The content is copied before msg is moved into insert_message.
        const auto content = msg.content;
        const auto id = features::chat::insert_message(c_, std::move(msg), m.at);
        // The history before the unread tail was read as it arrived; only the tail sets off what a
        // new message does (the notification in the bell), so the bell is not full of read entries.
        if (line.unread_by_demo) features::chat::after_message_sent(c_, room, sender, id, content, m.at);
        // Keyed lines are recorded after insertion so later replies can quote their id, author and
        // text.
        if (!line.key.empty()) keyed_[line.key] = Keyed{id, line.from, content};

        for (const auto reader : features::chat::participants(c_, room)) {
            // The sender is skipped, and so is the demo account for unread lines; every other
            // participant has read up to this message.
            if (reader == sender || (reader == ids_[demo::kDemo] && line.unread_by_demo)) continue;
            features::chat::advance_read(c_, room.key, reader, id);
            features::chat::after_direct_read(c_, room, reader);
        }
        // Each reaction is dated one minute after its message.
        for (const auto& r : line.reactions)
            c_.exec("INSERT INTO chat_reactions (message_id, conversation, user_id, emoji, created_at) "
                    "VALUES ($1, $2, $3, $4, $5)",
                    id, room.key, ids_[r.by], r.emoji, m.at + kMinuteMs);
    }

private:
    struct Keyed {
        std::int64_t id = 0;
        int from = 0;
        std::string content;
    };

    // For example, with now at 1,000,000,000 ms, 5 minutes ago is 999,700,000.
    std::int64_t ago(long minutes) const { return now_ - std::int64_t(minutes) * kMinuteMs; }

    std::string text_of(const demo::Line& line) const {
        // Only the first {demo} in a line is replaced, with the demo account's id and username in
        // the [M:id:name] form.
        static const std::string kDemoTag = "{demo}";
        std::string text = line.text;
        if (const auto at = text.find(kDemoTag); at != std::string::npos)
            text.replace(at, kDemoTag.size(),
                         "[M:" + std::to_string(ids_[demo::kDemo]) + ":" + demo::people()[demo::kDemo].username + "]");
        return text;
    }

    store::Connection& c_;
    std::int64_t now_;
    const std::vector<std::int64_t>& ids_;
    demo::Line notice_;
    std::map<std::string, Keyed> keyed_;
};

}  // namespace

std::string random_demo_password() {
    // The alphabets leave out characters that look alike, such as O, l, 0 and 1. The result has 12
    // characters: one capital, five lower-case letters, a hyphen, four digits and one symbol.
    static constexpr std::string_view kUpper = "ABCDEFGHJKLMNPQRSTUVWXYZ", kLower = "abcdefghijkmnopqrstuvwxyz",
                                      kDigits = "23456789", kSymbols = "!#%*?@";
    std::string p;
    p += pick(kUpper);
    for (int i = 0; i < 5; ++i) p += pick(kLower);
    p += '-';
    for (int i = 0; i < 4; ++i) p += pick(kDigits);
    p += pick(kSymbols);
    return p;
}

json::object seed_demo(const features::Services& s) {
    store::with_read(s.db, [](store::Connection& c) { refuse_unless_empty(c); });
    const auto& people = demo::people();
    const auto password = random_demo_password();
    // Hashing is slow: done before the write transaction. The other accounts get passwords nobody knows.
    std::vector<std::string> hashes;
    // Each account other than the demo one gets 24 random bytes as its secret, which is hashed and
    // never shown.
    for (std::size_t i = 0; i < people.size(); ++i) {
        std::string secret = password;
        if (i != demo::kDemo) {
            unsigned char raw[24];
            randombytes_buf(raw, sizeof raw);
            secret.assign(reinterpret_cast<const char*>(raw), sizeof raw);
        }
        hashes.push_back(zn::auth::hash_password(secret, s.hash_cost));
    }

    const auto now = store::now_ms();
    json::object out;
    store::with_write(s.db, [&](store::Connection& c) {
        // The check runs again inside the write transaction, because users could have been created
        // after the read check.
        refuse_unless_empty(c);
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < people.size(); ++i) {
            features::users::NewUser u;
            u.email = people[i].email;
            u.username = people[i].username;
            u.password_hash = hashes[i];
            ids.push_back(features::users::create_user(c, u));
        }
        Seeder seeder(c, now, ids);
        seeder.follows();
        seeder.presence();
        std::vector<Scheduled> messages;
        const auto group_id = seeder.create_group(messages);
        seeder.schedule_directs(messages);
        // stable_sort keeps the script order for messages at the same time, so the group's
        // creation notice stays before a line written in the same minute.
        std::stable_sort(messages.begin(), messages.end(), [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
        for (const auto& m : messages) seeder.write(m);

        json::array friends;
        // Starts at index 1, as the follow loops do, and lists only people marked friend_of_demo.
        for (std::size_t i = 1; i < people.size(); ++i)
            if (people[i].friend_of_demo) friends.push_back(json::string(people[i].username));
        out = json::object{{"email", people[demo::kDemo].email},
                           {"password", password},
                           {"userId", ids[demo::kDemo]},
                           {"username", people[demo::kDemo].username},
                           {"friends", std::move(friends)},
                           {"groupId", group_id}};
    });
    // out is filled inside the transaction; if the transaction throws, nothing is returned.
    return out;
}

}  // namespace zn::admin
