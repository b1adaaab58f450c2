// Feedback: signed-in users write it in the window (the service knows who they are);
// everyone else is sent to the site's contact page.
#include "model/app_model.h"

namespace tvn {

void AppModel::feedback() {
  if (sync.account()) {
    navigation.feedbackSheet = true;
    return;
  }
  navigation.openSite("/contact?topic=desktop");
}

}  // namespace tvn
