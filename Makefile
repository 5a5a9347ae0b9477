# The two everyday commands: `make test` and `make demo`. Both install what is missing first.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
CTEST_FLAGS ?= --output-on-failure -j $(shell nproc)

.PHONY: deps configure build test bench system-test panel-test demo format clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest $(CTEST_FLAGS) -LE 'bench|system|panel'

bench: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L bench --verbose

# The packages on a booted bare Debian 12 in a container (deploy/tests/system): as root, with
# the package registries for the bare chroot.
system-test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L system --verbose

# The packages on a virtual panel in QEMU (deploy/tests/panel): as root, with the Debian mirror
# for its image the first time (cached after).
panel-test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L panel --verbose

# The whole cab display on this machine (demo/run); Ctrl-C stops it. APPS=<folder or URL> hosts
# your own application first, DEVTOOLS=<port> opens the pages' remote debugging on 127.0.0.1.
demo: build
	@demo/run $(if $(APPS),--apps '$(APPS)') $(if $(DEVTOOLS),--devtools '$(DEVTOOLS)') $(BUILD_DIR)

# C and C++, QML and JavaScript, each in its one format (scripts/format).
format: deps
	@scripts/format

clean:
	@rm -rf $(BUILD_DIR)
