// The tables of database DBU: curricula, disciplines, timetables, students
// and their marks.
#include <vector>

#include "demo_tables.h"
#include "platform/cp1251.h"
#include "table_writer.h"

namespace dravel::demo {
namespace {

// The same short helpers exist in db_tables.cpp; both sets sit in unnamed namespaces, so they
// don't clash when linked.
Variant Text(const char* utf8) { return Variant::String(W1251(utf8)); }
Variant Int(int v) { return Variant::Integer(v); }
// The cast would cut values beyond 16 bits; the largest passed in this file is 120, for MEST.
Variant Small(int v) { return Variant::SmallInt(static_cast<std::int16_t>(v)); }

// Has to agree with the three rows written out in MakeUspec and with the literal range 1 to 3 for
// SPECIALITY in MakeDab, neither of which uses this constant.
constexpr int kSpecialities = 3;
// The number of rows in STUDENT and also the upper bound of STUD in RASP2, DSngr and DSwp, so that
// each STUD there names a student that exists in DBU.
constexpr int kStudents = 30;
// Has to agree with the four rows of Rasp1, whose ZIKL numbers the plan lines use.
constexpr int kCycles = 4;
const char* const kGroups[] = {"ПМ-11", "ПМ-21", "ЭК-11", "ЭК-21", "ИВТ-11", "ИВТ-31"};

// The index range 0 to 5 is written for the six entries of kGroups and must follow a change of
// that list.
std::string Group(Rng& rng) { return W1251(kGroups[rng.Uniform(0, 5)]); }

// Gives the surname, a space and two initials without a space between them. Each initial is one
// byte, so the names must be in a one-byte encoding.
std::string Teacher(Rng& rng) {
  Person p = RandomPerson(rng);
  return p.surname + " " + p.name.substr(0, 1) + "." + p.patronymic.substr(0, 1) + ".";
}

// Stopping at day 28 makes any month valid. Passing the same year twice, as MakeDSwp does, fixes
// the year and leaves month and day random.
Variant Date(Rng& rng, int from_year, int to_year) {
  return Variant::Date(DayOf(rng.Uniform(from_year, to_year), rng.Uniform(1, 12), rng.Uniform(1, 28)));
}

void MakeRasp1(Session& s, const std::string& alias) {
  TableWriter t(s, alias, "Rasp1", {{"ZIKL", "INTEGER"}, {"NAIM", "VARCHAR(60)"}, {"SOKR", "VARCHAR(10)"}});
  t.Insert({Int(1), Text("Гуманитарный и социально-экономический цикл"), Text("ГСЭ")});
  t.Insert({Int(2), Text("Математический и естественнонаучный цикл"), Text("ЕН")});
  t.Insert({Int(3), Text("Общепрофессиональные дисциплины"), Text("ОПД")});
  t.Insert({Int(4), Text("Специальные дисциплины"), Text("СД")});
}

// RASP2: the pairs a client sends packed (student, discipline) and what the
// rest of a row holds.
void MakeRasp2(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "RASP2",
                {{"STUD", "INTEGER"}, {"DISC", "INTEGER"}, {"OCENKA", "SMALLINT"}, {"DATA", "DATE"},
                 {"PRIM", "VARCHAR(20)"}});
  for (int i = 0; i < 20; ++i) {
    // The pairs are drawn independently, so the same student and discipline can occur twice. PRIM
    // is null in about 14 of the 20 rows. DISC is a number here, while in Rasp3 and Uplan a column
    // of that name holds text.
    t.Insert({Int(rng.Uniform(1, kStudents)), Int(rng.Uniform(1, 15)), Small(rng.Uniform(2, 5)), Date(rng, 2023, 2024),
              rng.Chance(70) ? Variant::Null() : Text("пересдача")});
  }
}

void MakeRasp3(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "Rasp3",
                {{"DEN", "SMALLINT"}, {"PARA", "SMALLINT"}, {"GRUPPA", "VARCHAR(10)"}, {"DISC", "VARCHAR(60)"},
                 {"AUD", "VARCHAR(10)"}, {"PREP", "VARCHAR(40)"}});
  for (int day = 1; day <= 5; ++day) {
    for (int pair = 1; pair <= 3; ++pair) {
      // One lesson for each day and pair, 5 * 3 = 15 rows in all. AUD is joined from two numbers,
      // 2 and 17 giving "217"; since the second has two digits, the result has three.
      t.Insert({Small(day), Small(pair), Variant::String(Group(rng)), Variant::String(rng.Pick(Disciplines())),
                Variant::String(std::to_string(rng.Uniform(1, 4)) + std::to_string(rng.Uniform(10, 40))),
                Variant::String(Teacher(rng))});
    }
  }
}

void MakeU90(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "U90",
                {{"SSS", "INTEGER"}, {"GOD", "INTEGER"}, {"NAIM", "VARCHAR(60)"}, {"CHASOV", "INTEGER"},
                 {"UTVERZHDEN", "DATE"}});
  for (int speciality = 1; speciality <= kSpecialities; ++speciality) {
    for (int year = 2022; year <= 2024; ++year) {
      // One row for each speciality and year, 3 * 3 = 9. The year goes into GOD, into the name and
      // into the date, which falls in June of that year.
      t.Insert({Int(speciality), Int(year), Variant::String(W1251("Учебный план ") + std::to_string(year) + W1251(" г.")),
                Int(rng.Uniform(7000, 8600)), Variant::Date(DayOf(year, 6, rng.Uniform(1, 28)))});
    }
  }
}

void MakeU91(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "U91",
                {{"P0", "INTEGER"}, {"NAIM", "VARCHAR(80)"}, {"SOKR", "VARCHAR(15)"}, {"KAF", "VARCHAR(40)"}});
  // Five entries for the index range 0 to 4 below. The choice is random, so a chair need not suit
  // its discipline.
  const char* chairs[] = {"Кафедра высшей математики", "Кафедра истории", "Кафедра информатики",
                          "Кафедра экономики", "Кафедра иностранных языков"};
  int id = 1;
  // Ids follow the order of Disciplines() from 1, so reordering that list changes which name a
  // DISC number stands for. SOKR is the first six bytes and a dot; a shorter name is taken whole.
  for (const std::string& name : Disciplines()) {
    t.Insert({Int(id++), Variant::String(name), Variant::String(name.substr(0, 6) + "."), Text(chairs[rng.Uniform(0, 4)])});
  }
}

void MakeU900(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "U900",
                {{"SSS", "INTEGER"}, {"GOD", "INTEGER"}, {"SEM", "SMALLINT"}, {"DISC", "INTEGER"}, {"CHAS", "FLOAT"}});
  for (int speciality = 1; speciality <= kSpecialities; ++speciality) {
    for (int sem = 1; sem <= 4; ++sem) {
      // Writes 3 * 4 = 12 rows, one random discipline per semester, all for 2024, a year that U90
      // also has for each speciality.
      t.Insert({Int(speciality), Int(2024), Small(sem), Int(rng.Uniform(1, 15)), Variant::Double(rng.Uniform(36, 180))});
    }
  }
}

// SSS 1 to 3 carry the same codes and names as the first three rows of S2 in database DB, so a
// change here should be made there too.
void MakeUspec(Session& s, const std::string& alias) {
  TableWriter t(s, alias, "Uspec",
                {{"SSS", "INTEGER"}, {"KOD", "VARCHAR(10)"}, {"NAIM", "VARCHAR(80)"}, {"KVAL", "VARCHAR(40)"}});
  t.Insert({Int(1), Text("01.03.02"), Text("Прикладная математика и информатика"), Text("Бакалавр")});
  t.Insert({Int(2), Text("38.03.01"), Text("Экономика"), Text("Бакалавр")});
  t.Insert({Int(3), Text("09.03.01"), Text("Информатика и вычислительная техника"), Text("Бакалавр")});
}

// Uplan and UplanZ share their key (SSS, GOD, ZIKL, NN): a plan line and its
// assessment line.
void MakeUplans(Session& s, const std::string& alias, Rng& rng) {
  TableWriter plan(s, alias, "Uplan",
                   {{"SSS", "INTEGER"}, {"GOD", "INTEGER"}, {"ZIKL", "INTEGER"}, {"NN", "INTEGER"},
                    {"DISC", "VARCHAR(80)"}, {"LEK", "INTEGER"}, {"PRAK", "INTEGER"}, {"LAB", "INTEGER"},
                    {"EKZ", "BOOLEAN"}});
  // Both writers are open at once so that the loop can insert a plan line and its assessment line
  // with the same key in one step.
  TableWriter assessment(s, alias, "UplanZ",
                         {{"SSS", "INTEGER"}, {"GOD", "INTEGER"}, {"ZIKL", "INTEGER"}, {"NN", "INTEGER"},
                          {"SEM", "SMALLINT"}, {"ZACH", "BOOLEAN"}, {"KURSR", "BOOLEAN"}, {"PRIM", "VARCHAR(40)"}});
  for (int speciality = 1; speciality <= kSpecialities; ++speciality) {
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      // Two lines per cycle give 3 * 4 * 2 = 24 rows in each table. NN starts again at 1 in each
      // cycle, so it identifies a line only together with the other key columns.
      for (int nn = 1; nn <= 2; ++nn) {
        // Drawn once and used in both tables: EKZ gets the value and ZACH its opposite, so each
        // line ends in exactly one of the two. Two separate draws could give both or neither.
        bool exam = rng.Chance(50);
        plan.Insert({Int(speciality), Int(2024), Int(cycle), Int(nn), Variant::String(rng.Pick(Disciplines())),
                     Int(rng.Uniform(16, 54)), Int(rng.Uniform(0, 36)), Int(rng.Uniform(0, 18)), Variant::Boolean(exam)});
        assessment.Insert({Int(speciality), Int(2024), Int(cycle), Int(nn), Small(rng.Uniform(1, 8)), Variant::Boolean(!exam),
                           Variant::Boolean(rng.Chance(20)), rng.Chance(60) ? Variant::Null() : Text("по выбору")});
      }
    }
  }
}

void MakeDab(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "Dab",
                {{"P0", "INTEGER"}, {"FIO", "VARCHAR(60)"}, {"SPECIALITY", "INTEGER"}, {"BALL", "FLOAT"}, {"DATA", "DATE"},
                 {"ORIGINAL", "BOOLEAN"}});
  for (int id = 1; id <= 12; ++id) {
    Person p = RandomPerson(rng);
    // BALL runs from 150.0 to 300.0 with one decimal: 2374 becomes 237.4. The dates all fall in
    // July 2024.
    t.Insert({Int(id), Variant::String(p.surname + " " + p.name + " " + p.patronymic), Int(rng.Uniform(1, 3)),
              Variant::Double(rng.Uniform(1500, 3000) / 10.0), Variant::Date(DayOf(2024, 7, rng.Uniform(1, 28))),
              Variant::Boolean(rng.Chance(60))});
  }
}

void MakeDSngr(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "DSngr",
                {{"GRUPPA", "VARCHAR(10)"}, {"STUD", "INTEGER"}, {"DISC", "INTEGER"}, {"SEM", "SMALLINT"},
                 {"SROK", "DATE"}});
  for (int i = 0; i < 10; ++i) {
    // Group and student are drawn separately, so GRUPPA here need not be the group that STUDENT
    // has for the same number. SROK lies between September and December 2024.
    t.Insert({Variant::String(Group(rng)), Int(rng.Uniform(1, kStudents)), Int(rng.Uniform(1, 15)),
              Small(rng.Uniform(1, 8)), Variant::Date(DayOf(2024, rng.Uniform(9, 12), rng.Uniform(1, 28)))});
  }
}

void MakeDSwp(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "DSwp",
                {{"P0", "INTEGER"}, {"STUD", "INTEGER"}, {"DISC", "INTEGER"}, {"OCENKA", "SMALLINT"}, {"DATA", "DATE"},
                 {"PREP", "VARCHAR(40)"}});
  for (int id = 1; id <= 10; ++id) {
    // OCENKA starts at 3 here, whereas RASP2 also has 2.
    t.Insert({Int(id), Int(rng.Uniform(1, kStudents)), Int(rng.Uniform(1, 15)), Small(rng.Uniform(3, 5)),
              Date(rng, 2024, 2024), Variant::String(Teacher(rng))});
  }
}

void MakeStudent(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "STUDENT",
                {{"P0", "INTEGER"}, {"FAM", "VARCHAR(20)"}, {"IMA", "VARCHAR(15)"}, {"OTCH", "VARCHAR(20)"},
                 {"GRUPPA", "VARCHAR(10)"}, {"DR", "DATE"}, {"POL", "VARCHAR(1)"}, {"BUDGET", "BOOLEAN"},
                 {"PRIM", "MEMO TEXT(15)"}});
  for (int id = 1; id <= kStudents; ++id) {
    Person p = RandomPerson(rng);
    // POL comes from the generated person, so it agrees with the name rather than being drawn
    // again. About 70 in 100 rows have no PRIM.
    t.Insert({Int(id), Variant::String(p.surname), Variant::String(p.name), Variant::String(p.patronymic),
              Variant::String(Group(rng)), Date(rng, 2000, 2006), Variant::String(p.male ? W1251("М") : W1251("Ж")),
              Variant::Boolean(rng.Chance(70)), rng.Chance(70) ? Variant::Null() : Variant::String(Phrase(rng, 120))});
  }
}

void MakeWedom(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "WEDOM",
                {{"P0", "INTEGER"}, {"GRUPPA", "VARCHAR(10)"}, {"DISC", "INTEGER"}, {"SEM", "SMALLINT"},
                 {"DATA", "DATE"}, {"PREP", "VARCHAR(40)"}, {"ZAKR", "BOOLEAN"}});
  for (int id = 1; id <= 12; ++id) {
    // GRUPPA, DISC and SEM are independent draws, so no row is tied to a line of Uplan or U900.
    t.Insert({Int(id), Variant::String(Group(rng)), Int(rng.Uniform(1, 15)), Small(rng.Uniform(1, 8)),
              Date(rng, 2023, 2024), Variant::String(Teacher(rng)), Variant::Boolean(rng.Chance(50))});
  }
}

void MakeAud(Session& s, const std::string& alias, Rng& rng) {
  TableWriter t(s, alias, "AUD",
                {{"P0", "INTEGER"}, {"NOMER", "VARCHAR(10)"}, {"KORPUS", "VARCHAR(20)"}, {"MEST", "SMALLINT"},
                 {"TIP", "VARCHAR(20)"}});
  const char* kinds[] = {"Лекционная", "Компьютерный класс", "Лаборатория", "Семинарская"};
  for (int id = 1; id <= 10; ++id) {
    // Kept in a variable because two columns need it: building 2 with 31 gives NOMER "231" and
    // KORPUS "Корпус 2". Numbers can repeat between rows; P0 tells them apart.
    int building = rng.Uniform(1, 3);
    t.Insert({Int(id), Variant::String(std::to_string(building) + std::to_string(rng.Uniform(10, 45))),
              Variant::String(W1251("Корпус ") + std::to_string(building)), Small(rng.Uniform(12, 120)),
              Text(kinds[rng.Uniform(0, 3)])});
  }
}

// Fixed rows without random values, so a call leaves the generator where it was. The short names
// must fit the six characters of SOKR.
void MakeTip(Session& s, const std::string& alias) {
  TableWriter t(s, alias, "Tip", {{"P0", "INTEGER"}, {"NAIM", "VARCHAR(30)"}, {"SOKR", "VARCHAR(6)"}});
  t.Insert({Int(1), Text("Лекция"), Text("лек")});
  t.Insert({Int(2), Text("Практическое занятие"), Text("пр")});
  t.Insert({Int(3), Text("Лабораторная работа"), Text("лаб")});
  t.Insert({Int(4), Text("Консультация"), Text("конс")});
  t.Insert({Int(5), Text("Экзамен"), Text("экз")});
}

}  // namespace

// The column lists declare no foreign keys, so RASP2 can be filled before STUDENT. The order still
// matters for the data: the functions draw from one generator, and moving a call changes the
// random values of those after it.
void FillDbu(Session& session, const std::string& alias, Rng& rng) {
  MakeU90(session, alias, rng);
  MakeU91(session, alias, rng);
  MakeU900(session, alias, rng);
  MakeUspec(session, alias);
  MakeUplans(session, alias, rng);
  MakeRasp1(session, alias);
  MakeRasp2(session, alias, rng);
  MakeRasp3(session, alias, rng);
  MakeDab(session, alias, rng);
  MakeDSngr(session, alias, rng);
  MakeDSwp(session, alias, rng);
  MakeStudent(session, alias, rng);
  MakeWedom(session, alias, rng);
  MakeAud(session, alias, rng);
  MakeTip(session, alias);
}

// Fills seven of the tables with the same functions, but with rows drawn anew and not copied from
// DBU. STUDENT and Uspec are not among them, so STUD and SSS numbers have no table to look them up
// in within the archive itself.
void FillDbuArchive(Session& session, const std::string& alias, Rng& rng) {
  MakeRasp1(session, alias);
  MakeRasp2(session, alias, rng);
  MakeRasp3(session, alias, rng);
  MakeU90(session, alias, rng);
  MakeU91(session, alias, rng);
  MakeDSngr(session, alias, rng);
  MakeAud(session, alias, rng);
}

}  // namespace dravel::demo
