// quorvane-library-gui [--host HOST[:PORT]] [--lang zh|en] [LIBRARY]: the library window.
// A library named on the command line (a .db dropped on the program, or
// "Open with") is opened; without one, the last library opened.

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "i18n/translate.h"
#include "library_window/memory_arenas.h"
#include "qt/library_window/library_window.h"
#include "qt/library_window/shown_text.h"
#include "quorvane/version.h"

namespace {

// The help text goes through translation, so `--lang` changes it too.
std::string usage() {
  return quorvane::i18n::_(
      "usage: quorvane-library-gui [--host HOST[:PORT]] [--lang zh|en] [LIBRARY]\n"
      "       quorvane-library-gui --help | --version\n"
      "The keyword library in a window: its keywords in one table with a quick filter, its negative\n"
      "words, its groups by root, a keyword's figures day by day, and mining into it.\n"
      "\n"
      "  LIBRARY      the library to open (default: the one opened last)\n"
      "  --host H     the keyword service mining asks, host or host:port (default: QUORVANE_SERVICE_HOST,\n"
      "               else 127.0.0.1:8765, where quorvane-demo-service answers)\n"
      "  --lang L     the language of the window and of its help: zh or en\n"
      "  --help       show this help\n"
      "  --version    show the version\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  // The language is taken from the raw arguments before anything is printed, so `--help` is shown
  // in the chosen language.
  quorvane::library_window::useFewMemoryArenas();
  quorvane::i18n::useLanguageOf(argc, argv);
  // Answered before Qt starts, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::printf("quorvane-library-gui %.*s\n", static_cast<int>(quorvane::kVersion.size()),
                  quorvane::kVersion.data());
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      // Exits with 1 if the help text cannot be written to standard output.
      return quorvane::cli::standardOutput().write(usage()) ? 0 : 1;
    }
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QString::fromUtf8(quorvane::kVersion.data(), quorvane::kVersion.size()));
  using namespace quorvane::library_window_qt;

  std::optional<std::filesystem::path> library;
  std::string host;
  const QStringList arguments = QApplication::arguments();
  // This second pass reads the arguments after Qt has removed its own options. `--host` takes the
  // next argument. Any argument that is not an option becomes the library, so the last one given
  // wins.
  for (qsizetype at = 1; at < arguments.size(); ++at) {
    if (arguments[at] == QLatin1String("--host") && at + 1 < arguments.size()) {
      host = utf8(arguments[++at]);
    } else if (arguments[at] == QLatin1String("--lang") && at + 1 < arguments.size()) {
      ++at;  // used above, before Qt started
    } else if (arguments[at].startsWith(QLatin1String("--lang="))) {
      continue;
    } else {
      library = toPath(arguments[at]);
    }
  }

  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // The last library opened is remembered in a "quorvane" folder inside the user's configuration
  // location.
  LibraryWindow window(toPath(config) / "quorvane");
  window.setMiningHost(host);
  window.show();
  // The library is opened after the window is shown, so any message box about it has a visible
  // window behind it.
  window.openAtStart(library);
  return QApplication::exec();
}
