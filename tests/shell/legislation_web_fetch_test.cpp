// Outside legislation pages go through our HTTP client and the settings'
// proxy: a local server plays the proxy and sees what is asked of it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>

#include "client/curl_transport.h"
#include "shell/legislation_web_fetch.h"

namespace {

// Answers each request with the status and body of the table's row; keeps the request lines.
class TLawProxy {
 public:
  TLawProxy(int status, QByteArray body) : status_(status), body_(std::move(body)) {
    // No port is given, so the system picks a free one; Proxy() reads it back once the server
    // listens.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // A request may arrive in several pieces, so they gather here until the blank line that
        // ends the headers. The buffer is not emptied after an answer, so each proxy object serves
        // one request.
        request_ += socket->readAll();
        if (!request_.contains("\r\n\r\n")) return;
        lines_.push_back(request_.left(request_.indexOf("\r\n")));
        // The length counts bytes, not letters: the Á of the test body takes two in UTF-8.
        socket->write("HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        socket->disconnectFromHost();
      });
    });
  }
  std::string Proxy() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }
  const QList<QByteArray>& Lines() const { return lines_; }

 private:
  QTcpServer server_;
  int status_;
  QByteArray body_;
  QByteArray request_;
  QList<QByteArray> lines_;
};

// The fetch runs on a second thread because the proxy's sockets are served by this thread's event
// loop. Waiting here without processing events would leave the request unanswered.
TOutsidePage FetchWhileServing(const std::string& url, const std::string& proxy) {
  auto done = std::async(std::launch::async, [url, proxy] { return FetchOutsidePage(url, proxy, CurlTransportFactory()); });
  while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
  return done.get();
}

}  // namespace

TEST(LegislationWebFetch, PagesComeThroughTheProxyAndFailuresSayWhy) {
  struct TCase {
    const char* url;
    int status;
    bool ok;
    bool asked;  // the proxy saw the request
  };
  // The last two rows would get a 200 if they were asked for, so their failure has to come from
  // the address itself. The 404 row does reach the proxy and still fails.
  const TCase cases[] = {
      {"http://legislation.example/cs/2008-1272", 200, true, true},
      {"http://legislation.example/cs/missing", 404, false, true},
      {"file:///etc/passwd", 200, false, false},
      {"javascript:alert(1)", 200, false, false},
  };
  for (const TCase& c : cases) {
    TLawProxy proxy(c.status, "<html><head><title>CLP</title></head><body>Článek 1</body></html>");
    const TOutsidePage page = FetchWhileServing(c.url, proxy.Proxy());
    EXPECT_EQ(page.ok, c.ok) << c.url << " " << page.error;
    EXPECT_EQ(page.error.empty(), c.ok) << c.url;
    // This stops the test on a wrong count, since front() below needs a line to read.
    ASSERT_EQ(proxy.Lines().size(), c.asked ? 1 : 0) << c.url;
    if (c.asked) {
      // A proxy is asked with the whole address; a direct request would name only the path, such
      // as /cs/2008-1272.
      EXPECT_EQ(proxy.Lines().front().toStdString(), std::string("GET ") + c.url + " HTTP/1.1");
    }
    if (c.ok) {
      EXPECT_NE(page.html.find("Článek 1"), std::string::npos);
    }
  }
}
