// TGPSForm: the position picker of the company editor. It sends the
// company's address to the data service ("gps"), which answers with the
// coordinates, the address it found and a map page; the page shows in a web
// view of its own (off the record, no local files, no navigation, no new
// windows), and a click on the map moves the marker, whose text comes back
// over the web channel as the new position. Main thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;
class TEditBtn;

// The page's side of the web channel: the texts of its "marker" and "position" elements.
class TGpsBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE void marker(const QString& text) { emit markerMoved(text); }
  Q_INVOKABLE void position(const QString& text) { emit pointerMoved(text); }
  Q_INVOKABLE void ready() { emit pageReady(); }

 signals:
  void markerMoved(const QString& text);
  void pointerMoved(const QString& text);
  void pageReady();
};

class TGPSForm : public QDialog {
  Q_OBJECT
 public:
  // The answer text of a geocoding request; empty when it failed.
  using TGeocoder = std::function<std::string(const std::string& address)>;

  TGPSForm(QWidget* owner, const QString& instruction, const std::string& postcode, const std::string& street,
           const std::string& city);
  ~TGPSForm() override;

  // Replaces the data service (tests).
  void SetGeocoder(TGeocoder geocoder) { geocoder_ = std::move(geocoder); }
  // Geocodes the address as it stands; the first showing does it by itself.
  void Search();
  // Takes a geocoding answer: the position, the found address and the map.
  void TakeAnswer(const std::string& answer);
  // A "longitude,latitude" text of the map: the marker's or the pointer's.
  void MarkerMoved(const QString& text);
  void PointerMoved(const QString& text);

  QString PositionText() const;
  TEditBtn* AddressEdit() const { return edt_address_; }
  QLineEdit* GpsEdit() const { return edt_gps_; }
  QWebEngineView* Web() const { return web_; }
  // The map page finished loading (its channel is connected).
  bool PageShown() const { return pageShown_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QHBoxLayout* BuildFields(const QString& instruction, const QString& address);
  QHBoxLayout* BuildBottom();
  void ShowPage(const QString& html);
  void ShowStatus(int panel, const QString& text);

  TEditBtn* edt_address_ = nullptr;
  QLineEdit* edt_gps_ = nullptr;
  QPushButton* btn_search_ = nullptr;
  QLabel* panelTop_ = nullptr;
  QLabel* status_[2] = {nullptr, nullptr};
  QWidget* webHost_ = nullptr;
  QWebEngineView* web_ = nullptr;
  TGpsBridge* bridge_ = nullptr;
  QString positionWord_;
  TGeocoder geocoder_;
  bool firstShow_ = true;
  bool pageShown_ = false;
};

// Opens the picker; true with the chosen position text when it closed with Ok.
bool PickGpsPosition(QWidget* owner, const QString& instruction, const std::string& postcode,
                     const std::string& street, const std::string& city, QString& position);
