/*
 * Shows the legislation register as a modal window and supplies it with two callbacks: one reads
 * law files through the local cache, the other fetches a page from the web. Both return only when
 * they have an answer, so the form can use the result at once. They hold the data module by plain
 * pointer, so it must outlive the form.
 */
#include "shell/legislation_opener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <future>

#include "core/data_module.h"
#include "client/curl_transport.h"
#include "foundation/tolva_exception.h"
#include "screens/legislation/legislation_form.h"
#include "shell/legislation_web_fetch.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/service_files.h"
#include "ui/modal_window_runs.h"
#include "ui/form_ptr.h"

namespace {

// The cached file of the name, fetched when missing (or always with force).
std::string ReadCachedLawFile(TDataModul& dm, const std::string& name, bool force) {
  TServiceClient* client = dm.Client().ServiceClient();
  const std::string path = KindFolder(dm.State(), TServiceFileKind::Legislation) + name;
  std::error_code ec;
  // With force the old copy goes first, so the test below finds no file and asks the service
  // again. If no file arrives, or there is no client, the open below fails and the answer is
  // empty.
  if (force) std::filesystem::remove(path, ec);
  if (!std::filesystem::is_regular_file(path, ec) && client)
    DownloadFile(*client, TServiceFileKind::Legislation, name, "tolva", TWait::Wait, {}, nullptr);
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

bool OpenLegislationRegister(QWidget* owner) {
  TDataModul* dm = DataModul();
  TBasicData* table = dm ? dm->Registry().GetObject(ldLegislativa) : nullptr;
  if (!table) {
    ETolvaException(TError::Err_connection_server, {"MainForm", "legislativa"}).ShowError();
    return false;
  }
  std::string folder = dm->State().GetReportPath();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  TFormPtr<TvtLegislativaForm> form = MakeForm<TvtLegislativaForm>(
      owner, dm->Registry(), table, [dm](const std::string& name, bool force) { return ReadCachedLawFile(*dm, name, force); },
      folder, [dm](const std::string& url, std::string& html, std::string& error) {
        // The window keeps painting while the page comes; clicks wait.
        auto fetch = std::async(std::launch::async, [url, proxy = OutsidePageProxy(dm->State())] {
          // Runs on a worker with its own copies of the address and the proxy text; the settings
          // were read on the calling thread.
          return FetchOutsidePage(url, proxy, CurlTransportFactory());
        });
        // Each round waits up to 20 ms for the page, then gives Qt up to 20 ms for its events.
        // User input stays queued, so a click cannot start a second fetch inside this one.
        while (fetch.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        TOutsidePage page = fetch.get();
        html = std::move(page.html);
        error = std::move(page.error);
        return page.ok;
      });
  if (!form || !form->CreateOK()) return false;
  // The stylesheet is on its way before the first law opens.
  if (TServiceClient* client = dm->Client().ServiceClient())
    DownloadFile(*client, TServiceFileKind::Legislation, "c2", "tolva", TWait::NoWait, {}, nullptr);
  RunModal(form);
  return true;
}
