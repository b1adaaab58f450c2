/*
 * Covers what keeps the web view an editor and not a browser: the context menu is pruned, dragged
 * drafts are refused, and navigation is allowed, sent outside or cancelled. The navigation rule is
 * checked first as a plain table and then in a live page, where the address and the count of ready
 * messages show that the editor never left or reloaded. The last test moves the live view between
 * two windows and checks that the page's state survives.
 */
#include "editor/editor_web_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/navigation_policy.h"
#include "../gui/gui_support.h"
#include "views/window/web_view_host.h"

namespace tvn {
namespace {

TEST(EditorWebView, ContextMenuLosesTheNineBrowserItemsOnly) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  // Eleven items go in and two must stay. Items to remove stand side by side, which catches a loop
  // that loses its place after a removal.
  for (auto action :
       {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_PASTE}) {
    // A new item has a floating reference that the menu takes over, so releasing the menu at the
    // end is enough.
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  }
  EditorWebView::pruneMenu(menu);
  std::vector<WebKitContextMenuAction> left;
  // The list belongs to the menu and is not freed here.
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    left.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  }
  EXPECT_EQ(left, (std::vector{WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE}));
  g_object_unref(menu);
}

TEST(EditorWebView, DragsCarryingADraftAreRefusedEvenWithText) {
  // The plain text beside the draft type must not make the drag acceptable; one matching type is
  // enough to refuse it.
  const char* withDraft[] = {"text/plain", EditorWebView::kDraftType};
  GdkContentFormats* draft = gdk_content_formats_new(withDraft, 2);
  const char* textOnly[] = {"text/plain"};
  GdkContentFormats* text = gdk_content_formats_new(textOnly, 1);
  EXPECT_TRUE(EditorWebView::carriesDraft(draft));
  EXPECT_FALSE(EditorWebView::carriesDraft(text));
  gdk_content_formats_unref(draft);
  gdk_content_formats_unref(text);
}

TEST(NavigationPolicy, Table) {
  struct Case {
    const char* uri;
    bool userStarted;
    NavigationVerdict verdict;
  };
  // Who started the move matters for web and mail addresses: the user's go outside, the page's own
  // are cancelled. The scheme is matched as written, so "HTTPS:" is cancelled where "https:" opens
  // outside.
  for (auto c : {
           Case{"tvn-app://editor/index.html", false, NavigationVerdict::allow},
           Case{"tvn-app://editor/other.html", true, NavigationVerdict::allow},
           Case{"https://example.com/", true, NavigationVerdict::openOutside},
           Case{"http://example.com/", true, NavigationVerdict::openOutside},
           Case{"mailto:someone@example.com", true, NavigationVerdict::openOutside},
           Case{"https://example.com/", false, NavigationVerdict::cancel},
           Case{"mailto:someone@example.com", false, NavigationVerdict::cancel},
           Case{"HTTPS://example.com/", true, NavigationVerdict::cancel},
           Case{"file:///etc/passwd", true, NavigationVerdict::cancel},
           Case{"javascript:alert(1)", true, NavigationVerdict::cancel},
           Case{"data:text/html,hi", true, NavigationVerdict::cancel},
           Case{"about:blank", true, NavigationVerdict::cancel},
           Case{"", true, NavigationVerdict::cancel},
           Case{"no-scheme", true, NavigationVerdict::cancel},
       }) {
    EXPECT_EQ(navigationVerdict(c.uri, c.userStarted), c.verdict) << c.uri << " " << c.userStarted;
  }
}

TEST(NavigationPolicy, PageScriptsCannotLeaveOrOpenAnything) {
  test::ShownEditor editor(test::fixtureSetup());
  std::vector<std::string> opened;
  editor.host->openOutside = [&](const std::string& uri) { opened.push_back(uri); };
  ASSERT_TRUE(editor.waitReady());
  // Calls from the application count as user actions, so the page acts on its own later,
  // past the time within which WebKit still credits a timer to a user action.
  editor.eval(
      "(setTimeout(() => { location.href = 'https://example.com/'; }, 1100),"
      " setTimeout(() => { document.getElementById('out').click(); }, 1100),"
      " setTimeout(() => { window.open('https://example.com/popup'); }, 1100),"
      " setTimeout(() => { location.href = 'file:///etc/hostname'; }, 1100),"
      " setTimeout(() => { window.timersRan = true; }, 1200), true)");
  // This flag is set 100 ms after the other timers are due, so once it is true they have had their
  // turn, and the page that set them is still alive.
  EXPECT_TRUE(test::runUntil([&] { return editor.eval("window.timersRan") == Json(true); }));
  // A condition that never holds makes this a plain wait with the main loop running, so a late
  // navigation could still show up.
  test::runUntil([] { return false; }, 300);
  // The message is built only on failure, when the list has a first element.
  EXPECT_TRUE(opened.empty()) << opened.front();

  // The file address is refused even when the application asks for it.
  editor.eval("(location.href = 'file:///etc/hostname', true)");
  test::runUntil([] { return false; }, 300);
  EXPECT_TRUE(opened.empty());
  EXPECT_STREQ(webkit_web_view_get_uri(editor.host->webView()), EditorHost::kStartAddress);
  EXPECT_EQ(editor.eval("window.bootBeforeScripts"), Json(true));  // still the same page
  // A reload would have sent a second ready message, even if it ended at the same address.
  EXPECT_EQ(editor.readies, 1);
}

TEST(NavigationPolicy, AUserStartedLinkOpensOutsideAndTheEditorStays) {
  test::ShownEditor editor(test::fixtureSetup());
  std::vector<std::string> opened;
  editor.host->openOutside = [&](const std::string& uri) { opened.push_back(uri); };
  ASSERT_TRUE(editor.waitReady());
  editor.eval("(document.getElementById('out').click(), true)");  // as the user's own click
  ASSERT_TRUE(test::runUntil([&] { return !opened.empty(); }));
  // Comparing the whole list also checks that the link was opened just once.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/"});
  test::runUntil([] { return false; }, 300);
  EXPECT_STREQ(webkit_web_view_get_uri(editor.host->webView()), EditorHost::kStartAddress);
  EXPECT_EQ(editor.readies, 1);
}

TEST(WebViewHost, MovesTheWebViewBetweenContainersWithoutReloading) {
  test::ShownEditor editor(test::fixtureSetup());
  ASSERT_TRUE(editor.waitReady());
  // Lives only in the page's memory, so a reload would wipe it out.
  editor.eval("(window.marker = 'kept', true)");
  auto& view = editor.host->widget();

  Gtk::Window other;
  WebViewHost second(view);
  other.set_child(second);
  other.present();
  // A GTK widget has one parent at a time, so the first container must have given the view up by
  // now.
  EXPECT_EQ(view.get_parent(), &second);
  second.update();  // already there: nothing changes
  EXPECT_EQ(view.get_parent(), &second);

  // update is what claims the view: called on the container that lost it, it takes the view back
  // from the other window.
  editor.holder->update();  // back into the first container
  EXPECT_EQ(view.get_parent(), editor.holder.get());
  test::runUntil([] { return false; }, 300);
  EXPECT_EQ(editor.eval("window.marker"), Json("kept"));
  EXPECT_EQ(editor.readies, 1);
  // second is destroyed before other, so it is taken out of the window while both still exist.
  other.unset_child();
}

}  // namespace
}  // namespace tvn
