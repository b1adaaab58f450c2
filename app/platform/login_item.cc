#include "platform/login_item.h"

namespace tvn::LoginItem {
namespace {
bool launched = false;
}

void setLaunchedAtLogin(bool value) {
  launched = value;
}
bool launchedAtLogin() {
  return launched;
}

}  // namespace tvn::LoginItem
