/*
 * Sends requests through a WebClient to a local HTTP or HTTPS server set up by each test. A test
 * registers its handlers, calls Start for the base URL, then issues requests, which return a
 * handle at once. WaitDone blocks until a handle is finished, and only then are status, body and
 * error compared. An HTTP answer, even a 500, shows up as a status, while a failed transfer leaves
 * status 0 and an error text.
 */
#include "engine/platform/web_request.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>

#include "net/local_server.h"

namespace {

using namespace std::chrono_literals;
using nettest::LocalServer;
using nettest::WaitDone;

TEST(WebClient, PostsBodyContentTypeAndHeaderAndBuffersTheAnswer) {
  LocalServer server;
  // The handler joins what it received with "|", so comparing one answer checks the content type,
  // the custom header and the body together.
  server.http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("mainorigin") + "|" + req.body,
                    "text/plain");
  });
  const std::string base = server.Start();
  eng::WebClient client;
  auto r = client.Post({.url = base + "/echo", .body = "payload", .contentType = "text/plain",
                        .headers = {{"mainorigin", "TAG"}}});
  ASSERT_TRUE(WaitDone(r));
  EXPECT_TRUE(r->succeeded()) << r->error();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->body(), "text/plain|TAG|payload");
}

TEST(WebClient, ReportsServerErrorsAsStatusAndTransportFailuresAsErrorText) {
  LocalServer server;
  server.http().Get("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  const std::string base = server.Start();
  eng::WebClient client;

  // All three requests are started before the first wait, so a failure of one must not disturb the
  // others.
  auto failed = client.Get({.url = base + "/fail"});
  auto refused = client.Get({.url = "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/"});
  auto badScheme = client.Get({.url = "file:///etc/passwd"});
  ASSERT_TRUE(WaitDone(failed) && WaitDone(refused) && WaitDone(badScheme));

  EXPECT_EQ(failed->status(), 500);
  EXPECT_TRUE(failed->error().empty());
  EXPECT_FALSE(failed->succeeded());
  EXPECT_EQ(refused->status(), 0);
  EXPECT_FALSE(refused->error().empty());
  EXPECT_FALSE(badScheme->succeeded());
  EXPECT_FALSE(badScheme->error().empty());
}

TEST(WebClient, TimesOutAHangingServerAndKeepsOtherRequestsMoving) {
  LocalServer server;
  server.http().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
    // The answer is held back for 5 s, far beyond the 0.3 s limit the client is given below.
    server.SleepUnlessStopping(5s);
    res.set_content("late", "text/plain");
  });
  server.http().Get("/quick", [](const httplib::Request&, httplib::Response& res) { res.set_content("q", "text/plain"); });
  const std::string base = server.Start();
  eng::WebClient client;

  const auto start = std::chrono::steady_clock::now();
  auto hang = client.Get({.url = base + "/hang", .timeoutSeconds = 0.3});
  auto quick = client.Get({.url = base + "/quick"});
  ASSERT_TRUE(WaitDone(quick));
  // This holds only while the quick answer arrives within the 0.3 s after which the hanging
  // request gives up.
  EXPECT_FALSE(hang->done()) << "the quick request must not queue behind the hanging one";
  EXPECT_EQ(quick->body(), "q");
  ASSERT_TRUE(WaitDone(hang));
  // The bound lies between the 0.3 s limit and the 5 s answer, so passing it shows that the limit
  // ended the request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(hang->status(), 0);
  EXPECT_NE(hang->error().find("timed out"), std::string::npos) << hang->error();
}

TEST(WebClient, RefusesAnAnswerLargerThanTheLimit) {
  LocalServer server;
  server.http().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100000, 'x'), "text/plain");
  });
  const std::string base = server.Start();
  eng::WebClient client;
  // The answer has 100000 bytes, a hundred times the limit, and the error text must name that
  // limit.
  auto r = client.Get({.url = base + "/big", .maxResponseBytes = 1000});
  ASSERT_TRUE(WaitDone(r));
  EXPECT_FALSE(r->succeeded());
  EXPECT_NE(r->error().find("larger than 1000"), std::string::npos) << r->error();
}

TEST(WebClient, DestructionAbortsTransfersInFlightPromptly) {
  LocalServer server;
  server.http().Get("/hang", [&](const httplib::Request&, httplib::Response&) { server.SleepUnlessStopping(10s); });
  const std::string base = server.Start();
  // The handles are declared outside the block because they are read after the client is gone.
  eng::WebRequestPtr r1, r2;
  const auto start = std::chrono::steady_clock::now();
  {
    eng::WebClient client;
    r1 = client.Get({.url = base + "/hang"});
    r2 = client.Get({.url = base + "/hang"});
    std::this_thread::sleep_for(100ms);  // let both connect
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // There is no WaitDone here: both requests must already be finished when the client's destructor
  // returns.
  ASSERT_TRUE(r1->done() && r2->done());
  EXPECT_NE(r1->error().find("aborted"), std::string::npos);
  EXPECT_FALSE(r2->succeeded());
}

// A throw-away self-signed certificate: the client must refuse it because no trusted CA signed it.
struct SelfSigned {
  // The struct owns the key and the certificate and frees both in its destructor.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  SelfSigned() {
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets are seconds from now, which makes the certificate valid for one hour.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above.
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(WebClient, RefusesAServerWithAnUntrustedCertificate) {
  // Declared before the server, so the certificate and key are freed only after the server is
  // destroyed.
  SelfSigned tls;
  LocalServer server(std::make_unique<httplib::SSLServer>(tls.cert, tls.key));
  // Atomic because the handler sets it on a server thread while the test reads it here.
  std::atomic<bool> reached{false};
  server.http().Post("/event", [&](const httplib::Request&, httplib::Response& res) {
    reached = true;
    res.set_content("ok", "text/plain");
  });
  const std::string base = server.Start("https");
  eng::WebClient client;
  auto r = client.Post({.url = base + "/event", .body = "secret"});
  ASSERT_TRUE(WaitDone(r));
  EXPECT_FALSE(r->succeeded());
  EXPECT_EQ(r->status(), 0);
  EXPECT_FALSE(r->error().empty());
  EXPECT_FALSE(reached) << "the body must not reach an unverified peer";
}

}  // namespace
