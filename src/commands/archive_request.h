// The numbered archive and restore command of ProviderS0.
#pragma once

#include <string_view>

namespace dravel {

// Converts the archive number, then replaces the eight tables one after the
// other (ReplaceTableFiles); the first failure ends the request. Archive and
// restore requests run one at a time in the whole process, and on PostgreSQL
// one at a time over all servers of a database (the archive lock,
// engine/table_archive.h).
void RunArchiveRequest(std::string_view request_text);

}  // namespace dravel
