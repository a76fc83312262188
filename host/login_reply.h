// The rule for the login reply, which has no keyword: it is taken once it holds its four
// fields and its address is whole, or the stream has rested.
#pragma once

#include <cstdint>
#include <string>

#include "core/connection.h"

namespace chat {

// A login reply whose address is still short of its four numbers waits this long for more.
constexpr uint32_t kLoginReplyQuietMs = 50;

// Takes the login reply at the front of the inbox once it holds its four fields and is due.
bool TakeLoginReply(Connection& connection, uint32_t now, std::string& reply);
// Milliseconds until TakeLoginReply would take the reply without new bytes; kNeverDue while
// it lacks fields or the inbox is empty (only the login's own limit ends such a reply).
uint32_t LoginReplyDueIn(const Connection& connection, uint32_t now);
// The peer closed before its reply held its four fields: nothing more can come.
bool LoginReplyCutShort(const Connection& connection);

}  // namespace chat
