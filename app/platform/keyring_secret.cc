// The keyring on the desktop's Secret Service (libsecret): one item of our own schema per
// service name. Where no Secret Service answers, the store reads as empty and refuses writes,
// so the account stays signed out instead of keeping its token anywhere in the clear.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <libsecret/secret.h>

#include "base/diag.h"
#include "platform/keyring.h"

namespace tvn {
namespace {

const SecretSchema* accountSchema() {
  static const SecretSchema schema = {"com.tavrin.account",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

// The item's second attribute; there is one item per service.
constexpr const char* kAccountAttribute = "device";

using Finish = std::function<void(GAsyncResult*)>;

void finishCall(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Finish> finish(static_cast<Finish*>(data));
  (*finish)(result);
}

// The error's message, freeing the error; nothing when there was none.
std::optional<std::string> takeError(GError* error) {
  if (!error) return std::nullopt;
  std::string message = error->message ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

class SecretKeyring final : public Keyring, public std::enable_shared_from_this<SecretKeyring> {
 public:
  explicit SecretKeyring(std::string service) : service_(std::move(service)) {}

  std::optional<Json> read() override {
    if (unreachable_) return std::nullopt;
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(accountSchema(), nullptr, &error, "service", service_.c_str(),
                                    "account", kAccountAttribute, nullptr);
    if (auto message = takeError(error)) {
      giveUp(*message);
      return std::nullopt;
    }
    if (!secret) return std::nullopt;
    Json record = Json::parse(secret, nullptr, false);
    secret_password_free(secret);
    if (record.is_discarded()) return std::nullopt;
    return record;
  }

  Task<bool> write(Json record) override {
    if (unreachable_) co_return false;
    auto keep = shared_from_this();  // the call may outlive the caller's reference
    std::string secret = record.dump();
    auto failure = co_await awaitCallback<std::optional<std::string>>([&](auto done) {
      secret_password_store(accountSchema(), SECRET_COLLECTION_DEFAULT, service_.c_str(),
                            secret.c_str(), nullptr, finishCall, new Finish([done](auto* result) {
                              GError* error = nullptr;
                              secret_password_store_finish(result, &error);
                              done(takeError(error));
                            }),
                            "service", service_.c_str(), "account", kAccountAttribute, nullptr);
    });
    std::fill(secret.begin(), secret.end(), '\0');
    if (failure) giveUp(*failure);
    co_return !failure;
  }

  Task<void> remove() override {
    if (unreachable_) co_return;
    auto keep = shared_from_this();
    auto failure = co_await awaitCallback<std::optional<std::string>>([&](auto done) {
      secret_password_clear(accountSchema(), nullptr, finishCall, new Finish([done](auto* result) {
                              GError* error = nullptr;
                              secret_password_clear_finish(result, &error);
                              done(takeError(error));
                            }),
                            "service", service_.c_str(), "account", kAccountAttribute, nullptr);
    });
    if (failure) giveUp(*failure);
  }

 private:
  // A store that failed once is not asked again in this process: every later attempt would
  // wait for the same failure, and the account is kept signed out either way.
  void giveUp(const std::string& message) {
    if (unreachable_.exchange(true)) return;
    diag("keyring: the Secret Service is not reachable (" + message +
         "); the account stays signed out");
  }

  const std::string service_;
  std::atomic<bool> unreachable_ = false;
};

}  // namespace

std::shared_ptr<Keyring> makeSecretKeyring(std::string service) {
  return std::make_shared<SecretKeyring>(std::move(service));
}

}  // namespace tvn
