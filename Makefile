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

clean:
	rm -rf $(BUILD)
