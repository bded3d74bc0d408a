/*
 * Makes the sample values from fixed word lists and a generator whose output depends on its seed
 * alone. The lists and the corpus are converted to Windows-1251 on first use and kept in
 * function-local statics. One byte is then one letter, which the cutting of patronymics, sentences
 * and phrases relies on. Since the draws share one state, adding, dropping or reordering a draw
 * shifts the values drawn after it.
 */
#include "sample_text.h"

#include <string_view>

#include "engine/value_codec.h"
#include "platform/cp1251.h"

namespace dravel::demo {
namespace {

std::vector<std::string> Converted(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* s : utf8) out.push_back(W1251(s));
  return out;
}

// These surnames end in -ов, -ев, -ёв or -ин, so that RandomPerson can make the female form by
// adding one letter; one in -ский would not fit.
const std::vector<std::string>& MaleSurnames() {
  static const auto v = Converted({"Иванов", "Петров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
                                   "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев",
                                   "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов",
                                   "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов"});
  return v;
}

const std::vector<std::string>& MaleNames() {
  static const auto v = Converted({"Александр", "Дмитрий", "Максим", "Сергей", "Андрей", "Алексей", "Артём",
                                   "Илья", "Кирилл", "Михаил", "Никита", "Матвей", "Роман", "Егор", "Иван",
                                   "Владимир", "Павел", "Юрий", "Олег", "Виктор"});
  return v;
}

const std::vector<std::string>& FemaleNames() {
  static const auto v = Converted({"Анна", "Мария", "Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Екатерина",
                                   "Светлана", "Юлия", "Анастасия", "Дарья", "Ксения", "Алёна", "Виктория",
                                   "Полина", "Софья", "Вера", "Людмила", "Галина"});
  return v;
}

const std::vector<std::string>& Patronymics() {  // male stems; "а" after "ич" makes the female form
  static const auto v = Converted({"Александрович", "Дмитриевич", "Сергеевич", "Андреевич", "Алексеевич",
                                   "Михайлович", "Иванович", "Владимирович", "Павлович", "Юрьевич", "Олегович",
                                   "Викторович", "Николаевич", "Петрович"});
  return v;
}

// The corpus: Russian prose about the place of study with Latin terms mixed in.
const std::string& Corpus() {
  static const std::string text = W1251(
      "Студент зачислен на первый курс приказом ректора по результатам вступительных испытаний. "
      "Документы об образовании приняты в оригинале, копия паспорта заверена в деканате. "
      "Group IT-21, course Database Systems, lab work No. 3 passed with grade A. "
      "Общежитие предоставлено на время обучения, комната 214, корпус Б. "
      "Академическая задолженность по дисциплине «Математический анализ» ликвидирована в срок. "
      "Scholarship granted for the spring semester; payment order sent to the accounting office. "
      "Переведён на бюджетное место решением учёного совета факультета. "
      "Практика пройдена на предприятии ООО «Вектор», отзыв руководителя положительный. "
      "Email: student@example.edu, phone confirmed by the dean's office. "
      "Курсовая работа защищена с оценкой «отлично», рекомендована к публикации. "
      "Справка о месте учёбы выдана для предъявления по месту требования. "
      "Military registration: category B, deferment until graduation. "
      "Изменена фамилия в связи с вступлением в брак, внесены исправления в личное дело. "
      "Отпуск по болезни с сохранением места, продлён до конца учебного года. "
      "Дипломная работа: «Разработка информационной системы учёта успеваемости». ");
  return text;
}

// The corpus cut into its sentences: one ends with ". " before a capital
// letter ("No. 3" does not end one).
const std::vector<std::string>& Sentences() {
  static const auto v = [] {
    const auto capital = [](char c) {
      // The cast matters where char is signed: Cyrillic bytes would be negative there and fail the
      // range test.
      const auto u = static_cast<unsigned char>(c);
      return (c >= 'A' && c <= 'Z') || (u >= 0xC0 && u <= 0xDF) || u == 0xA8;  // Windows-1251 А-Я, Ё
    };
    const std::string& corpus = Corpus();
    std::vector<std::string> sentences;
    size_t start = 0;
    // Adding 2 on the left keeps corpus[i + 2] in range without an unsigned size() - 2 that could
    // wrap.
    for (size_t i = 0; i + 2 < corpus.size(); ++i) {
      if (corpus[i] == '.' && corpus[i + 1] == ' ' && capital(corpus[i + 2])) {
        sentences.push_back(corpus.substr(start, i + 1 - start));
        start = i + 2;
      }
    }
    // No capital follows the last sentence, so the loop leaves it over; the corpus's closing space
    // is cut off here.
    sentences.push_back(corpus.substr(start, corpus.find_last_not_of(' ') + 1 - start));
    return sentences;
  }();
  return v;
}

}  // namespace

std::uint64_t Rng::Next() {  // splitmix64
  // The state just steps by a constant and wraps; the mixing works on a copy, so a seed of 0
  // serves as well as another.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int Rng::Uniform(int lo, int hi) {
  // Needs lo <= hi, as hi = lo - 1 would make the span 0 and the remainder undefined; Pick
  // therefore needs a list with items. For Uniform(1, 100) the span is 100, and a raw 250 gives 1
  // + 50 = 51.
  std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<int>(Next() % span);
}

Person RandomPerson(Rng& rng) {
  Person p;
  p.male = rng.Chance(50);
  p.surname = rng.Pick(MaleSurnames());
  if (!p.male) p.surname += W1251("а");
  p.name = p.male ? rng.Pick(MaleNames()) : rng.Pick(FemaleNames());
  p.patronymic = rng.Pick(Patronymics());
  if (!p.male) {
    // Two bytes are the two letters "ич": "Иванович" becomes "Иванов" and then "Ивановна".
    p.patronymic.resize(p.patronymic.size() - 2);  // "вич" -> "вна"
    p.patronymic += W1251("на");
  }
  return p;
}

const std::vector<std::string>& Cities() {
  static const auto v = Converted({"Москва", "Казань", "Самара", "Пермь", "Уфа", "Омск", "Тверь", "Киров",
                                   "Иркутск", "Томск", "Курск", "Орёл", "Вологда", "Чита", "Тула"});
  return v;
}

const std::vector<std::string>& Disciplines() {
  static const auto v = Converted({"Математический анализ", "Линейная алгебра", "Физика", "Химия",
                                   "История России", "Философия", "Иностранный язык", "Программирование",
                                   "Базы данных", "Операционные системы", "Экономика", "Физическая культура",
                                   "Дискретная математика", "Теория вероятностей", "Правоведение"});
  return v;
}

std::string Phrase(Rng& rng, size_t chars) {
  const std::vector<std::string>& sentences = Sentences();
  // Returns before the draw, so an empty phrase leaves the generator where it was.
  if (chars == 0) return {};
  const size_t first = static_cast<size_t>(rng.Uniform(0, static_cast<int>(sentences.size()) - 1));
  std::string out = sentences[first];
  if (out.size() > chars) {  // shorter than one sentence: it ends at a word
    // The search includes index `chars`, so a word that ends right at the limit stays whole.
    // "Group IT-21, course" cut at 12 finds the space at 12, and the loop below drops the comma:
    // "Group IT-21". A first word longer than the limit is cut inside.
    size_t cut = out.find_last_of(' ', chars);
    out.resize(cut != std::string::npos && cut > 0 ? cut : chars);
    while (!out.empty() && std::string_view(",;:-").find(out.back()) != std::string_view::npos) out.pop_back();
    return out;
  }
  for (size_t next = first + 1;; ++next) {
    const std::string& sentence = sentences[next % sentences.size()];
    // The 1 is the joining space. This is the loop's one exit, reached because `out` grows each
    // round while the index wraps to the first sentence.
    if (out.size() + 1 + sentence.size() > chars) break;
    out += ' ';
    out += sentence;
  }
  return out;
}

double DayOf(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  // The date must be a real one, as the result is dereferenced untested; the zero padding gives
  // 2024-09-01 for 2024, 9, 1.
  return *ParseDateText(text);
}

}  // namespace dravel::demo
