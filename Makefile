# Two entry points on a fresh Debian machine:
#   make run   installs what is missing, builds and starts Tavrin
#   make test  installs what is missing, builds and passes the tests
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench install-desktop clean

deps:
	bash scripts/deps

configure: deps
	cmake -S . -B $(BUILD) -DTVN_WERROR=$(if $(CI),ON,OFF) $(CMAKE_FLAGS)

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

clean:
	rm -rf $(BUILD)
