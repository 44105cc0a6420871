/*
 * Runs HTTP requests on one worker thread through libcurl's multi interface. Post and Get queue a
 * job under the mutex and wake the worker, which takes the queue over, turns each job into a
 * Transfer, drives them together and publishes results through Finish. Apart from wakeups, the
 * multi handle is the worker's from the constructor until the destructor has joined it. The stop
 * flag ends the loop, and then running and queued requests finish as aborted.
 */
#include "engine/platform/web_request.h"

#include <curl/curl.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr double kDefaultTimeoutSeconds = 30.0;
constexpr double kDefaultConnectTimeoutSeconds = 10.0;
constexpr std::size_t kDefaultMaxResponseBytes = 8u << 20;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) LogError("web", "curl_global_init failed");
  });
}

// Rounds up so that a tiny positive limit does not become 0, which libcurl takes as no limit set:
// 0.0004 s gives 1 ms.
long ToMillis(double seconds) { return static_cast<long>(std::ceil(seconds * 1000.0)); }

}  // namespace

struct WebClient::Impl {
  struct Job {
    WebRequestDesc desc;
    bool post = false;
    std::shared_ptr<WebRequest> request;
  };

  // One transfer on the worker; owns everything libcurl points into until the handle is removed.
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    WebRequestDesc desc;
    std::shared_ptr<WebRequest> request;
    std::string response;
    std::size_t limit = kDefaultMaxResponseBytes;
    bool overLimit = false;
    char errorText[CURL_ERROR_SIZE] = {};
    // Runs before the members are destroyed, so the body, error buffer and header list still exist
    // while the handle is cleaned up.
    ~Transfer() {
      if (easy) curl_easy_cleanup(easy);
      if (headers) curl_slist_free_all(headers);
    }
  };

  CURLM* multi = nullptr;
  std::mutex mutex;
  std::deque<Job> queue;  // guarded by mutex
  bool stopping = false;  // guarded by mutex
  std::thread worker;
  std::vector<std::unique_ptr<Transfer>> active;  // worker thread only

  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // An answer of exactly `limit` bytes passes; the first chunk that would go past it is dropped
    // whole and ends the transfer.
    if (t->response.size() + n > t->limit) {
      t->overLimit = true;
      return 0;  // makes libcurl fail the transfer with a write error
    }
    t->response.append(data, n);
    return n;
  }

  static void Finish(WebRequest& r, long status, std::string body, std::string error) {
    r.status_ = status;
    r.body_ = std::move(body);
    r.error_ = std::move(error);
    // Stored last, with release order: a reader that sees done() true through its acquire load
    // also sees the three fields above.
    r.done_.store(true, std::memory_order_release);
  }

  void Begin(Job job) {
    auto t = std::make_unique<Transfer>();
    t->desc = std::move(job.desc);
    t->request = std::move(job.request);
    // This reference and the pointers given to libcurl below stay valid when `t` moves into
    // `active`, because the Transfer itself stays where it is.
    const WebRequestDesc& d = t->desc;
    t->easy = curl_easy_init();
    if (!t->easy) {
      Finish(*t->request, 0, {}, "could not create a transfer");
      return;
    }
    const double timeout = d.timeoutSeconds > 0 ? d.timeoutSeconds : kDefaultTimeoutSeconds;
    // With no value set, a 5 s timeout leaves 5 s to connect and a 30 s one leaves 10 s.
    const double connectTimeout =
        d.connectTimeoutSeconds > 0 ? d.connectTimeoutSeconds : std::min(kDefaultConnectTimeoutSeconds, timeout);
    if (d.maxResponseBytes > 0) t->limit = d.maxResponseBytes;

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, d.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!d.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, d.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ToMillis(timeout));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ToMillis(connectTimeout));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (job.post) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // libcurl keeps this pointer without copying the bytes, so the body must stay unchanged in
      // the Transfer until the handle is removed.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, d.body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d.body.size()));
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // An empty "Expect:" stops libcurl from waiting for "100 Continue" on larger bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    if (!d.contentType.empty()) t->headers = curl_slist_append(t->headers, ("Content-Type: " + d.contentType).c_str());
    for (const auto& [name, value] : d.headers)
      t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      Finish(*t->request, 0, {}, "could not start the transfer");
      return;
    }
    active.push_back(std::move(t));
  }

  void Complete(CURL* easy, CURLcode code) {
    for (auto it = active.begin(); it != active.end(); ++it) {
      Transfer& t = **it;
      if (t.easy != easy) continue;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      std::string error;
      if (code != CURLE_OK) {
        if (t.overLimit)
          error = "response larger than " + std::to_string(t.limit) + " bytes";
        else
          error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
        // A transfer cut off midway may already hold a status such as 200; clearing it keeps 0 as
        // the status of a failed request.
        status = 0;
      }
      // The handle must leave the multi handle before erase destroys the Transfer, which cleans it
      // up.
      curl_multi_remove_handle(multi, easy);
      Finish(*t.request, status, std::move(t.response), std::move(error));
      active.erase(it);
      return;
    }
  }

  void Run() {
    for (;;) {
      std::deque<Job> fresh;
      {
        // Held just for the swap, so Start does not wait while transfers are set up or driven.
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) break;
        fresh.swap(queue);
      }
      for (Job& job : fresh) Begin(std::move(job));
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      // Complete gets copies of the message's fields, because `msg` is no longer valid once the
      // handle is removed.
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE) Complete(msg->easy_handle, msg->data.result);
      // Sleeps until a socket is ready, a new job arrives or shutdown wakes it.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutdown: abandon what is still running; callers holding a request see it finish as aborted.
    for (auto& t : active) {
      curl_multi_remove_handle(multi, t->easy);
      Finish(*t->request, 0, {}, "aborted: the web client shut down");
    }
    active.clear();
    std::lock_guard<std::mutex> lock(mutex);
    // Jobs queued after the last swap never became transfers; finishing them here keeps their
    // callers from waiting forever.
    for (Job& job : queue) Finish(*job.request, 0, {}, "aborted: the web client shut down");
    queue.clear();
  }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {
  InitCurlOnce();
  impl_->multi = curl_multi_init();
  ENG_ASSERT(impl_->multi != nullptr, "curl_multi_init failed; libcurl is unusable in this process");
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

WebClient::~WebClient() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi);
  // The worker still removes its handles from the multi handle on the way out, so the clean-up has
  // to wait for the join.
  impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
}

WebRequestPtr WebClient::Post(WebRequestDesc desc) { return Start(std::move(desc), true); }

WebRequestPtr WebClient::Get(WebRequestDesc desc) { return Start(std::move(desc), false); }

WebRequestPtr WebClient::Start(WebRequestDesc desc, bool post) {
  auto request = std::make_shared<WebRequest>();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->queue.push_back(Impl::Job{std::move(desc), post, request});
  }
  // A wakeup sent while the worker is not polling makes its next poll return at once, so a job
  // added just after the swap does not wait out the 1000 ms.
  curl_multi_wakeup(impl_->multi);
  return request;
}

}  // namespace eng
