// Builds a working directory for the server with the demo's tables and no
// rows: the start of a real installation.
#pragma once

#include <filesystem>

namespace dravel::demo {

// Makes in `dir` (created when missing) what is missing of: dir.txt (the
// absolute DB and DBU folders, each ending in "/"), engine.conf (DB=DB/,
// DBU=DBU/), an empty Registr.txt and List.txt, the databases DB/ and DBU/
// with all 30 tables, and archive folder 1 of each with its tables, every
// table without rows. What exists already (a text file, a database file) is
// kept as it is, so running it again changes nothing. Sets the process-wide
// aliases while it works and resets them after. Throws Error on failure.
void BuildEmpty(const std::filesystem::path& dir);

}  // namespace dravel::demo
