// What the load touches: the rows each client edits, the rows all clients
// edit, the providers read in packets, the query texts sent, the workstation
// addresses announced and the archive requests. The coordinator prepares the
// working directory from it and the clients work from it, so both sides agree.
//
// Archive and restore rewrite B0, RASP1, RASP2, RASP3, U90, U91, DSNGR and
// aud. The edited tables (STUDENT in DBU, S1 in DB) are none of them, so every
// edit a client makes stays in its table whatever the archiver does; the
// archived tables are only read, and keep their row counts.
#pragma once

#include <array>
#include <string>

namespace dravel::stress {

// Rows each client edits alone: STUDENT rows P0 = kOwnRowBase + client *
// own_rows + k (0 <= k < own_rows), added before the server starts, through a
// provider whose text is replaced by a select of exactly those rows (edits go
// to the table named first after FROM).
inline constexpr int kOwnRowBase = 1000;
inline constexpr char kOwnAlias[] = "DBU";
inline constexpr char kOwnTable[] = "STUDENT";
inline constexpr char kOwnColumn[] = "FAM";        // VARCHAR(20): gets a value unique to each edit
inline constexpr char kOwnToggle[] = "BUDGET";     // BOOLEAN: flipped by each edit
inline constexpr char kOwnProvider[] = "ProvWEDOM";

// Rows every client edits: all rows of S1, through Provider1's own text.
inline constexpr char kSharedAlias[] = "DB";
inline constexpr char kSharedTable[] = "S1";
inline constexpr char kSharedColumn[] = "NAIM";  // VARCHAR(60)
inline constexpr char kSharedProvider[] = "Provider1";

// Each row's value before the first edit.
inline std::string InitialValue(int key) { return "init" + std::to_string(key); }

// The select of one client's own rows, in key order.
std::string OwnRowsSql(int client, int own_rows);
inline int FirstOwnRow(int client, int own_rows) { return kOwnRowBase + client * own_rows; }

// Providers read in packets. None of them is the target of a text
// replacement, so their text stays the default one.
struct PacketSource {
  const char* provider;
  const char* alias;
  const char* table;
};
inline constexpr std::array<PacketSource, 3> kPacketSources = {{
    {"AdHocProvider", "DB", "B0"},         // archived: rows replaced wholesale, count kept
    {"DataSetProvider3", "DBU", "Rasp3"},  // archived, and a read-only copy
    {"ProviderSTUDENT", "DBU", "STUDENT"}, // edited by every client meanwhile
}};

// Query texts sent by data requests and then fetched; the coordinator counts
// the rows each should give.
struct Replacement {
  const char* provider;
  const char* alias;
  const char* sql;
};
inline constexpr std::array<Replacement, 8> kReplacements = {{
    {"Provider2", "DB", "SELECT * FROM S2 WHERE FAK = 2"},
    {"Provider2", "DB", "SELECT KOD, NAIM\r\nFROM S2\r\nORDER BY KOD"},
    {"Provider8", "DB", "SELECT P0, GRUPPA FROM S8 WHERE KURS = 3 ORDER BY P0"},
    {"Provider3", "DB", "SELECT * FROM S3 WHERE KOD > 2"},
    {"ProvTip", "DBU", "SELECT * FROM Tip WHERE P0 <= 2"},
    {"DataSetProvider2", "DBU", "SELECT MAX(P0) FROM STUDENT"},
    {"ProvUspec", "DBU", "SELECT SSS, NAIM FROM Uspec WHERE SSS <> 2"},
    {"ProviderDab", "DBU", "SELECT FIO FROM Dab WHERE P0 BETWEEN 3 AND 8"},
}};

// Workstation announcements go to ProviderS0: one of the two codes followed by
// an address. These are addresses of the demo registry (or prefixes of
// several); the clients announce unregistered ones of their own besides.
inline constexpr std::array<const char*, 2> kCheckCodes = {"702467", "161226"};
inline constexpr std::array<const char*, 5> kKnownAddresses = {
    "127.0.0.1", "192.168.0.11", "192.168.0.1", "192.168.0.15", "192.168.0"};
inline constexpr char kCheckProvider[] = "ProviderS0";

// An unregistered address unique to one check of one client: at most 14
// characters, so the server keeps it whole, and unlike any registry line.
std::string UnregisteredAddress(int client, long sequence);

// The archiver's requests, in turn. The coordinator gives the working
// directory archive folders 1 and 2 with all eight tables.
inline constexpr std::array<const char*, 4> kArchiveTexts = {"+1", "-1", "+2", "-2"};
inline constexpr int kArchiveIntervalMs = 400;

}  // namespace dravel::stress
