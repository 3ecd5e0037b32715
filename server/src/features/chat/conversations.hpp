#pragma once
// The user's conversation list (newest first, cursor pages) and conversation search.
//
// Paging: the first page fixes a snapshot (the newest message id at that moment); every page of
// the same listing orders conversations by their newest visible message at or before the snapshot,
// so pages neither skip nor repeat a conversation while new messages arrive. Conversations that
// move or appear after the snapshot reach the client through its realtime events. The cursor is
// opaque text; `next_cursor` is null when there are no more pages.
#include <boost/json/array.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace zn::features::chat {

struct ConversationPage {
    boost::json::array conversations;
    std::optional<std::string> next_cursor;
};

// Throws http::Error 400 for a cursor that cannot be read.
ConversationPage list_conversations(store::Connection& c, std::int64_t me, std::int64_t limit,
                                    const std::optional<std::string>& cursor, std::int64_t now);

// Conversations whose name matches `query`, and conversations holding a message that matches (the
// entry then shows the newest matching message, so opening it scrolls there). Newest first, at most 50.
boost::json::array search_conversations(store::Connection& c, std::int64_t me, const std::string& query, std::int64_t now);

}  // namespace zn::features::chat
