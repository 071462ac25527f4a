// LibreOffice converting a workbook to PDF as a user runs it: started afresh
// with a new profile each time, so its start counts as a first start has it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// True when soffice wrote the PDF of xlsx into outDir.
inline bool LibreOfficeToPdf(const QString& soffice, const QString& xlsx, const QString& outDir) {
  QTemporaryDir profile;
  QProcess p;
  p.start(soffice, {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore", "--convert-to",
                    "pdf", "--outdir", outDir, xlsx});
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
