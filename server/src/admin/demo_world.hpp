#pragma once
// The made-up world that `admin seed-demo` writes into a new data folder: who the demo account's
// friends are, what they played, and what they said to each other over the last few days.
//
// People are referred to by their index in `people()`; index 0 is the demo account. Times are
// minutes before the moment of seeding. Message keys let a later message answer or react to an
// earlier one.
#include <optional>
#include <string>
#include <vector>

namespace zn::admin::demo {

inline constexpr int kDemo = 0;
inline constexpr const char* kDemoEmail = "demo@zephyrnest.local";

struct Game {
    std::string package, name;
    long played_minutes_ago = 0;
};

struct Person {
    std::string username, email;
    std::optional<Game> last_game;
    long seen_minutes_ago = 0;       // offline since
    bool friend_of_demo = true;      // mutual follow with the demo account
    bool demo_saw_follow = true;     // the demo account already read the "new follower" notice
};

struct Reaction {
    int by = 0;
    std::string emoji;
};

struct Line {
    int from = 0;
    long minutes_ago = 0;
    std::string text;                 // "{demo}" stands for the demo account's mention tag
    std::string key;                  // optional name for answers and reactions
    std::string reply_to;             // key of the answered message, or empty
    std::vector<Reaction> reactions;
    bool unread_by_demo = false;      // the demo account has not read it yet (the conversation's tail)

    Line keyed(std::string k) const { auto l = *this; l.key = std::move(k); return l; }
    Line answering(std::string k) const { auto l = *this; l.reply_to = std::move(k); return l; }
    Line reacted(int person, std::string emoji) const { auto l = *this; l.reactions.push_back({person, std::move(emoji)}); return l; }
    Line unread() const { auto l = *this; l.unread_by_demo = true; return l; }
};

inline Line say(int from, long minutes_ago, std::string text) {
    Line l;
    l.from = from;
    l.minutes_ago = minutes_ago;
    l.text = std::move(text);
    return l;
}

struct Direct {
    int with = 0;
    std::vector<Line> lines;
};

struct Group {
    std::string name, description;
    std::vector<int> members;         // besides the demo account, who creates it
    long created_minutes_ago = 0;
    std::vector<Line> lines;
};

const std::vector<Person>& people();
const std::vector<Direct>& directs();
const Group& group();

}  // namespace zn::admin::demo
