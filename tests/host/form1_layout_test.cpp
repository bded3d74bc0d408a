// The console window's design: names, captions, menu order, places, sizes,
// fonts and the text area's behaviour.
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "host/memo_text.h"
#include "host_test_support.h"
#include "remote/client_count.h"

namespace dravel::testing_host {
namespace {

// Compares the finished window with fixed design values, finding its widgets by object name. Each
// test gets a new window started with an empty dir.txt. Geometry that depends on the frame or on
// resizing is read only after the window is visible and pending events have run. Other tests call
// ShowClientCount directly, which changes the label and colour at once, with no server object or
// queue involved.
class LayoutTest : public WorkDirTest {
 protected:
  void SetUp() override {
    WorkDirTest::SetUp();
    // Written before the window is made, since a start without dir.txt raises an error box.
    WriteBytes("dir.txt", "");
    MakeForm();
  }
  QWidget* Client() { return form().centralWidget(); }
};

TEST_F(LayoutTest, WindowHasCaptionPlaceAndOuterSize) {
  EXPECT_EQ(form().objectName(), "Form1");
  EXPECT_STREQ(form().metaObject()->className(), "dravel::TForm1");
  EXPECT_EQ(form().windowTitle(), "Dravel5");
  form().show();
  // Qt knows the frame around a window only once it is shown, so frameGeometry would not give the
  // outer size earlier.
  ProcessEventsUntil([&] { return form().isVisible(); });
  EXPECT_EQ(form().frameGeometry(), QRect(452, 27, 443, 186));
  EXPECT_EQ(form().font().pixelSize(), 11);
}

TEST_F(LayoutTest, MenuHasItsItemsInOrder) {
  QMenuBar* bar = form().findChild<QMenuBar*>("MainMenu1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar, form().menuBar());
  const QList<QAction*> top = bar->actions();
  ASSERT_EQ(top.size(), 3);
  EXPECT_EQ(top[0]->text(), QStringLiteral("Регистрация"));
  ASSERT_NE(top[0]->menu(), nullptr);
  EXPECT_EQ(top[0]->menu()->objectName(), "N1");
  EXPECT_EQ(top[1]->objectName(), "N4");
  EXPECT_EQ(top[1]->text(), QStringLiteral("Лист"));
  EXPECT_EQ(top[1]->menu(), nullptr);  // a command of its own
  EXPECT_EQ(top[2]->objectName(), "N01");
  EXPECT_EQ(top[2]->text(), QStringLiteral("Клиентов-0"));
  EXPECT_EQ(top[2]->menu(), nullptr);

  const QList<QAction*> sub = top[0]->menu()->actions();
  // An assertion that stops the test, because the loop below indexes this list up to the expected
  // size.
  ASSERT_EQ(sub.size(), 4);
  // The order here is the order on screen. N4 is absent because it stands in the menu bar itself.
  const std::vector<std::pair<QString, QString>> expected = {{"N2", QStringLiteral("Загрузка")},
                                                             {"N3", QStringLiteral("Обнуление!!!")},
                                                             {"N5", QStringLiteral("Запись!!")},
                                                             {"N6", QStringLiteral("Обнуление листа!")}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sub[i]->objectName(), expected[i].first);
    EXPECT_EQ(sub[i]->text(), expected[i].second);
  }
}

TEST_F(LayoutTest, LabelsHaveTheirPlacesAndFonts) {
  QLabel* label2 = Label("Label2");
  QLabel* label1 = Label("Label1");
  ASSERT_NE(label2, nullptr);
  ASSERT_NE(label1, nullptr);
  EXPECT_EQ(label2->parentWidget(), Client());
  EXPECT_EQ(label2->text(), QStringLiteral("Клиентов"));
  EXPECT_EQ(label2->pos(), QPoint(8, 8));
  EXPECT_EQ(label2->font().pixelSize(), 11);
  EXPECT_TRUE(label2->font().bold());
  EXPECT_EQ(label1->pos(), QPoint(80, 0));
  EXPECT_EQ(label1->font().pixelSize(), 16);
  EXPECT_TRUE(label1->font().bold());
  // MS Sans Serif is not in Debian: Wine's Tahoma (fonts-wine) stands in,
  // at the designed heights and weights.
  for (const QWidget* widget : std::initializer_list<const QWidget*>{label2, label1, Memo()}) {
    // The widget's font holds only what was asked for. QFontInfo tells which face was really
    // found, so a missing font shows up here and not as a silent substitute.
    const QFontInfo face(widget->font());
    EXPECT_EQ(face.family(), "Tahoma") << widget->objectName().toStdString();
    EXPECT_EQ(face.pixelSize(), widget->font().pixelSize()) << widget->objectName().toStdString();
    EXPECT_EQ(face.bold(), widget->font().bold()) << widget->objectName().toStdString();
  }
  // Both take the window's background.
  EXPECT_FALSE(label1->autoFillBackground());
  EXPECT_FALSE(label2->autoFillBackground());
}

TEST_F(LayoutTest, Label1IsSizedToItsText) {
  QLabel* label1 = Label("Label1");
  // Taken before the count changes: the label must grow from one digit to six while its left edge
  // stays at 80.
  const int width_of_zero = label1->width();
  form().ShowClientCount(123456, ClientCountChange::kCreated);
  EXPECT_EQ(label1->size(), label1->sizeHint());
  EXPECT_GT(label1->width(), width_of_zero);
  EXPECT_EQ(label1->pos(), QPoint(80, 0));
}

TEST_F(LayoutTest, MemoSpansTheBottomAndStaysThereWhenResized) {
  form().show();
  ProcessEventsUntil([&] { return form().isVisible(); });
  // Starts at the designed size, then goes larger and finally below the designed width, so the
  // text area has to follow in both directions.
  for (const QSize size : {QSize(443, 186), QSize(700, 420), QSize(300, 200)}) {
    form().resize(size);
    ProcessEventsUntil([&] { return form().size() == size; });
    ProcessQueuedCalls();
    QPlainTextEdit* memo = Memo();
    // The height stays 113 and only the top moves: in a client area 150 high the area starts at
    // 37. The client height is used because the menu bar takes part of the window.
    EXPECT_EQ(memo->geometry(), QRect(0, Client()->height() - 113, Client()->width(), 113)) << size.width();
    EXPECT_EQ(Client()->width(), form().width());
  }
}

TEST_F(LayoutTest, MemoWrapsOnScreenWithoutScrollBars) {
  QPlainTextEdit* memo = Memo();
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_EQ(memo->font().pixelSize(), 11);
  EXPECT_FALSE(memo->font().bold());
  // A long line wraps on screen but stays one line of text.
  const QString words = QString("word ").repeated(100);
  memo->setPlainText(words);
  // Wrapping depends on the width on screen, so the line count is read only after the window has
  // been shown and laid out.
  form().show();
  ProcessEventsUntil([&] { return form().isVisible(); });
  ProcessQueuedCalls();
  EXPECT_EQ(memo->document()->blockCount(), 1);
  EXPECT_GT(memo->document()->firstBlock().layout()->lineCount(), 1);
  // The 500 characters come back without a break, so wrapping on screen never adds line ends to a
  // saved file.
  EXPECT_EQ(FileTextFromMemo(memo->toPlainText()), words.toStdString());
}

TEST_F(LayoutTest, TextAreaKeepsTheSystemWindowColour) {
  // Child widgets inherit palette changes in Qt, so the red of the client area would spread to the
  // text area unless it had colours of its own. The application palette gives the values to
  // compare with.
  const QPalette system = QApplication::palette();
  form().ShowClientCount(1, ClientCountChange::kCreated);
  EXPECT_EQ(form().Color(), QColor(255, 0, 0));
  EXPECT_EQ(Memo()->palette().color(QPalette::Base), system.color(QPalette::Base));
  EXPECT_EQ(Memo()->palette().color(QPalette::Window), system.color(QPalette::Window));
  EXPECT_EQ(Client()->palette().color(QPalette::Window), QColor(255, 0, 0));
}

}  // namespace
}  // namespace dravel::testing_host
