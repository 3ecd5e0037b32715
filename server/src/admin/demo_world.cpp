/*
 * Holds the fixed demo world as function-local static tables, built once on first call and
 * returned by reference, so every caller reads the same data. People are named by their index in
 * people(), and the constants below must match that order. Times are minutes before seeding,
 * written with kHour and kDay. Each conversation list runs from oldest to newest, because
 * minutes_ago falls from one line to the next. Chained Line helpers (keyed, answering, reacted,
 * unread) link answers and reactions to earlier messages by key and mark the unread tail.
 */
#include "admin/demo_world.hpp"

namespace zn::admin::demo {

namespace {
// Each value is the position of that person in people(): Demo is 0, LunaGamer 1, up to Marta_RPG
// 6. If people() is reordered without renumbering these, messages, friends and group members move
// to other people.
constexpr int kLuna = 1, kKairo = 2, kSofi = 3, kNacho = 4, kValen = 5, kMarta = 6;
// Everything is counted in minutes, so kHour is 60 and kDay is 1440; for example, 2 * kDay + 3 *
// kHour is 2880 + 180 = 3060 minutes before seeding.
constexpr long kHour = 60, kDay = 24 * kHour;
}  // namespace

const std::vector<Person>& people() {
    // Fields follow Person in order: username, email, last game (package, display name, minutes
    // since played), minutes since last seen, friend of the demo account, and follow notice
    // already read. Valen is a friend whose follow notice is still unread, and Marta_RPG is not a
    // friend and has an unread notice.
    static const std::vector<Person> p = {
        {"Demo", kDemoEmail, std::nullopt, 2 * kDay, true, true},
        {"LunaGamer", "luna@zephyrnest.local", Game{"neonstrike", "Neón Strike", 35}, 20, true, true},
        {"Kairo", "kairo@zephyrnest.local", Game{"reinosdebruma", "Reinos de Bruma", 3 * kHour}, 2 * kHour, true, true},
        {"Sofi_Plays", "sofi@zephyrnest.local", Game{"astrokart", "Astro Kart", kDay}, 5 * kHour, true, true},
        {"NachoFPS", "nacho@zephyrnest.local", Game{"neonstrike", "Neón Strike", 50}, 45, true, true},
        {"Valen", "valen@zephyrnest.local", std::nullopt, 2 * kDay, true, false},
        {"Marta_RPG", "marta@zephyrnest.local", Game{"pixeltactics", "Pixel Tactics", 6 * kHour}, 4 * kHour, false,
         false},
    };
    return p;
}

const std::vector<Direct>& directs() {
    // Each entry is one conversation between the demo account and the person at `with`. A key such
    // as "fatal" names a line so that the later answering("fatal") line can point back to it. Only
    // Luna's last two lines and Nacho's single line are marked unread; Kairo and Sofi have no
    // unread messages.
    static const std::vector<Direct> d = {
        {kLuna,
         {
             say(kLuna, 2 * kDay + 3 * kHour, "¡Hola! ¿Te vienes esta noche a unas partidas de Neón Strike?"),
             say(kDemo, 2 * kDay + 2 * kHour + 50, "¡Claro! A las 22:00 me conecto 🎮"),
             say(kLuna, 2 * kDay + 2 * kHour + 45, "Genial, aviso a Nacho también"),
             say(kDemo, kDay + kHour, "Ayer jugamos fatal jajaja 😂").keyed("fatal"),
             say(kLuna, kDay + 55, "Lo del último round no cuenta 🙈").answering("fatal"),
             say(kDemo, kDay + 50, "Hoy revancha 💪").reacted(kLuna, "🔥"),
             say(kLuna, 40, "¿Has visto el nuevo mapa? Es enorme").unread(),
             say(kLuna, 38, "Te paso luego la info del torneo 👀").unread(),
         }},
        {kKairo,
         {
             say(kKairo, 3 * kDay, "Oye, ¿me ayudas con la misión del templo en Reinos de Bruma?"),
             say(kDemo, 3 * kDay - 5, "Sí, pero mañana, hoy estoy reventado"),
             say(kKairo, kDay + 5 * kHour, "Ya la pasé solo 😎").reacted(kDemo, "👏"),
             say(kDemo, kDay + 4 * kHour, "¡Crack! Entonces me debes una partida"),
         }},
        {kSofi,
         {
             say(kSofi, 6 * kHour, "¿Quién ganó anoche en Astro Kart?"),
             say(kDemo, 5 * kHour + 50, "Yo, obviamente 🏆").keyed("winner"),
             say(kSofi, 5 * kHour + 45, "Eso habrá que verlo 😏").answering("winner"),
             say(kSofi, 5 * kHour + 44, "Mañana carrera de revancha, sin excusas"),
         }},
        {kNacho,
         {
             say(kNacho, 25, "¿Te conectas? Nos falta uno para la ranked").unread(),
         }},
    };
    return d;
}

const Group& group() {
    // Fields follow Group: name, description, members other than the creating demo account,
    // minutes since creation, and lines. The group is created 3180 minutes ago, five minutes
    // before its first message at 3175. The last three lines are the unread tail, and "{demo}" in
    // one of them stands for the demo account's mention tag.
    static const Group g = {
        "Los Cracks",
        "Partidas, memes y estrategia 🎯",
        {kLuna, kKairo, kNacho},
        2 * kDay + 5 * kHour,
        {
            say(kLuna, 2 * kDay + 4 * kHour + 55, "¡Por fin un grupo! 🙌"),
            say(kKairo, 2 * kDay + 4 * kHour + 50, "Buenísimo, aquí organizamos las partidas"),
            say(kNacho, 2 * kDay + 4 * kHour + 40, "Yo me apunto a todo"),
            say(kDemo, kDay + 6 * kHour, "¿Torneo interno el viernes por la noche?")
                .keyed("torneo")
                .reacted(kLuna, "👍")
                .reacted(kNacho, "👍"),
            say(kKairo, kDay + 5 * kHour + 50, "Viernes perfecto, yo llevo las bebidas 🥤").answering("torneo"),
            say(kNacho, 60, "He subido de rango, ya soy diamante 💎").unread(),
            say(kLuna, 55, "{demo} ¿te encargas tú de las reglas del torneo?").unread(),
            say(kKairo, 50, "Apoyo, que Demo es el más serio del grupo 😂").unread(),
        },
    };
    return g;
}

}  // namespace zn::admin::demo
