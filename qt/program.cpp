#include "qt/program.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "os/program_places.h"
#include "qt/main_window.h"
#include "service/http_get.h"

namespace quorvane {

int runProgram(QApplication& application) {
  const std::filesystem::path programDirectory(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
  const ProgramPlaces places = programPlaces(programDirectory, currentUserFolders());
  // A folder that cannot be made is not the end: Save then says which path
  // it could not write.
  static_cast<void>(makeDataDirectory(places.dataDirectory));
  QDir::setCurrent(QFile::decodeName(places.dataDirectory.c_str()));

  int exitCode = 0;
  {
    // Lives until the loop has ended: a command still unwinding from a wait
    // when the window closed may look at it on its way out.
    MainWindow window(places);
    window.showCentred();
    exitCode = application.exec();
  }
  releaseHttpClient();
  return exitCode;
}

}  // namespace quorvane
