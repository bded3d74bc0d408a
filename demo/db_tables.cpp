// The tables of database DB.
#include <vector>

#include "demo_tables.h"
#include "engine/column_types.h"
#include "platform/cp1251.h"
#include "table_writer.h"

namespace dravel::demo {
namespace {

// For literals in this file, which are UTF-8 in the source. Texts from RandomPerson, Cities and
// Phrase go to Variant::String directly, without W1251.
Variant Text(const char* utf8) { return Variant::String(W1251(utf8)); }
Variant Int(int v) { return Variant::Integer(v); }
// "P4", "SAN12": a column name with its number.
std::string Numbered(const char* prefix, int number) { return std::string(prefix).append(std::to_string(number)); }

// Builds the 111 columns of B0 in table order. The position in this list ties together the column,
// its parsed type and its slot in the row, and the declared type decides which values B0Row makes
// for columns it doesn't know by name.
std::vector<Column> B0Columns() {
  std::vector<Column> c = {{"P0", "FLOAT"}, {"P1", "VARCHAR(15)"}, {"P2", "VARCHAR(15)"}, {"P3", "VARCHAR(15)"}};
  for (int i = 4; i <= 7; ++i) c.push_back({Numbered("P", i), "FLOAT"});
  c.insert(c.end(), {{"P8", "VARCHAR(4)"}, {"P9", "DATE"}, {"P10", "FLOAT"}, {"P11", "VARCHAR(15)"},
                     {"P12", "FLOAT"}, {"P13", "FLOAT"}, {"P14", "MEMO TEXT(15)"}, {"P15", "FLOAT"},
                     {"P16", "VARCHAR(10)"}, {"P17", "DATE"}, {"P18", "FLOAT"}, {"P19", "VARCHAR(10)"},
                     {"P20", "DATE"}, {"P21", "DATE"}, {"P22", "DATE"}, {"P23", "DATE"}, {"P24", "FLOAT"},
                     {"P25", "FLOAT"}, {"P26", "FLOAT"}, {"P27", "VARCHAR(10)"}, {"P28", "VARCHAR(15)"},
                     {"P29", "MEMO TEXT(15)"}, {"P30", "MEMO TEXT(15)"}, {"P31", "VARCHAR(14)"}, {"P32", "FLOAT"},
                     {"P33", "GRAPHIC"}, {"P34", "DATE"}, {"P70", "FLOAT"}, {"P48", "BOOLEAN"}, {"P71", "FLOAT"},
                     {"P72", "FLOAT"}, {"P73", "FLOAT"}, {"W1", "VARCHAR(20)"}, {"W3", "VARCHAR(20)"},
                     {"SIFR", "FLOAT"}, {"GRAFIK", "VARCHAR(70)"}, {"SAN", "VARCHAR(140)"}, {"P82", "FLOAT"},
                     {"P92", "FLOAT"}, {"P83", "FLOAT"}, {"P93", "FLOAT"}, {"P95", "FLOAT"}, {"W2", "VARCHAR(40)"},
                     {"WNE", "VARCHAR(1)"}, {"R1", "FLOAT"}, {"R2", "FLOAT"}, {"R3", "FLOAT"}, {"II", "VARCHAR(1)"}});
  for (int i = 1; i <= 52; ++i) c.push_back({Numbered("SAN", i), "VARCHAR(140)"});
  c.insert(c.end(), {{"P00", "FLOAT"}, {"MAX1", "FLOAT"}, {"MAX2", "FLOAT"}});
  return c;
}

// A small picture-like blob: a PNG signature and some bytes after it.
Variant Picture(Rng& rng) {
  // The eight signature bytes are followed by 64 to 512 random ones, so a picture takes 72 to 520
  // bytes. The cast keeps the low eight bits of each random number.
  ByteArray bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  int size = rng.Uniform(64, 512);
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(rng.Next()));
  return Variant::Bytes(std::move(bytes));
}

// Days stop at 28, which exists in every month, so no month lengths or leap years need checking.
Variant RandomDate(Rng& rng, int from_year, int to_year) {
  return Variant::Date(DayOf(rng.Uniform(from_year, to_year), rng.Uniform(1, 12), rng.Uniform(1, 28)));
}

// One row of B0: a student's card. Known columns get fitting values; the
// rest get texts about half their width, numbers or dates; one value in ten
// of the columns after the name is null.
void B0Row(Rng& rng, int id, const std::vector<Column>& columns, const std::vector<ColumnType>& types,
           std::vector<Variant>& row) {
  // Drawn once per row, so that surname, name and patronymic belong to the same person. All draws
  // come from one generator in column order, so adding or moving a column changes the values that
  // follow it.
  Person person = RandomPerson(rng);
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& name = columns[i].name;
    const ColumnType& type = types[i];
    // The row is reused from one id to the next. Each branch below assigns the slot, so nothing of
    // the previous row is left in it.
    Variant& v = row[i];
    if (name == "P0") {
      v = Variant::Double(id);
    } else if (name == "P1") {
      v = Variant::String(person.surname);
    } else if (name == "P2") {
      v = Variant::String(person.name);
    } else if (name == "P3") {
      v = Variant::String(person.patronymic);
    } else if (rng.Chance(10)) {
      // P0 to P3 are matched above this test and so are never null. The tests by name have to stay
      // ahead of those by kind, because P8, P11 and P31 are also strings and P9 is also a date.
      v = Variant::Null();
    } else if (name == "P8") {
      v = Variant::String(std::to_string(rng.Uniform(2015, 2024)));
    } else if (name == "P9") {
      v = RandomDate(rng, 1995, 2006);
    } else if (name == "P11") {
      v = Variant::String(rng.Pick(Cities()));
    } else if (name == "P31") {
      // Both ranges have a fixed number of digits, so the text is 2 + 3 + 7 = 12 characters and
      // fits VARCHAR(14).
      v = Variant::String("+7" + std::to_string(rng.Uniform(900, 999)) + std::to_string(rng.Uniform(1000000, 9999999)));
    } else if (name == "P33") {
      // Every tenth id qualifies, but the null test above has already taken one in ten of those,
      // so about 9 rows in 100 hold a picture.
      v = id % 10 == 0 ? Picture(rng) : Variant::Null();
    } else if (name == "P48") {
      v = Variant::Boolean(rng.Chance(50));
    } else if (name == "WNE" || name == "II") {
      v = Variant::String(rng.Chance(50) ? W1251("Д") : W1251("Н"));
    } else if (type.kind == FieldKind::kMemo) {
      // The 15 in MEMO TEXT(15) doesn't limit the text; the phrase length is set here.
      v = Variant::String(Phrase(rng, 200));
    } else if (type.kind == FieldKind::kString) {
      // VARCHAR(140) gives 70 and VARCHAR(15) gives 7. A width of 1 would give 0, but the two
      // columns that narrow, WNE and II, are handled above.
      v = Variant::String(Phrase(rng, static_cast<size_t>(type.size) / 2));
    } else if (type.kind == FieldKind::kDate) {
      v = RandomDate(rng, 2015, 2024);
    } else {  // Float: counts, marks and sums
      // Half of the values are whole numbers from 0 to 5, the others run from 0 to 1000 with two
      // decimals: 37512 becomes 375.12.
      v = Variant::Double(rng.Chance(50) ? rng.Uniform(0, 5) : rng.Uniform(0, 100000) / 100.0);
    }
  }
}

void MakeB0(Session& session, const std::string& alias, int rows, Rng& rng) {
  TableWriter table(session, alias, "B0", B0Columns());
  std::vector<ColumnType> types;
  // The declared types are parsed once for the table rather than for each row; types[i] belongs to
  // column i.
  for (const Column& c : table.columns()) types.push_back(KindOfDeclaredType(c.type));
  // B0Row writes by index and doesn't grow the vector, so it must have one slot per column from
  // the start.
  std::vector<Variant> row(table.columns().size());
  for (int id = 1; id <= rows; ++id) {
    B0Row(rng, id, table.columns(), types, row);
    table.Insert(row);
  }
}

// Each row is pushed in column order and must come to 22 values: 5 + 11 + 1 + 4 + 1, matching the
// 5 + 9 + 8 columns. The ids run from 1, as P0 does in B0.
void MakeFin(Session& session, const std::string& alias, int students, Rng& rng) {
  std::vector<Column> columns = {{"P0", "INTEGER"}, {"DOLG", "INTEGER"}, {"KWO", "INTEGER"}, {"RASR", "INTEGER"},
                                 {"OKL", "CURRENCY"}};
  for (int i = 1; i <= 9; ++i) columns.push_back({Numbered("N", i), "CURRENCY"});
  columns.insert(columns.end(), {{"MF", "CURRENCY"}, {"MFS", "CURRENCY"}, {"PRIM", "VARCHAR(8)"}, {"N10", "CURRENCY"},
                                 {"N11", "CURRENCY"}, {"N13", "CURRENCY"}, {"N14", "CURRENCY"}, {"DOC", "VARCHAR(255)"}});
  TableWriter table(session, alias, "FIN", columns);
  const char* notes[] = {"оплачено", "долг", "льгота", "рассроч.", "бюджет"};  // PRIM holds 8 characters
  for (int id = 1; id <= students; ++id) {
    std::vector<Variant> row;
    // Drawn independently of the PRIM note further down, so a row can have 0 in DOLG and still
    // carry the note "долг".
    int debt = rng.Chance(30) ? 1 : 0;
    row.insert(row.end(), {Int(id), Int(debt), Int(rng.Uniform(1, 4)), Int(rng.Chance(20) ? 1 : 0),
                           Variant::Currency(rng.Uniform(3500000, 9000000) / 100.0)});
    // Fills N1 to N9, MF and MFS, with one in ten null and the rest up to 25000.00.
    for (int i = 1; i <= 11; ++i) {
      row.push_back(rng.Chance(10) ? Variant::Null() : Variant::Currency(rng.Uniform(0, 2500000) / 100.0));
    }
    row.push_back(Text(notes[rng.Uniform(0, 4)]));
    // Fills N10, N11, N13 and N14; there is no N12. These are not null and go up to 5000.00.
    for (int i = 0; i < 4; ++i) row.push_back(Variant::Currency(rng.Uniform(0, 500000) / 100.0));
    // Id 7 gives "Договор №1007 от 3.09.2021. " and a phrase; the day is not padded to two digits.
    row.push_back(Variant::String(W1251("Договор №") + std::to_string(1000 + id) + W1251(" от ") +
                                  std::to_string(rng.Uniform(1, 28)) + ".09." + std::to_string(rng.Uniform(2019, 2024)) +
                                  ". " + Phrase(rng, 60)));
    table.Insert(row);
  }
}

// A small reference table of (code, name) pairs, the code column named `key`.
void MakeReference(Session& session, const std::string& alias, const char* table_name, const char* key,
                   std::initializer_list<const char*> names) {
  // Codes are numbered from 1 in the order of the names, so a name put in the middle of a list
  // shifts the codes after it. New names belong at the end.
  TableWriter table(session, alias, table_name, {{key, "INTEGER"}, {"NAIM", "VARCHAR(60)"}});
  int code = 1;
  for (const char* n : names) table.Insert({Int(code++), Text(n)});
}

void MakeReferences(Session& session, const std::string& alias, Rng& rng) {
  {
    TableWriter s0(session, alias, "S0",
                   {{"P0", "INTEGER"}, {"FIO", "VARCHAR(40)"}, {"DOLGN", "VARCHAR(30)"}, {"LOGIN", "VARCHAR(12)"},
                    {"PRAVA", "SMALLINT"}, {"ADRES", "VARCHAR(15)"}});
    // The loop below runs to 6 and indexes this list with id - 1, so the two must change together.
    const char* posts[] = {"Администратор", "Декан", "Методист", "Секретарь", "Бухгалтер", "Инспектор"};
    for (int id = 1; id <= 6; ++id) {
      Person p = RandomPerson(rng);
      // substr(0, 1) takes one byte as the initial, which relies on the names being in a one-byte
      // encoding; in UTF-8 it would split a Cyrillic letter. The first row gets 9 in PRAVA, the
      // other five get 1.
      s0.Insert({Int(id), Variant::String(p.surname + " " + p.name.substr(0, 1) + ". " + p.patronymic.substr(0, 1) + "."),
                 Text(posts[id - 1]), Variant::String("user" + std::to_string(id)), Variant::SmallInt(id == 1 ? 9 : 1),
                 Variant::String("192.168.0." + std::to_string(10 + id))});
    }
  }
  {
    TableWriter s1(session, alias, "S1", {{"P0", "INTEGER"}, {"NAIM", "VARCHAR(60)"}, {"SOKR", "VARCHAR(10)"}});
    s1.Insert({Int(1), Text("Физико-математический факультет"), Text("ФМФ")});
    s1.Insert({Int(2), Text("Экономический факультет"), Text("ЭФ")});
    s1.Insert({Int(3), Text("Факультет информатики"), Text("ФИ")});
    s1.Insert({Int(4), Text("Гуманитарный факультет"), Text("ГФ")});
  }
  {
    TableWriter s2(session, alias, "S2",
                   {{"P0", "INTEGER"}, {"KOD", "VARCHAR(10)"}, {"NAIM", "VARCHAR(80)"}, {"FAK", "INTEGER"}});
    // FAK holds the P0 of a row in S1. Faculty 2 appears twice, for "Экономика" and "Менеджмент".
    s2.Insert({Int(1), Text("01.03.02"), Text("Прикладная математика и информатика"), Int(1)});
    s2.Insert({Int(2), Text("38.03.01"), Text("Экономика"), Int(2)});
    s2.Insert({Int(3), Text("09.03.01"), Text("Информатика и вычислительная техника"), Int(3)});
    s2.Insert({Int(4), Text("45.03.01"), Text("Филология"), Int(4)});
    s2.Insert({Int(5), Text("38.03.02"), Text("Менеджмент"), Int(2)});
  }
  MakeReference(session, alias, "S3", "KOD", {"Москва", "Казань", "Самара", "Пермь", "Уфа", "Омск", "Тверь"});
  MakeReference(session, alias, "S4", "KOD", {"Английский", "Немецкий", "Французский", "Испанский", "Китайский"});
  MakeReference(session, alias, "S5", "KOD",
                {"Сирота", "Инвалид I группы", "Инвалид II группы", "Участник боевых действий", "Многодетная семья"});
  MakeReference(session, alias, "S6", "KOD", {"Аттестат", "Диплом СПО", "Диплом НПО", "Диплом бакалавра"});
  MakeReference(session, alias, "S7", "KOD",
                {"О зачислении", "О переводе", "Об отчислении", "О предоставлении отпуска", "О восстановлении"});
  {
    TableWriter s8(session, alias, "S8",
                   {{"P0", "INTEGER"}, {"GRUPPA", "VARCHAR(10)"}, {"KURS", "SMALLINT"}, {"SPECIALITY", "INTEGER"}});
    // In the order of the P0 values in S2, because the speciality number serves both as index here
    // and as the value stored in SPECIALITY.
    const char* prefixes[] = {"ПМ", "ЭК", "ИВТ", "ФЛ", "МН"};
    int id = 1;
    for (int speciality = 1; speciality <= 5; ++speciality) {
      for (int course = 1; course <= 4; ++course) {
        // Makes 5 * 4 = 20 groups. Speciality 2 in course 3 is "ЭК-31" with id 7; the final 1 is
        // the same for all of them.
        s8.Insert({Int(id++), Variant::String(W1251(prefixes[speciality - 1]) + "-" + std::to_string(course) + "1"),
                   Variant::SmallInt(static_cast<std::int16_t>(course)), Int(speciality)});
      }
    }
  }
  MakeReference(session, alias, "S9", "KOD", {"Очная", "Заочная", "Очно-заочная"});
  MakeReference(session, alias, "S10", "KOD", {"Бюджет", "Договор", "Целевое направление"});
  MakeReference(session, alias, "S11", "KOD", {"Не военнообязанный", "Призывник", "Военнообязанный", "Отсрочка"});
}

}  // namespace

// The three steps share one generator, so their order affects the random values. FIN gets at most
// 40 rows: 1000 cards give 40, 10 give 10, which keeps its ids among those of B0.
void FillDb(Session& session, const std::string& alias, int b0_rows, Rng& rng) {
  MakeB0(session, alias, b0_rows, rng);
  MakeReferences(session, alias, rng);
  MakeFin(session, alias, std::min(b0_rows, 40), rng);
}

// The archive has B0 alone, with the same columns as in DB but rows drawn anew and a row count of
// its own.
void FillDbArchive(Session& session, const std::string& alias, int b0_rows, Rng& rng) {
  MakeB0(session, alias, b0_rows, rng);
}

}  // namespace dravel::demo
