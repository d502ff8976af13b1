#include <QApplication>

#include "qt/program.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  return quorvane::runProgram(application);
}
