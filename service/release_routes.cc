// The release feed the application's updater reads. The service signs nothing itself: a test
// makes a key, signs a feed and stores it here, and the feed is served exactly as stored.
#include "service_state.h"

namespace tvn {

Reply ServiceState::releaseFeed(Call&) {
  if (!releaseFeed_) return errorReply(404, "not_found", "no release feed");
  Reply reply;
  reply.contentType = "application/json";
  reply.text = *releaseFeed_;
  return reply;
}

Reply ServiceState::testRelease(Call& call) {
  releaseFeed_ = call.request.body;
  return okReply();
}

}  // namespace tvn
