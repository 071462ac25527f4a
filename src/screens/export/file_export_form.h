// TFileExportForm: asks where a document goes — a folder, a file name and
// whether the file is opened afterwards — in the one query dialog, and
// refuses a destination that cannot be written before the dialog closes.
// Main thread.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class TEditBtn;

class TFileExportForm : public QWidget {
  Q_OBJECT
 public:
  // kind: 0 XLSX, 1 PDF, 2 HTML, 3 XML, 4 JSON, 5 TXT (others count as TXT).
  TFileExportForm(QWidget* owner, int kind, const QString& caption, const QString& fileName, const QString& folder);

  // Shows the dialog; true after Ok passed the close check.
  bool Execute();
  // The folder with its trailing "/" and the file name, with the kind's
  // extension in lower case unless the name ends with it already (any case).
  std::string FullFileName() const;
  bool OpenAfter() const;
  // ".PDF" and the like.
  QString Extension() const { return extension_; }

  // The Ok button's check, in the fixed order; false (after showing why,
  // focus on the field at fault) keeps the dialog open.
  bool QueryClose();

  QWidget* Panel() const { return cPanel_; }
  TEditBtn* FolderEdit() const { return edt_path_; }
  TEditBtn* FileEdit() const { return edt_file_; }
  QCheckBox* OpenFileCheck() const { return chck_openfile_; }
  // Who picks a folder for the browse button; a directory dialog unless replaced.
  void SetFolderChooser(std::function<QString(const QString& current)> choose) { chooseFolder_ = std::move(choose); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BrowseFolder();

  QString caption_;
  QString extension_;
  QWidget* cPanel_;
  QGroupBox* gb_login_;
  TEditBtn* edt_path_;
  TEditBtn* edt_file_;
  QCheckBox* chck_openfile_;
  std::function<QString(const QString&)> chooseFolder_;
};
