// quorvane-library-gui [--host HOST[:PORT]] [LIBRARY]: the library window.
// A library named on the command line (a .db dropped on the program, or
// "Open with") is opened; without one, the last library opened.

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

#include "qt/library_window/library_window.h"
#include "qt/library_window/shown_text.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  using namespace quorvane::library_window_qt;

  std::optional<std::filesystem::path> library;
  std::string host;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype at = 1; at < arguments.size(); ++at) {
    if (arguments[at] == QLatin1String("--host") && at + 1 < arguments.size()) {
      host = utf8(arguments[++at]);
    } else {
      library = toPath(arguments[at]);
    }
  }

  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  LibraryWindow window(toPath(config) / "quorvane");
  window.setMiningHost(host);
  window.show();
  window.openAtStart(library);
  return QApplication::exec();
}
