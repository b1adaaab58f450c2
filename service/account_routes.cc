// Sign-in and devices: the authorisation page, the exchange of its one-time code for a
// device token, and the account's devices. The page's "answer" switch lets tests reach
// every branch of the application's callback check.
#include <glib.h>

#include "json_read.h"
#include "service_state.h"

namespace tvn {
namespace {

constexpr std::string_view kCodeAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string uriEscape(const std::string& text) {
  char* escaped = g_uri_escape_string(text.c_str(), nullptr, false);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

Reply htmlPage(int status, const std::string& title, const std::string& head,
               const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.text = "<!doctype html><html><head><meta charset=\"utf-8\">" + head + "<title>" + title +
               "</title></head><body>" + body + "</body></html>";
  return reply;
}

}  // namespace

// The authorisation page: signs the sign-in account in at once and sends the browser back
// to the application's callback scheme with a one-time code, so an automated sign-in needs
// no clicks. `answer` bends the callback for tests:
//   refuse       no callback at all: a page saying the sign-in was refused
//   other_state  another state than the one asked with
//   no_state     no "state" item
//   no_code      a "code" item without a value
Reply ServiceState::authPage(Call& call) {
  const std::string state = call.request.param("state");
  if (state.empty()) return errorReply(400, "invalid", "The state parameter is missing");
  const std::string answer = call.request.param("answer");
  if (answer == "refuse") {
    return htmlPage(403, "Sign-in refused", "", "<p id=\"refused\">Sign-in refused.</p>");
  }
  std::string code = randomText(kCodeAlphabet, 32);
  authCodes_[code] = signInUser_;
  std::string target = "tavrin://auth?";
  if (answer == "other_state") {
    target += "state=" + uriEscape(state + "x") + "&code=" + code;
  } else if (answer == "no_state") {
    target += "code=" + code;
  } else if (answer == "no_code") {
    target += "state=" + uriEscape(state) + "&code";
  } else {
    target += "state=" + uriEscape(state) + "&code=" + code;
  }
  return htmlPage(200, "Signing in",
                  "<meta http-equiv=\"refresh\" content=\"0;url=" + htmlEscape(target) + "\">",
                  "<script>location.replace(" + nlohmann::json(target).dump() +
                      ");</script><a href=\"" + htmlEscape(target) + "\">Continue</a>");
}

Reply ServiceState::exchange(Call& call) {
  auto code = textMember(call.body, "code");
  if (!code) return errorReply(400, "invalid", "\"code\" must be a string");
  auto found = authCodes_.find(*code);
  if (found == authCodes_.end()) return errorReply(400, "invalid_code", "Unknown or used code");
  Account& account = accountFor(found->second);
  authCodes_.erase(found);
  Device& device = addDevice(account, textMember(call.body, "name").value_or(""),
                             textMember(call.body, "platform").value_or(""));
  return {200, grant(account, device)};
}

nlohmann::json ServiceState::grant(const Account& account, const Device& device) {
  return {{"token", device.token},
          {"device", device.id},
          {"user", {{"id", account.userId}, {"name", account.name}, {"email", account.email}}}};
}

Reply ServiceState::listDevices(Call& call) {
  auto list = nlohmann::json::array();
  for (const auto& [id, device] : devices_) {
    if (device.userId != call.account->userId) continue;
    list.push_back({{"id", id},
                    {"name", device.name},
                    {"platform", device.platform},
                    {"last_seen_at", isoTime(device.lastSeenMs)},
                    {"current", id == call.device->id}});
  }
  return {200, {{"devices", list}}};
}

Reply ServiceState::revokeDevice(Call& call) {
  auto found = devices_.find(std::stoll(call.request.captures.at(0)));
  if (found == devices_.end() || found->second.userId != call.account->userId) {
    return errorReply(404, "not_found", "No such device");
  }
  tokens_.erase(found->second.token);
  devices_.erase(found);
  return okReply();
}

}  // namespace tvn
