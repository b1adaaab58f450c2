# Two entry points on a fresh Debian machine:
#   make run   installs what is missing, builds and starts Tavrin
#   make test  installs what is missing, builds and passes the tests
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench install-desktop install-extension-host clean

deps:
	bash scripts/deps

configure: deps
	cmake -S . -B $(BUILD) $(if $(CI),-DTVN_WERROR=ON) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/tavrin

test: build
	bash scripts/run-tests $(BUILD)

bench: build
	bash scripts/run-bench $(BUILD)

# The desktop entry and the shell's search provider, for the current user, pointing at this
# build: the desktop then lists Tavrin and searches its drafts while it runs.
DATA_HOME ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)
install-desktop: build
	install -d "$(DATA_HOME)/applications" "$(DATA_HOME)/gnome-shell/search-providers"
	sed 's|^Exec=tavrin |Exec="$(abspath $(BUILD))/app/tavrin" |' resources/tavrin.desktop \
	  > "$(DATA_HOME)/applications/com.tavrin.mac.desktop"
	install -m 0644 resources/tavrin-search-provider.ini \
	  "$(DATA_HOME)/gnome-shell/search-providers/com.tavrin.mac.search-provider.ini"
	install -D -m 0644 resources/icons/hicolor/scalable/apps/com.tavrin.mac.svg \
	  "$(DATA_HOME)/icons/hicolor/scalable/apps/com.tavrin.mac.svg"
	install -D -m 0644 resources/icons/hicolor/symbolic/apps/com.tavrin.mac-symbolic.svg \
	  "$(DATA_HOME)/icons/hicolor/symbolic/apps/com.tavrin.mac-symbolic.svg"

# The browser-extension host's manifests, for the current user, naming this build's program
# and allowing exactly the extensions listed in resources/info.json.
CONFIG_HOME ?= $(or $(XDG_CONFIG_HOME),$(HOME)/.config)
FIREFOX_HOSTS ?= $(HOME)/.mozilla/native-messaging-hosts
CHROMIUM_HOSTS ?= $(CONFIG_HOME)/chromium/NativeMessagingHosts $(CONFIG_HOME)/google-chrome/NativeMessagingHosts
install-extension-host: configure
	cmake --build $(BUILD) -j $(JOBS) --target tavrin-extension-host
	install -d "$(FIREFOX_HOSTS)"
	install -m 0644 $(BUILD)/extension/native-messaging/firefox/*.json "$(FIREFOX_HOSTS)/"
	for dir in $(CHROMIUM_HOSTS); do \
	  install -d "$$dir" && \
	  install -m 0644 $(BUILD)/extension/native-messaging/chromium/*.json "$$dir/" || exit 1; \
	done

# Pictures of the main window in each scene, light and dark, in $(BUILD)/screenshots: a tool
# for looking, not a test. The real application runs under a virtual display and a private
# session bus, on a small library of its own.
.PHONY: screenshots
screenshots: configure
	cmake --build $(BUILD) -j $(JOBS) --target tavrin-screenshots
	rm -rf $(BUILD)/screenshots
	GDK_BACKEND=x11 WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1 \
	  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
	  $(BUILD)/tools/tavrin-screenshots $(BUILD)/screenshots

clean:
	rm -rf $(BUILD)
