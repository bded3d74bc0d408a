// Builds a working directory for the server with sample data.
#pragma once

#include <filesystem>

#include "platform/text_lines.h"

namespace dravel::demo {

// Fills `dir` (created when missing) with dir.txt (the absolute DB and DBU
// folders, each ending in "/"), engine.conf (DB=DB/, DBU=DBU/), Registr.txt,
// an empty List.txt, the databases DB/ and DBU/ with all 30 tables, and
// archive folder 1 of each (DB/1/ with B0; DBU/1/ with RASP1, RASP2, RASP3,
// U90, U91, DSNGR and aud). Existing databases there are replaced. The same
// arguments give the same data. Sets the process-wide aliases while it works
// and resets them after. Throws Error on failure.
void BuildDemo(const std::filesystem::path& dir, int b0_rows);

// Writes dir.txt, engine.conf (`engine_conf`), Registr.txt and an empty
// List.txt of the demo into `dir` (absolute). Throws Error.
void WriteWorkingTexts(const std::filesystem::path& dir, const TextLines& engine_conf);

}  // namespace dravel::demo
