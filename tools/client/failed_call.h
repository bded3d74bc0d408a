// What the user is told when a call fails on the server, which sends no
// reason: that the provider does not exist (with the name meant, when one is
// near), or else that the server's log has the reason.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>

#include "client/command_spec.h"
#include "client/server_calls.h"

namespace dravel::client {

// The message for `command`, given `args`, whose call failed with `failure`.
// For a command about a provider (its first argument) asks `server` for the
// provider names; when that fails too, says what it would have said without.
std::string FailedCallMessage(const CommandSpec& command, const CommandArgs& args, const CORBA::Exception& failure,
                              ServerCalls& server);

}  // namespace dravel::client
