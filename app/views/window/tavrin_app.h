// The application: one process, one main window, a settings window. It makes the model,
// runs the launch steps, decides what closing the last window and quitting do, and hands a
// draft chosen from the desktop search (or "--open UID") to the model.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/application.h>

namespace tvn {

class AppModel;
class LateEditor;
class MainWindow;
class SettingsWindow;
class SearchProvider;
class StoreErrorWindow;

class TavrinApp : public Gtk::Application {
 public:
  static Glib::RefPtr<TavrinApp> create();

  // Opens the main window, or brings the existing one forward.
  void openMainWindow();
  void openSettings();
  // Quits after the model's quit preparation, which runs once per request.
  void requestQuit();
  // Whether the drafts database could not be used, so only its error window was shown.
  bool storeFailed() const { return storeError_ != nullptr; }

 protected:
  TavrinApp();
  ~TavrinApp() override;
  void on_startup() override;
  int on_command_line(const Glib::RefPtr<Gio::ApplicationCommandLine>& line) override;

 private:
  int runCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& line);
  void launchSteps();
  void wireUpdater();
  void watchKeepRunning();
  // Serves the desktop shell's search on the application's bus connection.
  void exportSearchProvider();
  // Without its database the application only says why, and quits when told.
  void showStoreError(const std::string& reason, const std::string& file);

  // Loads the web engine and makes the editor's web view, once.
  void startEditor();
  void showEditorView();
  // Reads the notes of the log, once.
  void readNotes();

  AppModel* model_ = nullptr;
  LateEditor* editor_ = nullptr;          // owned by the model
  Glib::RefPtr<Gio::MenuModel> menubar_;  // the primary menu's content
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<SettingsWindow> settingsWindow_;
  std::unique_ptr<SearchProvider> searchProvider_;
  std::unique_ptr<StoreErrorWindow> storeError_;
  std::vector<std::function<void()>> activationWatchers_;
  bool held_ = false;
  bool quitting_ = false;
  bool notesRead_ = false;
};

}  // namespace tvn
