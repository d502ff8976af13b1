// The baseline of the start-up figure: the smallest Qt program that shows a
// window of Quorvane's size with Chinese text in it, so that it loads the
// same libraries and the same CJK font as the program itself.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Quorvane"));
  window.setFixedSize(277, 413);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("全网搜索量：关键词查询"), &window));
  window.show();
  return QApplication::exec();
}
