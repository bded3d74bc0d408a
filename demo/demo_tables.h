// The demo's tables: what each holds and how its sample rows are made.
#pragma once

#include <string>

#include "engine/session.h"
#include "sample_text.h"

namespace dravel::demo {

// Database DB: B0 (with `b0_rows` rows), S0 to S11 and FIN.
void FillDb(Session& session, const std::string& alias, int b0_rows, Rng& rng);
// Database DBU: U90, U91, U900, Uspec, Uplan, UplanZ, Rasp1, RASP2, Rasp3,
// Dab, DSngr, DSwp, STUDENT, WEDOM, AUD and Tip.
void FillDbu(Session& session, const std::string& alias, Rng& rng);

// Archive folders: the DB folder holds B0, the DBU folder RASP1, RASP2,
// RASP3, U90, U91, DSNGR and aud.
void FillDbArchive(Session& session, const std::string& alias, int b0_rows, Rng& rng);
void FillDbuArchive(Session& session, const std::string& alias, Rng& rng);

}  // namespace dravel::demo
