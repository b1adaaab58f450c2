// The signed-in state of the screenshots: an account of the stand-in service, started on
// first use and kept for the run, with most of a year of writing in the library's drafts,
// so that the statistics page has figures to show.
#pragma once

namespace tvn {
class AppModel;
}

namespace tvn::shots {

// Signs the model in to the stand-in service; false, said on the log, when the service was
// not built or does not start.
bool signIn(AppModel& model);
// Takes the account away again, when one is signed in.
void signOut(AppModel& model);

}  // namespace tvn::shots
