/*
 * Entry point: answers --version and --help on standard output without starting Qt, and otherwise
 * creates the QApplication, names it and hands it to runProgram.
 */
#include <QApplication>
#include <cstdio>
#include <string_view>

#include "qt/program.h"
#include "quorvane/version.h"

namespace {

// The usage text printed by --help.
constexpr std::string_view kUsage =
    "usage: quorvane [--help | --version]\n"
    "Keyword research in one window: type a seed keyword and press \xE6\x9F\xA5\xE8\xAF\xA2 (Query) for the keywords a\n"
    "keyword service recommends, with the seed's search volumes.\n"
    "\n"
    "  --help       show this help\n"
    "  --version    show the version\n"
    "\n"
    "The service is the host in QUORVANE_SERVICE_HOST (host or host:port), else 127.0.0.1:8765,\n"
    "where quorvane-demo-service answers. Installed in a system folder, Quorvane keeps a.txt and\n"
    "b.txt in $XDG_DATA_HOME/quorvane (~/.local/share/quorvane); otherwise next to the program.\n";

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before Qt starts, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    // The first recognised option wins and ends the program; any other argument is left for
    // QApplication to see.
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      // A string_view need not end in a NUL, so its length is passed with %.*s.
      std::printf("quorvane %.*s\n", static_cast<int>(quorvane::kVersion.size()), quorvane::kVersion.data());
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      // Written with its explicit size for the same reason, and without printf formatting of the
      // text.
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QString::fromUtf8(quorvane::kVersion.data(), quorvane::kVersion.size()));
  return quorvane::runProgram(application);
}
